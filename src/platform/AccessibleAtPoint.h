#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// The object another program shows at a point of the screen, as the desktop's accessibility
// layer (AT-SPI) describes it: a link gives its address, an entry or a text its text.
struct AccessibleObject
{
    QString Name;
    // The link's address (of the object or of the link around it), else the object's text.
    QString Value;
    // Where it lies, in screen pixels; empty when the program does not say.
    QRect Bounds;
};

// libatspi is loaded on the first request, so the program runs where it is missing; a failed
// load is tried again at the next request. Main thread only: the library's calls block on the
// accessibility bus (with a short time-out) and are answered through the main event loop.
namespace AccessibleAtPoint {

// True when the accessibility library can be loaded.
bool Available();

// The deepest object at APoint (screen pixels) in the windows of process AProcessId, the
// program whose window lies under the point. Nothing when the library, the accessibility bus
// or the program's accessible windows are missing.
std::optional<AccessibleObject> ObjectAt(QPoint APoint, std::int64_t AProcessId);

}
