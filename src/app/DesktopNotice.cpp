/*
 * Shows notices through the desktop notification service on the session bus and reacts to its
 * signals. The constructor subscribes to ActionInvoked and NotificationClosed, while Show checks
 * the capabilities, sends Notify and stores the returned id with the callback. FId ties later
 * signals to the latest notice only.
 */
#include "app/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString ActionKey = QStringLiteral("default-action");
// A notification service answers at once; a hung one must not freeze the window for long.
constexpr int CallTimeoutMs = 1000;

// Blocks the caller for at most CallTimeoutMs; a failed or timed-out call comes back as an error
// message, which QDBusReply reports as invalid.
QDBusMessage Call(const QString &AMethod, const QVariantList &AArguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, AMethod);
    message.setArguments(AArguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, CallTimeoutMs);
}

}

TyaDesktopNotice::TyaDesktopNotice(QObject *AParent)
    : QObject(AParent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is subscribed, and Show returns false as well.
    if (!bus.isConnected())
        return;
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
}

TyaDesktopNotice::~TyaDesktopNotice() = default;

bool TyaDesktopNotice::Show(const QString &ASummary, const QString &ABody, const QString &AActionText,
                            std::function<void()> AOnAction)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    const QDBusReply<QStringList> capabilities = Call(QStringLiteral("GetCapabilities"));
    if (!capabilities.isValid() || !capabilities.value().contains(QStringLiteral("actions")))
        return false;
    // The desktop entry lets the notification server show the program's name and icon.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()}};
    // FId as replaces_id makes the service replace the previous notice while it is still open, and
    // 0 asks for a new one; an expire timeout of -1 leaves timing to the server.
    const QDBusReply<uint> id = Call(QStringLiteral("Notify"),
                                     {QStringLiteral("Trovex"), FId, QStringLiteral("trovex"), ASummary, ABody,
                                      QStringList{ActionKey, AActionText}, hints, -1});
    if (!id.isValid())
        return false;
    FId = id.value();
    FOnAction = std::move(AOnAction);
    return true;
}

void TyaDesktopNotice::ActionInvoked(uint AId, const QString &AActionKey)
{
    if (AId == FId && FId != 0 && AActionKey == ActionKey && FOnAction)
        FOnAction();
}

void TyaDesktopNotice::NotificationClosed(uint AId, uint)
{
    // After a close, a late ActionInvoked for the old id no longer runs the callback, though
    // FOnAction is kept until the next Show.
    if (AId == FId)
        FId = 0;
}
