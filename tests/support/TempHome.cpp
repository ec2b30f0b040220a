/*
 * Points TROVEX_HOME at a temporary folder for the object's life, and writes and reads files
 * there. The old value, and whether it was set, are read before the constructor changes it.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempHome::TempHome()
    : FOldHome(qgetenv("TROVEX_HOME"))
    , FHadHome(qEnvironmentVariableIsSet("TROVEX_HOME"))
{
    qputenv("TROVEX_HOME", FDir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (FHadHome)
        qputenv("TROVEX_HOME", FOldHome);
    else
        qunsetenv("TROVEX_HOME");
}

QString TempHome::Path() const
{
    return FDir.path() + u'/';
}

QString TempHome::WriteFile(const QString &ARelativePath, const QByteArray &AData) const
{
    const QString path = Path() + ARelativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // If the open fails, the path is still returned, with nothing written.
    if (file.open(QIODevice::WriteOnly))
        file.write(AData);
    return path;
}

QByteArray ReadFileBytes(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
