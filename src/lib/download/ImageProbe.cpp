#include "download/ImageProbe.h"

#include "platform/HttpClient.h"
#include "platform/NetError.h"

namespace {

// Room for a JPEG's Exif block before its frame header; the other kinds tell their size in
// the first bytes.
constexpr qsizetype kImageProbeBytes = 64 * 1024;

// The range asked for lasts only as long as the probe, however it ends.
struct TRangeHeld
{
    HttpClient &Http;
    ~TRangeHeld() { Http.SetRange(-1, -1); }
};

// Reads the answer only until its first bytes tell the size, or tell that they cannot.
TyaImageSize ReadHeader(HttpClient &AHttp, const QString &AUrl)
{
    QByteArray bytes;
    TyaImageSize size;
    AHttp.Get(AUrl, [&](const char *AData, qsizetype ASize) {
        bytes.append(AData, qMin(ASize, kImageProbeBytes - bytes.size()));
        size = ReadImageSize(bytes);
        return size.Outcome == TyaImageSize::TOutcome::NeedMore && bytes.size() < kImageProbeBytes;
    });
    return size;
}

}

TyaImageSize ProbeImageSize(HttpClient &AHttp, const QString &AUrl)
{
    const TRangeHeld held{AHttp};
    AHttp.SetRange(0, kImageProbeBytes - 1);
    try {
        return ReadHeader(AHttp, AUrl);
    } catch (const NetError &AError) {
        // A server that will not serve the range (416) still serves the whole file.
        if (AError.StatusCode() != 416)
            throw;
    }
    AHttp.SetRange(-1, -1);
    return ReadHeader(AHttp, AUrl);
}
