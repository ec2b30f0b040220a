#include "platform/AccessibleAtPoint.h"

#include <QLibrary>
#include <QThread>

#include <utility>

namespace {

// The few libatspi and GLib calls the lookup needs, declared here so that the build needs no
// development files of either. Objects are GObjects; GError** is passed as void**.
struct AtspiApi
{
    int (*Init)();
    void *(*GetDesktop)(int);
    int (*ChildCount)(void *, void **);
    void *(*ChildAt)(void *, int, void **);
    unsigned (*ProcessId)(void *, void **);
    char *(*Name)(void *, void **);
    char *(*RoleName)(void *, void **);
    void *(*Parent)(void *, void **);
    void *(*Component)(void *);
    void *(*Text)(void *);
    void *(*Hyperlink)(void *);
    void *(*AccessibleAtPoint)(void *, int, int, int, void **);
    int *(*Extents)(void *, int, void **);
    char *(*Uri)(void *, int, void **);
    int (*CharacterCount)(void *, void **);
    char *(*TextRange)(void *, int, int, void **);
    void (*Unref)(void *);
    void (*Free)(void *);
    void (*ErrorFree)(void *);
};

constexpr int ScreenCoordinates = 0;
// A page's tree may hang below a frame this deep; the walk stops there.
constexpr int MaxDepth = 64;
// A link's text lies a level or two below the link itself.
constexpr int LinkSearchLevels = 4;

template<typename F>
bool Resolve(QLibrary &ALibrary, F &AFunction, const char *AName)
{
    AFunction = reinterpret_cast<F>(ALibrary.resolve(AName));
    return AFunction != nullptr;
}

// Loaded once it loads completely; never unloaded, since GLib's type system cannot forget the
// types the library registered.
const AtspiApi *LoadedApi()
{
    static AtspiApi api;
    static bool loaded = false;
    if (loaded)
        return &api;
    QLibrary library(QStringLiteral("atspi"), 0);
    if (!library.load())
        return nullptr;
    loaded = Resolve(library, api.Init, "atspi_init") && Resolve(library, api.GetDesktop, "atspi_get_desktop")
             && Resolve(library, api.ChildCount, "atspi_accessible_get_child_count")
             && Resolve(library, api.ChildAt, "atspi_accessible_get_child_at_index")
             && Resolve(library, api.ProcessId, "atspi_accessible_get_process_id")
             && Resolve(library, api.Name, "atspi_accessible_get_name")
             && Resolve(library, api.RoleName, "atspi_accessible_get_role_name")
             && Resolve(library, api.Parent, "atspi_accessible_get_parent")
             && Resolve(library, api.Component, "atspi_accessible_get_component_iface")
             && Resolve(library, api.Text, "atspi_accessible_get_text_iface")
             && Resolve(library, api.Hyperlink, "atspi_accessible_get_hyperlink")
             && Resolve(library, api.AccessibleAtPoint, "atspi_component_get_accessible_at_point")
             && Resolve(library, api.Extents, "atspi_component_get_extents")
             && Resolve(library, api.Uri, "atspi_hyperlink_get_uri")
             && Resolve(library, api.CharacterCount, "atspi_text_get_character_count")
             && Resolve(library, api.TextRange, "atspi_text_get_text")
             && Resolve(library, api.Unref, "g_object_unref") && Resolve(library, api.Free, "g_free")
             && Resolve(library, api.ErrorFree, "g_error_free");
    return loaded ? &api : nullptr;
}

// The library connected to the accessibility bus, or nothing. The library cannot connect a
// second time, so a failed connection stays failed.
const AtspiApi *ConnectedApi()
{
    static int state = -1;
    const AtspiApi *api = LoadedApi();
    if (!api)
        return nullptr;
    if (state < 0)
        state = api->Init() <= 1 ? 1 : 0;
    return state == 1 ? api : nullptr;
}

// A GError the call may set, freed at the end of the statement.
class Error
{
public:
    explicit Error(const AtspiApi *AApi)
        : FApi(AApi)
    {
    }
    ~Error()
    {
        if (FError)
            FApi->ErrorFree(FError);
    }
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    operator void **() { return &FError; }

private:
    const AtspiApi *FApi;
    void *FError = nullptr;
};

// Owns one reference to a GObject the library handed out.
class Ref
{
public:
    Ref(const AtspiApi *AApi, void *AObject)
        : FApi(AApi)
        , FObject(AObject)
    {
    }
    Ref(Ref &&AOther) noexcept
        : FApi(AOther.FApi)
        , FObject(std::exchange(AOther.FObject, nullptr))
    {
    }
    Ref &operator=(Ref &&AOther) noexcept
    {
        std::swap(FObject, AOther.FObject);
        return *this;
    }
    ~Ref()
    {
        if (FObject)
            FApi->Unref(FObject);
    }
    void *get() const { return FObject; }
    explicit operator bool() const { return FObject != nullptr; }

private:
    const AtspiApi *FApi;
    void *FObject;
};

QString TakeString(const AtspiApi *AApi, char *AText)
{
    const QString text = QString::fromUtf8(AText);
    if (AText)
        AApi->Free(AText);
    return text;
}

QRect ExtentsOf(const AtspiApi *AApi, void *AObject)
{
    const Ref component(AApi, AApi->Component(AObject));
    if (!component)
        return {};
    int *rect = AApi->Extents(component.get(), ScreenCoordinates, Error(AApi));
    if (!rect)
        return {};
    const QRect bounds(rect[0], rect[1], rect[2], rect[3]);
    AApi->Free(rect);
    return bounds;
}

// The deepest descendant of ATop at APoint; nothing when no child lies there.
Ref DeepestBelow(const AtspiApi *AApi, void *ATop, QPoint APoint)
{
    Ref deepest(AApi, nullptr);
    void *current = ATop;
    for (int depth = 0; depth < MaxDepth; ++depth) {
        const Ref component(AApi, AApi->Component(current));
        if (!component)
            break;
        Ref child(AApi, AApi->AccessibleAtPoint(component.get(), APoint.x(), APoint.y(), ScreenCoordinates,
                                                 Error(AApi)));
        if (!child || child.get() == current)
            break;
        deepest = std::move(child);
        current = deepest.get();
    }
    return deepest;
}

// The deepest object at APoint in the first top-level window of AApplication that holds it.
Ref ObjectInApplication(const AtspiApi *AApi, void *AApplication, QPoint APoint)
{
    const int windows = AApi->ChildCount(AApplication, Error(AApi));
    for (int i = 0; i < windows; ++i) {
        Ref window(AApi, AApi->ChildAt(AApplication, i, Error(AApi)));
        if (!window || !ExtentsOf(AApi, window.get()).contains(APoint))
            continue;
        Ref object = DeepestBelow(AApi, window.get(), APoint);
        // A browser builds a page's tree on the first question about it, a moment later.
        if (!object) {
            QThread::msleep(150);
            object = DeepestBelow(AApi, window.get(), APoint);
        }
        return object ? std::move(object) : std::move(window);
    }
    return Ref(AApi, nullptr);
}

struct Link
{
    QString Uri;
    QRect Bounds;
};

// The link AObject is or lies in. Browsers give every object of a page the hyperlink interface
// (the page itself answers with its own address), so only an object in the role of a link counts.
std::optional<Link> LinkAround(const AtspiApi *AApi, void *AObject)
{
    Ref parent(AApi, nullptr);
    void *current = AObject;
    for (int level = 0; current && level < LinkSearchLevels; ++level) {
        if (TakeString(AApi, AApi->RoleName(current, Error(AApi))) == u"link") {
            const Ref hyperlink(AApi, AApi->Hyperlink(current));
            const QString uri =
                hyperlink ? TakeString(AApi, AApi->Uri(hyperlink.get(), 0, Error(AApi))).trimmed() : QString();
            return uri.isEmpty() ? std::nullopt : std::optional<Link>(Link{uri, ExtentsOf(AApi, current)});
        }
        parent = Ref(AApi, AApi->Parent(current, Error(AApi)));
        current = parent.get();
    }
    return std::nullopt;
}

QString TextOf(const AtspiApi *AApi, void *AObject)
{
    const Ref text(AApi, AApi->Text(AObject));
    if (!text)
        return {};
    const int count = AApi->CharacterCount(text.get(), Error(AApi));
    return count > 0 ? TakeString(AApi, AApi->TextRange(text.get(), 0, count, Error(AApi))) : QString();
}

}

