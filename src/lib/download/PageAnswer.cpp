#include "download/PageAnswer.h"

#include <QStringList>

#include <algorithm>

#include "download/ContentTypes.h"
#include "foundation/yUrlInfo.h"
#include "platform/HttpClient.h"

namespace {

bool IsPageType(const QString &AMediaType)
{
    return AMediaType.compare(u"text/html", Qt::CaseInsensitive) == 0
           || AMediaType.compare(u"application/xhtml+xml", Qt::CaseInsensitive) == 0;
}

// The Image set, and every extension the content-type table gives an image type (.webp, .svg,
// .gif): the table's first row of an extension may be an old "application/x-" one.
bool IsImageExt(const QString &AExt)
{
    if (GetUrlInfo()->GetFileTypesByName(QStringLiteral("Image"))->CheckExists(AExt))
        return true;
    const QString prefix = AExt + QStringLiteral("=image/");
    for (const QString &row : GetHttpInfoController()->HttpFileInfo()->Items()) {
        if (row.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}

TyaPageAnswer PageAnswerFor(const QString &AFileTypes)
{
    const QStringList types = AFileTypes.split(u';', Qt::SkipEmptyParts);
    // An address ending in .php or .asp serves pages as much as one ending in .html does.
    const TyaFileTypes *pages = GetUrlInfo()->GetFileTypesByName(QStringLiteral("HTML"));
    if (types.isEmpty() || std::any_of(types.cbegin(), types.cend(), [pages](const QString &AType) {
            return pages->CheckExists(AType);
        }))
        return ypaSave;
    return std::all_of(types.cbegin(), types.cend(), IsImageExt) ? ypaNotAnImage : ypaNotWanted;
}

QString PageAnswerFailure(TyaPageAnswer APageAnswer, const QString &AContentType)
{
    // Asked on the main thread at every file's answer: a run that saves pages reads no type.
    if (APageAnswer == ypaSave)
        return {};
    const QString mediaType = MediaTypeOf(AContentType);
    if (!IsPageType(mediaType))
        return {};
    if (APageAnswer == ypaNotAnImage)
        return QStringLiteral("the server sent a web page, not an image");
    return QStringLiteral("the server sent a web page (%1), not a wanted file").arg(mediaType);
}
