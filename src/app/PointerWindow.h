#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

// The pointer's place on the screen and the program window it lies over.
struct PointerWindow
{
    QPoint Position;
    // The process that owns the window (its _NET_WM_PID); 0 over the desktop or a window that
    // does not say.
    std::int64_t ProcessId = 0;
    QString Title;
};

// Asks the X server; nothing on another windowing system, which gives no global pointer
// position, or when the pointer is on another screen.
std::optional<PointerWindow> QueryPointerWindow();
