/*
 * Resolves the save folder once, makes it with a write test, and keeps the outermost folder it had
 * to make, so that RemoveIfEmpty takes back only what the run added. Without a successful Make,
 * RemoveIfEmpty removes nothing.
 */
#include "SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "foundation/yUrlUtils.h"

SaveFolder::SaveFolder(const QString &AOutput)
    : FPath(QDir::cleanPath(QDir::current().absoluteFilePath(GetAbsoluteFilePath(AOutput, QDir::currentPath()))))
{
}

QString SaveFolder::Path() const
{
    return FPath;
}

bool SaveFolder::Make(QString &AError)
{
    QString first;
    // Walks up to the first folder that exists; the last missing one seen is the outermost to
    // make: with /a present, /a/b/c leaves /a/b.
    for (QString folder = FPath; !QFileInfo::exists(folder); folder = QFileInfo(folder).path())
        first = folder;
    if (!QDir().mkpath(FPath) || !QFileInfo(FPath).isDir()) {
        AError = QStringLiteral("cannot make the save folder %1").arg(FPath);
        return false;
    }
    FFirstMade = first;
    // Tried, not judged from the mode bits: a read-only mount or an ACL says no as well.
    QTemporaryFile probe(FPath + QStringLiteral("/.trovex-XXXXXX.probe"));
    if (!probe.open()) {
        AError = QStringLiteral("cannot write into the save folder %1: %2").arg(FPath, probe.errorString());
        return false;
    }
    return true;
}

void SaveFolder::RemoveIfEmpty() const
{
    if (FFirstMade.isEmpty())
        return;
    // rmdir fails on a folder that still holds anything, which ends the walk and keeps every
    // parent.
    for (QString folder = FPath; folder.startsWith(FFirstMade); folder = QFileInfo(folder).path()) {
        if (!QDir().rmdir(folder))
            return;
    }
}
