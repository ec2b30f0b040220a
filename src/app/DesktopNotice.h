#pragma once

#include <QObject>
#include <QString>

#include <functional>

// A notice through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), with one action button.
class TyaDesktopNotice : public QObject
{
    Q_OBJECT

public:
    explicit TyaDesktopNotice(QObject *AParent = nullptr);
    ~TyaDesktopNotice() override;

    // Shows the notice; AOnAction runs when the user picks the action. False when no service
    // answered or it cannot show actions, so the caller can do without.
    bool Show(const QString &ASummary, const QString &ABody, const QString &AActionText,
              std::function<void()> AOnAction);

private slots:
    void ActionInvoked(uint AId, const QString &AActionKey);
    void NotificationClosed(uint AId, uint AReason);

private:
    uint FId = 0;
    std::function<void()> FOnAction;
};
