#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString &APath);

// Points TROVEX_HOME at a fresh temporary folder for its lifetime, so tests never touch the
// real program folder.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    // The folder with a trailing slash.
    QString Path() const;
    // Writes AData to the file at the relative path, creating folders; returns the full path.
    QString WriteFile(const QString &ARelativePath, const QByteArray &AData) const;

private:
    QTemporaryDir FDir;
    QByteArray FOldHome;
    bool FHadHome;
};
