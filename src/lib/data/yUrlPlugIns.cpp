/*
 * Loads the parse plug-in libraries once per process and hands each page URL to the plug-in that
 * claims its host. When a library loads, its item reads the site list, title flag and code page,
 * sorts the sites without regard to case, and looks up the Parse export once. A lookup then
 * binary-searches the list of each enabled item in load order. The controller is made lazily under
 * a mutex, so TurnOffParsePlugIns only takes effect if it runs before the first
 * GetParsePlugInController call.
 */
#include "data/yUrlPlugIns.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/yUrlUtils.h"
#include "platform/CrashMark.h"
#include "platform/TextCodec.h"

namespace {

std::atomic<bool> gPlugInsOff{false};

bool LessIgnoringCase(const QString &ALeft, const QString &ARight)
{
    return ALeft.compare(ARight, Qt::CaseInsensitive) < 0;
}

std::unique_ptr<TyaPlugInItem> NewParsePlugInItem(TyaPlugIns &ACollection)
{
    return std::make_unique<TyaParsePlugInItem>(ACollection);
}

}

// For example, "a\r\nb\n\nc" gives "a", "b", "", "c"; "a\n" gives only "a"; and an empty text
// gives an empty list.
QStringList PlugInTextLines(const QString &AText)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < AText.size()) {
        qsizetype end = start;
        while (end < AText.size() && AText[end] != u'\r' && AText[end] != u'\n')
            ++end;
        lines.append(AText.mid(start, end - start));
        if (end < AText.size() && AText[end] == u'\r')
            ++end;
        if (end < AText.size() && AText[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

TyaParsePlugInItem::TyaParsePlugInItem(TyaPlugIns &ACollection)
    : TyaPlugInItem(ACollection)
{
}

TyaParsePlugInItem::~TyaParsePlugInItem() = default;

const QStringList &TyaParsePlugInItem::UrlList() const
{
    return FUrlList;
}

QString TyaParsePlugInItem::Text() const
{
    return QString::fromUtf8(FText);
}

QString TyaParsePlugInItem::Encoding() const
{
    return FCodePage > 0 ? TextCodec::CharsetOfCodePage(FCodePage) : QString();
}

bool TyaParsePlugInItem::UrlIncludeTitle() const
{
    return FUrlIncludeTitle;
}

void TyaParsePlugInItem::SetUrlIncludeTitle(bool AValue)
{
    FUrlIncludeTitle = AValue;
}

QString TyaParsePlugInItem::Parse(const QString &AUrl, const QString &AHtmlText) const
{
    // Returns before any call into the library when loading failed or the Parse export is absent.
    if (!Loaded() || !FParse)
        return QString();
    const QByteArray url = AUrl.toUtf8();
    const QByteArray html = AHtmlText.toUtf8();
    const char *links = nullptr;
    try {
        const CrashMark mark(CrashLine());
        links = FParse(url.constData(), html.constData());
    } catch (...) {
        RaiseExportError(QStringLiteral("Parse"));
    }
    // The text may change with this thread's next call into the plug-in: copy it now.
    return QString::fromUtf8(links);
}

void TyaParsePlugInItem::DoLoaded()
{
    TyaPlugInItem::DoLoaded();
    // Nothing is stored until every export has answered, so a plug-in that fails here keeps no
    // sites and is never chosen.
    QStringList urls = PlugInTextLines(QString::fromUtf8(CallTextProc(QStringLiteral("HandleUrls"))));
    // This sort is what lets GetParseItemByUrl use binary_search, and both must use the same
    // LessIgnoringCase comparator, or matching entries can be missed.
    std::sort(urls.begin(), urls.end(), LessIgnoringCase);
    const bool includeTitle = CallBoolProc(QStringLiteral("UrlIncludeTitle"));
    const int codePage = CallIntProc(QStringLiteral("GetCodePage"));
    // The fields are assigned only after all three calls return, so an exception from a later call
    // leaves the earlier values unstored.
    FUrlList = urls;
    FUrlIncludeTitle = includeTitle;
    FCodePage = codePage;
    FParse = reinterpret_cast<TyaParseProc>(GetProcAddress(QStringLiteral("Parse")));
}

TyaParsePlugInController::TyaParsePlugInController() = default;

TyaParsePlugInController::~TyaParsePlugInController() = default;

TyaParsePlugInItem *TyaParsePlugInController::GetParseItemByUrl(const QString &AUrl) const
{
    const QString key = ExcludeTrailingUrlDelimiter(GetUrlHost(AUrl, true));
    const QString keyWithDelimiter = key + u'/';
    const TyaPlugIns &items = PlugIns();
    for (int i = 0; i < items.Count(); ++i) {
        // Items of any other plug-in class fail the cast and are skipped.
        auto *item = dynamic_cast<TyaParsePlugInItem *>(items.Items(i));
        if (!item || item->Disabled())
            continue;
        const QStringList &urls = item->UrlList();
        if (std::binary_search(urls.begin(), urls.end(), key, LessIgnoringCase)
            || std::binary_search(urls.begin(), urls.end(), keyWithDelimiter, LessIgnoringCase))
            return item;
    }
    return nullptr;
}

TyaPlugInItemClass TyaParsePlugInController::GetPlugInItemClass() const
{
    return &NewParsePlugInItem;
}

TyaParsePlugInController *GetParsePlugInController()
{
    static std::mutex lock;
    // Never destroyed: the libraries stay loaded until the process ends. Unloading them at
    // exit would leave the thread-local data they gave to pooled worker threads pointing into
    // unmapped memory, and gains nothing.
    static TyaParsePlugInController *controller = nullptr;
    const std::lock_guard guard(lock);
    // Making and loading happen under the lock, so threads that race on the first call wait and
    // all get the same loaded controller. Because the pointer is set before Load, a Load that
    // throws is not retried.
    if (!controller) {
        controller = new TyaParsePlugInController;
        if (!gPlugInsOff.load())
            controller->Load();
    }
    return controller;
}

void TurnOffParsePlugIns()
{
    gPlugInsOff.store(true);
}
