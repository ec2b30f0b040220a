/*
 * Finds the pointer's position and the program window under it by asking the X server through XCB.
 * The root window's pointer query gives the position and the top-level child under the pointer;
 * from there the code walks down, one child under the pointer per level, until a window carries a
 * _NET_WM_PID, and reads that window's title. Every XCB reply is held by a pointer that frees it
 * with std::free when it goes out of scope.
 */
#include "app/PointerWindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace {

// Window managers wrap a program's window in frames of their own; the program's window lies
// this few levels below the root.
constexpr int MaxFrameDepth = 8;

// XCB hands out replies allocated with malloc that the caller must free, so the deleter is
// std::free.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> Owned(T *AReply)
{
    return Reply<T>(AReply, &std::free);
}

xcb_connection_t *Connection()
{
    // The X11 native interface is null when the application runs on another platform plugin, so no
    // connection is returned then.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *AConnection, const char *AName)
{
    // With only_if_exists set to 1, a name the server does not know is not created, and the answer
    // is XCB_ATOM_NONE.
    const auto reply = Owned(xcb_intern_atom_reply(
        AConnection, xcb_intern_atom(AConnection, 1, std::uint16_t(qstrlen(AName)), AName), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray Property(xcb_connection_t *AConnection, xcb_window_t AWindow, xcb_atom_t AProperty, xcb_atom_t AType)
{
    if (AProperty == XCB_ATOM_NONE || AType == XCB_ATOM_NONE)
        return {};
    // Reads at most 1024 32-bit units from offset 0. A property of another type comes back with
    // that type and no value, so it is refused here.
    const auto reply = Owned(xcb_get_property_reply(
        AConnection, xcb_get_property(AConnection, 0, AWindow, AProperty, AType, 0, 1024), nullptr));
    if (!reply || reply->type != AType)
        return {};
    const int bytes = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), bytes);
}

QString Title(xcb_connection_t *AConnection, xcb_window_t AWindow)
{
    // The UTF-8 title comes first; when it is missing or empty, the legacy WM_NAME is read as
    // Latin-1.
    const QByteArray utf8 = Property(AConnection, AWindow, Atom(AConnection, "_NET_WM_NAME"),
                                     Atom(AConnection, "UTF8_STRING"));
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(Property(AConnection, AWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

}

std::optional<PointerWindow> QueryPointerWindow()
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto pointer = Owned(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    // On another screen the position would not be relative to this root.
    if (!pointer || !pointer->same_screen)
        return std::nullopt;
    PointerWindow found;
    found.Position = QPoint(pointer->root_x, pointer->root_y);
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    // Over the bare desktop the child is none: the loop does not run, and the result has a
    // position, ProcessId 0 and an empty title.
    xcb_window_t window = pointer->child;
    for (int depth = 0; depth < MaxFrameDepth && window != XCB_WINDOW_NONE; ++depth) {
        const QByteArray pid = Property(connection, window, pidAtom, XCB_ATOM_CARDINAL);
        // A PID is one 32-bit CARDINAL, 4 bytes; any other length counts as no PID. memcpy reads
        // it without assuming alignment.
        if (pid.size() == sizeof(std::uint32_t)) {
            std::uint32_t value = 0;
            std::memcpy(&value, pid.constData(), sizeof value);
            found.ProcessId = value;
            found.Title = Title(connection, window);
            break;
        }
        // Querying the pointer relative to this window gives the child one level deeper, inside
        // the frame.
        const auto inner = Owned(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
        window = inner ? inner->child : xcb_window_t(XCB_WINDOW_NONE);
    }
    return found;
}
