#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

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

// An installed program's shipped data: <exe>/../share/trovex/, whether or not it exists.
QString InstalledDataFolder()
{
    return QDir::cleanPath(ExecutableFolder() + QStringLiteral("/../share/trovex")) + PathDelim;
}

}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("TROVEX_HOME");
    if (!home.isEmpty())
        return WithTrailingDelim(QDir(home).absolutePath());
    // An installed program never writes beside itself, even when it may (run by root).
    const QString exeFolder = ExecutableFolder();
    if (QFileInfo(exeFolder).isWritable() && !QFileInfo(InstalledDataFolder()).isDir())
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

QStringList DataFolders(const QString &AKind)
{
    QStringList folders{ProgramFolder() + AKind + PathDelim};
    for (const QString &shipped : {ExecutableFolder() + PathDelim + AKind + PathDelim,
                                   InstalledDataFolder() + AKind + PathDelim}) {
        const bool listed = std::any_of(folders.cbegin(), folders.cend(), [&](const QString &AFolder) {
            return QDir::cleanPath(AFolder) == QDir::cleanPath(shipped);
        });
        if (!listed && QFileInfo(shipped).isDir())
            folders.append(shipped);
    }
    return folders;
}