bool AccessibleAtPoint::Available()
{
    return LoadedApi() != nullptr;
}

std::optional<AccessibleObject> AccessibleAtPoint::ObjectAt(QPoint APoint, std::int64_t AProcessId)
{
    const AtspiApi *api = ConnectedApi();
    if (!api)
        return std::nullopt;
    const Ref desktop(api, api->GetDesktop(0));
    if (!desktop)
        return std::nullopt;
    const int applications = api->ChildCount(desktop.get(), Error(api));
    for (int i = 0; i < applications; ++i) {
        const Ref application(api, api->ChildAt(desktop.get(), i, Error(api)));
        if (!application || std::int64_t(api->ProcessId(application.get(), Error(api))) != AProcessId)
            continue;
        const Ref object = ObjectInApplication(api, application.get(), APoint);
        if (!object)
            continue;
        AccessibleObject found;
        found.Name = TakeString(api, api->Name(object.get(), Error(api)));
        // A link is framed whole, not only the word under the pointer.
        if (const std::optional<Link> link = LinkAround(api, object.get())) {
            found.Value = link->Uri;
            found.Bounds = link->Bounds;
        } else {
            found.Value = TextOf(api, object.get());
            found.Bounds = ExtentsOf(api, object.get());
        }
        return found;
    }
    return std::nullopt;
}
