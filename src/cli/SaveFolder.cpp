#include "SaveFolder.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/yUrlUtils.h"

SaveFolder::SaveFolder(const QString &AOutput)
    : FPath(QDir::cleanPath(QDir::current().absoluteFilePath(GetAbsoluteFilePath(AOutput, QDir::currentPath()))))
{
}

QString SaveFolder::Path() const
{
    return FPath;
}

bool SaveFolder::Make()
{
    QString first;
    for (QString folder = FPath; !QFileInfo::exists(folder); folder = QFileInfo(folder).path())
        first = folder;
    if (!QDir().mkpath(FPath) || !QFileInfo(FPath).isDir())
        return false;
    FFirstMade = first;
    return true;
}

void SaveFolder::RemoveIfEmpty() const
{
    if (FFirstMade.isEmpty())
        return;
    for (QString folder = FPath; folder.startsWith(FFirstMade); folder = QFileInfo(folder).path()) {
        if (!QDir().rmdir(folder))
            return;
    }
}
