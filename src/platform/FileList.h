#pragma once

#include <QString>
#include <QStringList>

// Lists the files (not folders) of AFolder whose names end in AExt, as full paths,
// in the order the file system returns them. A missing folder leaves AList unchanged.
// The process's current directory is never touched, so worker threads are safe.
void GetFileListByExt(const QString &AFolder, QStringList &AList, const QString &AExt);

// The same for several folders, one after the other; a file whose name was already listed
// from an earlier folder is left out, so the earlier folder's file wins. Replaces AList.
void GetFileListByExt(const QStringList &AFolders, QStringList &AList, const QString &AExt);
