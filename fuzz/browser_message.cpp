#include <QUrl>

#include "FuzzInput.h"
#include "run/BrowserMessage.h"

// The browser message check on any bytes: what it takes keeps to its bounds, and written back
// it reads as the same message. Input: the message without its length prefix.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    TyaBrowserMessage message;
    QString reason;
    const QByteArrayView bytes = FuzzBytes(AData, ASize);
    if (!ParseBrowserMessage(QByteArray(bytes.data(), bytes.size()), message, reason)) {
        FuzzCheck(!reason.isEmpty() && message.Files.isEmpty(), "a refusal says why and keeps nothing");
        return 0;
    }
    FuzzCheck(!message.Files.isEmpty() && message.Files.size() <= MaxBrowserFiles, "a bounded count of files");
    for (const TyaBrowserFile &file : message.Files) {
        const QString scheme = QUrl(file.Url).scheme().toLower();
        FuzzCheck(scheme == u"http" || scheme == u"https" || scheme == u"ftp", "only http, https and ftp files");
    }
    const QByteArray written = BrowserMessageJson(message);
    TyaBrowserMessage reread;
    FuzzCheck(ParseBrowserMessage(written, reread, reason), "a taken message reads back");
    FuzzCheck(BrowserMessageJson(reread) == written, "a taken message reads back as it was");
    return 0;
}
