#include "FuzzInput.h"
#include "download/ContentTypes.h"
#include "html/PageDecoder.h"
#include "platform/HttpClient.h"
#include "platform/TextCodec.h"

// The response headers as received, one line at a time, and the media type and charset read
// from them, then the body decoded by that charset. Input: header lines, an empty line, the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    QByteArrayView rest = FuzzBytes(AData, ASize);
    HttpResponse response;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end + 1);
        rest = rest.sliced(line.size());
        if (line.trimmed().isEmpty())
            break;
        response.ReadHeaderLine(QString::fromLatin1(line));
    }
    FuzzCheck(response.ContentLength >= -1, "a length is known or -1");
    FuzzCheck(response.RetryAfter >= -1, "a wait is known or -1");

    const QString mediaType = response.MediaType();
    const QString charset = response.Charset();
    FuzzCheck(response.ContentType.contains(mediaType), "the media type is part of the header");
    GetHttpInfoController()->GetFileExtByContentType(mediaType);
    const QByteArray body = rest.toByteArray();
    MetaCharset(body);
    TextCodec::Decode(body, charset);
    DecodePage(body, QString(), charset);
    return 0;
}
