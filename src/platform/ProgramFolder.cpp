#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/PathDelim.h"

namespace {

QString WithTrailingDelim(QString folder)
{
    if (!folder.endsWith(PathDelim))
        folder += PathDelim;
    return folder;
}

QString ExecutableFolder()
{
    // Without an application object (a plain library user) the executable is found through /proc.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("TROVEX_HOME");
    if (!home.isEmpty())
        return WithTrailingDelim(QDir(home).absolutePath());
    const QString exeFolder = ExecutableFolder();
    if (QFileInfo(exeFolder).isWritable())
        return WithTrailingDelim(exeFolder);
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return WithTrailingDelim(data + QStringLiteral("/trovex"));
}

QString DefaultDownloadFolder()
{
    if (!qEnvironmentVariable("TROVEX_HOME").isEmpty())
        return ProgramFolder() + QStringLiteral("Downloads");
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath() + QStringLiteral("/Downloads");
    return downloads + QStringLiteral("/Trovex");
}
