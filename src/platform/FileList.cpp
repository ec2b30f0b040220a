/*
 * Lists the files ending in an extension from one folder or several, as full paths made of the
 * folder, one separator and the name; the several-folder form merges the single-folder results and
 * keeps the first file found under each name.
 */
#include "platform/FileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "platform/PathDelim.h"

void GetFileListByExt(const QString &AFolder, QStringList &AList, const QString &AExt)
{
    if (!QFileInfo(AFolder).isDir())
        return;
    AList.clear();
    QString prefix = AFolder;
    if (!prefix.endsWith(PathDelim))
        prefix += PathDelim;
    QDirIterator it(AFolder, {QStringLiteral("*") + AExt}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        AList.append(prefix + it.fileName());
    }
}

void GetFileListByExt(const QStringList &AFolders, QStringList &AList, const QString &AExt)
{
    AList.clear();
    QSet<QString> names;
    for (const QString &folder : AFolders) {
        // Each folder gets a list of its own, because the single-folder call clears the list it
        // fills.
        QStringList files;
        GetFileListByExt(folder, files, AExt);
        for (const QString &file : std::as_const(files)) {
            const QString name = QFileInfo(file).fileName();
            if (!names.contains(name)) {
                names.insert(name);
                AList.append(file);
            }
        }
    }
}
