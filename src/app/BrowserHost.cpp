#include "app/BrowserHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <unistd.h>

#include "app/BrowserExtension.h"
#include "app/SingleInstance.h"
#include "data/Settings.h"
#include "platform/DetachedProgram.h"
#include "platform/NativeMessagePipe.h"
#include "run/BrowserHandOverFile.h"
#include "run/BrowserMessage.h"
#include "run/ErrorLog.h"

namespace {

// The browser writes its message at once; this only keeps a stalled sender from holding the host.
constexpr int MessageTimeoutMs = 10000;
// A window starting with a large list may take a while before it listens.
constexpr int WindowStartTimeoutMs = 30000;
constexpr int HandOverRetryMs = 100;

bool IsTrovexExtension(const QStringList &AArguments)
{
    if (AArguments.size() == 1)
        return AArguments.first() == BrowserExtensionOrigin;
    return AArguments.size() == 2 && AArguments.last() == BrowserGeckoId;
}

// The running window takes the file AName; when none runs, one is started for it.
bool HandToWindow(const QString &AName)
{
    SingleInstance instance;
    if (instance.HandOverFromBrowser(AName))
        return true;
    if (!StartDetachedProgram(QCoreApplication::applicationFilePath(), {}))
        return false;
    const QDeadlineTimer deadline(WindowStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (instance.HandOverFromBrowser(AName))
            return true;
        QThread::msleep(HandOverRetryMs);
    }
    return false;
}

// Hands AMessage over; empty, or why it could not be.
QString Deliver(const TyaBrowserMessage &AMessage)
{
    const QString name = WriteBrowserHandOver(AMessage);
    if (name.isEmpty())
        return QStringLiteral("the message could not be kept for the window");
    if (HandToWindow(name))
        return {};
    DropBrowserHandOver(name);
    return QStringLiteral("the Trovex window did not take the message");
}

// Empty when the one message on standard input is valid; else why it is refused.
QString ReadMessage(const QStringList &AArguments, TyaBrowserMessage &AMessage)
{
    if (!IsTrovexExtension(AArguments))
        return QStringLiteral("the caller is not Trovex's extension: %1").arg(AArguments.join(u' ').left(200));
    QByteArray json;
    QString reason;
    if (ReadNativeMessage(STDIN_FILENO, MaxBrowserMessageBytes, MessageTimeoutMs, json, reason))
        ParseBrowserMessage(json, AMessage, reason);
    return reason;
}

void Answer(const QString &AStatus, const QString &AReason)
{
    QJsonObject answer{{QStringLiteral("status"), AStatus}};
    if (!AReason.isEmpty())
        answer.insert(QStringLiteral("reason"), AReason);
    WriteNativeMessage(STDOUT_FILENO, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

}

bool IsBrowserHostCall(const QStringList &AArguments)
{
    if (AArguments.size() == 1)
        return AArguments.first().startsWith(QStringLiteral("chrome-extension://"));
    return AArguments.size() == 2 && AArguments.first().endsWith(QStringLiteral(".json"));
}

int RunBrowserHost(const QStringList &AArguments)
{
    TyaBrowserMessage message;
    QString reason = ReadMessage(AArguments, message);
    const bool refused = !reason.isEmpty();
    if (!refused)
        reason = Deliver(message);
    if (reason.isEmpty()) {
        Answer(QStringLiteral("ok"), {});
        return 0;
    }
    const QString log = refused ? QStringLiteral("A message from the browser was refused: %1")
                                : QStringLiteral("A message from the browser could not be handed over: %1");
    AppendErrorLog(TyaDownloadSettings().GetLogFileName(), log.arg(reason));
    Answer(refused ? QStringLiteral("refused") : QStringLiteral("failed"), reason);
    return 0;
}
