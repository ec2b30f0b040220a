#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real FTP server (pyftpdlib, run by Debian's python3) on 127.0.0.1 and an ephemeral port,
// serving a temporary root folder for the lifetime of the object: anonymous read access, and
// the user "user" with the password "pass" (read access too).
class TestFtpServer
{
public:
    // AAnswerSize false makes the server refuse the SIZE command, as some servers do.
    explicit TestFtpServer(bool AAnswerSize = true);
    ~TestFtpServer();
    TestFtpServer(const TestFtpServer &) = delete;
    TestFtpServer &operator=(const TestFtpServer &) = delete;

    // The served folder, with a trailing slash.
    QString Root() const;
    int Port() const;
    // "ftp://127.0.0.1:PORT" (with "user:pass@" when AWithUser) followed by APath.
    QString Url(const QString &APath = QString(), bool AWithUser = false) const;

private:
    QTemporaryDir FRoot;
    QProcess FProcess;
    int FPort = 0;
};
