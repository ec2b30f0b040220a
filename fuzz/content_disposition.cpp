#include <QStringList>

#include "FuzzInput.h"
#include "download/ContentDisposition.h"
#include "download/PartFile.h"
#include "download/SaveNames.h"
#include "foundation/yUrlUtils.h"

namespace {

// A save name below "/out/" as every one must be: one visible file name of a file system's
// length, which the part-file sweep cannot take for its own.
void CheckSaveName(const QString &AName)
{
    FuzzCheck(AName.startsWith(QStringLiteral("/out/")), "the name stays in the save folder");
    const QString file = AName.mid(5);
    FuzzCheck(!file.isEmpty() && !file.contains(u'/'), "one file name, no folder");
    FuzzCheck(file != u'.' && file != QStringLiteral(".."), "no folder's name");
    FuzzCheck(file.isValidUtf16() && file.toUtf8().size() <= 255, "a name a file system takes");
    FuzzCheck(IsValidFileName(file), "no forbidden character");
    FuzzCheck(ReplaceHiddenChars(file, u'#') == file, "no hidden character");
    FuzzCheck(!file.startsWith(QStringView(PartFilePrefix), Qt::CaseInsensitive), "never a part file's form");
}

}

// The file name of a Content-Disposition header, and the save name it gives. Input: header
// lines, as they arrive (ISO-8859-1).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    QStringList lines;
    for (const QByteArray &line : FuzzBytes(AData, ASize).toByteArray().split('\n'))
        lines.append(QString::fromLatin1(line).trimmed());
    const QString served = ContentDispositionFileName(lines);
    FuzzCheck(served.isValidUtf16(), "the served name is text");
    const QString name = WithServedFileName(QStringLiteral("/out/file"), served);
    CheckSaveName(name);
    CheckSaveName(WithContentTypeExt(name, QStringLiteral("image/png")));
    CheckSaveName(WithContentTypeExt(name, QStringLiteral("text/plain")));
    return 0;
}
