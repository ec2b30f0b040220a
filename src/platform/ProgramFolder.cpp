/*
 * Works out folders as paths only: nothing here creates one. ProgramFolder tries TROVEX_HOME, then
 * a writable executable folder with no installed share folder, then XdgProgramFolder;
 * DefaultDownloadFolder and DataFolders start from its answer. Every folder returned ends in
 * PathDelim except the download folder.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include "platform/PathDelim.h"

namespace {

// Adds the delimiter only when missing, so "/a" and "/a/" both give "/a/".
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
    // The link's target is the executable file itself; the folder holding it is the answer.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// An installed program's shipped data: <exe>/../share/trovex/, whether or not it exists.
QString InstalledDataFolder()
{
    // cleanPath folds the "..": an executable in /usr/bin gives /usr/share/trovex/.
    return QDir::cleanPath(ExecutableFolder() + QStringLiteral("/../share/trovex")) + PathDelim;
}

// A base folder named by an environment variable; the rules say a relative one is ignored.
QString XdgBaseFolder(const char *AVariable, const QString &AUnderHome)
{
    const QString folder = qEnvironmentVariable(AVariable);
    // An unset or relative value such as "cfg" falls back to the home folder and AUnderHome, e.g.
    // ~/.config.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return QDir::homePath() + AUnderHome;
    return folder;
}

}

QString ProgramFolder(ProgramFileKind AKind)
{
    const QString home = qEnvironmentVariable("TROVEX_HOME");
    // A relative TROVEX_HOME is taken against the current working folder.
    if (!home.isEmpty())
        return WithTrailingDelim(QDir(home).absolutePath());
    // An installed program never writes beside itself, even when it may (run by root).
    const QString exeFolder = ExecutableFolder();
    if (QFileInfo(exeFolder).isWritable() && !QFileInfo(InstalledDataFolder()).isDir())
        return WithTrailingDelim(exeFolder);
    return XdgProgramFolder(AKind);
}

QString XdgProgramFolder(ProgramFileKind AKind)
{
    QString base;
    switch (AKind) {
    case ProgramFileKind::Config:
        base = XdgBaseFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
        break;
    case ProgramFileKind::State:
        base = XdgBaseFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
        break;
    case ProgramFileKind::Data:
        base = XdgBaseFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
        break;
    case ProgramFileKind::Cache:
        base = XdgBaseFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"));
        break;
    }
    // cleanPath drops a trailing delimiter of the base, so "/x/" gives "/x/trovex/", not
    // "/x//trovex/".
    return WithTrailingDelim(QDir::cleanPath(base) + QStringLiteral("/trovex"));
}

QString DefaultDownloadFolder()
{
    if (!qEnvironmentVariable("TROVEX_HOME").isEmpty())
        return ProgramFolder(ProgramFileKind::Data) + QStringLiteral("Downloads");
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath() + QStringLiteral("/Downloads");
    return downloads + QStringLiteral("/Trovex");
}

QStringList DataFolders(const QString &AKind)
{
    QStringList folders{ProgramFolder(ProgramFileKind::Data) + AKind + PathDelim};
    for (const QString &shipped : {ExecutableFolder() + PathDelim + AKind + PathDelim,
                                   InstalledDataFolder() + AKind + PathDelim}) {
        // Compared after cleanPath so that a program folder that is the executable's own is not
        // listed twice: with ProgramFolder /opt/t/, /opt/t/Languages/ appears once.
        const bool listed = std::any_of(folders.cbegin(), folders.cend(), [&](const QString &AFolder) {
            return QDir::cleanPath(AFolder) == QDir::cleanPath(shipped);
        });
        if (!listed && QFileInfo(shipped).isDir())
            folders.append(shipped);
    }
    return folders;
}
