#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "support/TempHome.h"

class QWidget;
class TfrmMain;

// A main window in a fresh program folder (with the shipped language packs and skins), shown
// on the offscreen platform, and the means to wait for what it shows.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Closes the window (saving the task) and makes a new one, as a restart of the program does;
    // ABetween runs while no window exists.
    void Reopen(const std::function<void()> &ABetween = {});
    // Runs the event loop until ACondition holds or ATimeoutMs passes.
    static bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs = 20000);
    // Accepts the next message box that comes up.
    static void AcceptNextMessageBox();
    // Runs AWork on the next modal window of type T once it shows (within 10 s), from inside
    // the window's own event loop: its exec returns only when it closes.
    template <typename T>
    static void OnNextModal(std::function<void(T &)> AWork)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, AWork, deadline = QDeadlineTimer(10000)] {
            auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!window && !deadline.hasExpired())
                return;
            timer->stop();
            timer->deleteLater();
            if (window)
                AWork(*window);
        });
        timer->start();
    }
    // Saves a picture of the window, or of AWidget, when TROVEX_SCREENSHOTS names a folder.
    void Screenshot(const QString &AName, QWidget *AWidget = nullptr) const;
    int RowCount() const;
    int StateOfRow(int ARow) const;

    TempHome FHome;
    std::unique_ptr<TfrmMain> FWindow;
};
