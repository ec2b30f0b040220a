/*
 * Passes a later copy's start URL, or a browser hand-over, to the running copy as one short
 * message on a local port. A message is "url ", "download " or "browser " followed by UTF-8 text,
 * and Listen splits off the same prefixes.
 */
#include "app/SingleInstance.h"

#include <QHash>

#include "platform/LocalMessage.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr int HandOverTimeoutMs = 3000;

}

// The port is named from a hash of the data folder, so copies using different folders get
// different ports and both run.
SingleInstance::SingleInstance()
    : FPath(LocalMessagePortPath(std::uint32_t(qHash(ProgramFolder(ProgramFileKind::Data)))))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOverToRunning(const QString &AUrl, bool AStart)
{
    // One line: a URL never holds a line break, and a pasted one is cut at the first.
    const QByteArray url = AUrl.section(u'\n', 0, 0).trimmed().toUtf8();
    // Whether this copy ends rests on what SendLocalMessage returns within the 3000 ms limit.
    return SendLocalMessage(FPath, (AStart ? "download " : "url ") + url, HandOverTimeoutMs);
}

bool SingleInstance::HandOverFromBrowser(const QString &AName)
{
    return SendLocalMessage(FPath, "browser " + AName.toUtf8(), HandOverTimeoutMs);
}

bool SingleInstance::Listen(std::function<void(const QString &AUrl, bool AStart)> AOnUrl,
                            std::function<void(const QString &AName)> AOnBrowser)
{
    FPort = std::make_unique<LocalMessagePort>();
    // The callbacks are moved into the handler. A message with another prefix is dropped, and so
    // is a browser message when no AOnBrowser was given; mid cuts exactly the prefix, e.g. 4 for
    // "url ".
    FPort->OnMessage = [AOnUrl = std::move(AOnUrl), AOnBrowser = std::move(AOnBrowser)](const QByteArray &AMessage) {
        if (AMessage.startsWith("url "))
            AOnUrl(QString::fromUtf8(AMessage.mid(4)), false);
        else if (AMessage.startsWith("download "))
            AOnUrl(QString::fromUtf8(AMessage.mid(9)), true);
        else if (AMessage.startsWith("browser ") && AOnBrowser)
            AOnBrowser(QString::fromUtf8(AMessage.mid(8)));
    };
    return FPort->Listen(FPath);
}
