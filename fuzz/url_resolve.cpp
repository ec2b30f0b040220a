#include "FuzzInput.h"
#include "foundation/PercentEncoding.h"
#include "foundation/UrlReference.h"
#include "foundation/yUrlUtils.h"

// Link resolution, the URL cutting every save path is built with, and the encoding of a typed
// URL. Input: the page's URL, a line feed, the link as found on the page.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QList<QByteArrayView> parts = FuzzParts(FuzzBytes(AData, ASize), 2);
    const QString base = QString::fromUtf8(parts[0]);
    const QString link = DecodeCharacterReferences(QString::fromUtf8(parts[1]));

    const QString resolved = ResolveUrlReference(base, WithBrowserSlashes(link, base));
    const QString encoded = BrowserEncodedUrl(base);
    FuzzCheck(BrowserEncodedUrl(encoded) == encoded, "an encoded URL stays as it is");
    FuzzCheck(!HasUrlScheme(base) || HasUrlScheme(resolved), "a link resolved against a URL with a scheme has one");
    UrlOrigin(resolved);
    IsBaseUrl(resolved);
    GetUrlHost(resolved, true);
    GetUrlPath(resolved);
    GetUrlFileName(resolved);
    GetUrlFileExt(resolved);
    RemoveUrlDotPrefix(link);
    IsIndexPageUrl(resolved, base);
    QString path = GetUrlPath(resolved);
    UrlToFilePath(path);
    ReplaceInvalidPathChars(path, u'_');
    return 0;
}
