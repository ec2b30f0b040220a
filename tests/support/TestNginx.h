#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real nginx on 127.0.0.1 and an ephemeral port, serving the files of a temporary folder
// with byte ranges, and logging every request with its Range header.
class TestNginx
{
public:
    TestNginx();
    ~TestNginx();
    TestNginx(const TestNginx &) = delete;
    TestNginx &operator=(const TestNginx &) = delete;

    bool Started() const;
    // Writes a file to serve; returns its bytes.
    QByteArray AddFile(const QString &APath, const QByteArray &AData) const;
    QString Url(const QString &APath) const;
    // The access log so far, one "METHOD PATH RANGE STATUS" line per request.
    QStringList Requests() const;

private:
    QTemporaryDir FDir;
    int FPort = 0;
    bool FStarted = false;
};
