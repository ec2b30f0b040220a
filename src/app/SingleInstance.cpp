#include "app/SingleInstance.h"

#include <QHash>

#include "platform/LocalMessage.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr int HandOverTimeoutMs = 3000;

}

SingleInstance::SingleInstance()
    : FPath(LocalMessagePortPath(std::uint32_t(qHash(ProgramFolder()))))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOverToRunning(const QString &AUrl)
{
    // One line: a URL never holds a line break, and a pasted one is cut at the first.
    return SendLocalMessage(FPath, "url " + AUrl.section(u'\n', 0, 0).trimmed().toUtf8(), HandOverTimeoutMs);
}

bool SingleInstance::Listen(std::function<void(const QString &AUrl)> AOnUrl)
{
    FPort = std::make_unique<LocalMessagePort>();
    FPort->OnMessage = [AOnUrl = std::move(AOnUrl)](const QByteArray &AMessage) {
        if (AMessage.startsWith("url "))
            AOnUrl(QString::fromUtf8(AMessage.mid(4)));
    };
    return FPort->Listen(FPath);
}
