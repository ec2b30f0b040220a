#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

// The main window's icon in the desktop's notification area: a click brings the window back,
// the menu carries the window's commands. Where the desktop has no notification area the icon
// is never shown and the window is never hidden to it.
class TyaMainTray : public QObject
{
    Q_OBJECT

public:
    // AGroups: the commands of the menu, a separator between groups; the first entry brings
    // the window back.
    TyaMainTray(QMainWindow *AWindow, const QList<QList<QAction *>> &AGroups);
    ~TyaMainTray() override;

    // True when the icon can be seen, so a window hidden to it can be brought back.
    bool Usable() const;
    void Show();
    // Hides the window into the notification area when it can come back from there.
    bool HideWindow();
    void RestoreWindow();
    void SetRestoreText(const QString &AText);
    QSystemTrayIcon *Icon() const;
    QMenu *Menu() const;

private:
    QMainWindow *FWindow;
    QMenu *FMenu;
    QAction *FRestore;
    QSystemTrayIcon *FIcon;
};
