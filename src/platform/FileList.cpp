#include "platform/FileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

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
