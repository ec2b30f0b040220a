/*
 * Maps the names of the program's own files to a kind, and so to a folder, and moves files left
 * where an older layout kept them. The NotData table lists the configuration and state files; any
 * other name is data. ProgramFilePath appends the name straight to ProgramFolder's result, with no
 * separator added. MoveOldProgramFiles walks the same table from the XDG data folder to the XDG
 * folder of each kind.
 */
#include "data/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

const std::pair<const char *, ProgramFileKind> NotData[] = {
    {"Settings.ini", ProgramFileKind::Config},
    {"UISys.ini", ProgramFileKind::Config},
    {"UILayout.ini", ProgramFileKind::Config},
    {"App.xml", ProgramFileKind::Config},
    {"AUrlList.txt", ProgramFileKind::State},
    {"MUrlList.txt", ProgramFileKind::State},
    {"Logs.txt", ProgramFileKind::State},
    {"CrashedPlugins.txt", ProgramFileKind::State},
    {"HostLimits.txt", ProgramFileKind::State},
};

// Empty when the file was moved.
QString MoveFile(const QString &AOld, const QString &ANew)
{
    QFile file(AOld);
    if (QDir().mkpath(QFileInfo(ANew).path()) && file.rename(ANew))
        return QString();
    // When mkpath fails, rename is never tried, so the file reports no error and the message names
    // the folder instead.
    const QString reason = file.error() == QFileDevice::NoError ? QStringLiteral("cannot make its folder")
                                                                : file.errorString();
    return QStringLiteral("could not move %1 to %2 (%3); it stays where it was").arg(AOld, ANew, reason);
}

}

ProgramFileKind ProgramFileKindOf(const QString &AName)
{
    // Names are compared exactly and case-sensitively, so "settings.ini" counts as data.
    for (const auto &[name, kind] : NotData) {
        if (AName == QLatin1String(name))
            return kind;
    }
    return ProgramFileKind::Data;
}

QString ProgramFilePath(const QString &AName)
{
    return ProgramFolder(ProgramFileKindOf(AName)) + AName;
}

QStringList MoveOldProgramFiles()
{
    if (!qEnvironmentVariable("TROVEX_HOME").isEmpty())
        return {};
    const QString oldFolder = XdgProgramFolder(ProgramFileKind::Data);
    QStringList failures;
    for (const auto &[name, kind] : NotData) {
        const QString oldFile = oldFolder + QLatin1String(name);
        const QString newFile = XdgProgramFolder(kind) + QLatin1String(name);
        // A file at the new place is never overwritten, and a second run finds nothing left to
        // move.
        if (!QFileInfo(oldFile).isFile() || QFileInfo::exists(newFile))
            continue;
        const QString failure = MoveFile(oldFile, newFile);
        if (!failure.isEmpty())
            failures.append(failure);
    }
    return failures;
}
