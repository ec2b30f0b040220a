#include "platform/PageRender.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>

#include <functional>

#include "platform/ChromiumBrowser.h"
#include "platform/CookieStore.h"
#include "platform/RequestOptions.h"

namespace {

constexpr int kMaxScrolls = 100;
constexpr qint64 kMaxScrollMs = 30000;
// A scroll is given this long before the page is looked at again: scroll handlers and
// observers run, and the requests they start begin.
constexpr int kSettleMs = 300;
// Requests a scroll started are waited for up to this long in all.
constexpr int kRoundMs = 3000;
// Rounds at the end of the page that bring nothing new before the page counts as complete:
// a gallery that fetches its next batch before it adds it gets that long.
constexpr int kQuietRounds = 3;

// What tells whether a scroll brought something: the document's height and its number of
// elements.
const QString kReadState = QStringLiteral(
    "[(document.scrollingElement || document.documentElement).scrollHeight,"
    " document.getElementsByTagName('*').length,"
    " window.scrollY + window.innerHeight >= (document.scrollingElement || document.documentElement).scrollHeight - 2]");
const QString kScroll = QStringLiteral("window.scrollBy(0, window.innerHeight)");
// The document, and the images its elements show now: those that came from the cache made no
// request this page could have seen.
const QString kCollect = QStringLiteral(
    "(() => {"
    " const images = new Set();"
    " for (const image of document.images) if (image.currentSrc) images.add(image.currentSrc);"
    " for (const element of document.querySelectorAll('*')) {"
    "  const background = getComputedStyle(element).backgroundImage;"
    "  if (background && background !== 'none')"
    "   for (const url of background.matchAll(/url\\(\"([^\"]*)\"\\)/g)) images.add(url[1]);"
    " }"
    " return {url: location.href, html: document.documentElement.outerHTML, images: [...images]};"
    "})()");

QString Text(const QJsonObject &AObject, const char *AKey)
{
    return AObject.value(QLatin1StringView(AKey)).toString();
}

// The run's cookies as the browser takes them (Network.setCookies): a cookie for a domain and
// its subdomains by its domain, one for its host alone by a URL of that host.
QJsonArray BrowserCookies(const CookieStore &ACookies)
{
    QJsonArray cookies;
    for (QByteArray line : ACookies.Lines()) {
        const bool httpOnly = line.startsWith("#HttpOnly_");
        if (httpOnly)
            line.remove(0, qsizetype(sizeof "#HttpOnly_") - 1);
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 7)
            continue;
        const QString host = QString::fromUtf8(fields[0].startsWith('.') ? fields[0].mid(1) : fields[0]);
        const QString path = QString::fromUtf8(fields[2]);
        const bool secure = fields[3] == "TRUE";
        QJsonObject cookie = {{QStringLiteral("name"), QString::fromUtf8(fields[5])},
                              {QStringLiteral("value"), QString::fromUtf8(fields[6])},
                              {QStringLiteral("path"), path},
                              {QStringLiteral("secure"), secure},
                              {QStringLiteral("httpOnly"), httpOnly}};
        if (const qint64 expires = fields[4].toLongLong(); expires > 0)
            cookie.insert(QStringLiteral("expires"), double(expires));
        if (fields[1] == "TRUE")
            cookie.insert(QStringLiteral("domain"), u'.' + host);
        else
            cookie.insert(QStringLiteral("url"), (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + path);
        cookies.append(cookie);
    }
    return cookies;
}

// The run's own header lines, as the browser takes them (Network.setExtraHTTPHeaders): they go
// with every request of the page, as they go with the client's. Not the referer: Chromium fails
// a request whose Referer header its referrer policy would not send (ERR_BLOCKED_BY_CLIENT).
QJsonObject ExtraHeaders(const RequestOptions &AOptions)
{
    QJsonObject headers;
    for (const QByteArray &line : AOptions.Headers) {
        const qsizetype colon = line.indexOf(':');
        headers.insert(QString::fromLatin1(line.left(colon)).trimmed(), QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }
    return headers;
}

// What a scroll may change.
struct TPageState
{
    double Height = 0;
    double Elements = 0;
    qsizetype Images = 0;
    bool AtBottom = false;

    bool SameContent(const TPageState &AOther) const
    {
        return Height == AOther.Height && Elements == AOther.Elements && Images == AOther.Images;
    }
};

// One tab of the browser for one page, and what its events told; the tab is closed with the
// object.
class TTab
{
public:
    TTab(ChromiumBrowser &ABrowser, int ATimeOutMs, const std::atomic<bool> *AAbort)
        : FBrowser(ABrowser)
        , FTimeOutMs(ATimeOutMs)
        , FAbort(AAbort)
    {
    }

    ~TTab()
    {
        if (!FSession.isEmpty())
            FBrowser.Forget(FSession);
        if (!FTarget.isEmpty())
            FBrowser.Post(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), FTarget}}, QString());
    }

    TTab(const TTab &) = delete;
    TTab &operator=(const TTab &) = delete;

    // A new tab, attached so that its events come here.
    void Open()
    {
        FTarget = Text(Call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}},
                            QString()),
                       "targetId");
        FSession = Text(Call(QStringLiteral("Target.attachToTarget"),
                             {{QStringLiteral("targetId"), FTarget}, {QStringLiteral("flatten"), true}}, QString()),
                        "sessionId");
        FBrowser.Listen(FSession);
        Call(QStringLiteral("Page.enable"), {});
        Call(QStringLiteral("Network.enable"), {});
    }

    QJsonObject Call(const QString &AMethod, const QJsonObject &AParams)
    {
        return Call(AMethod, AParams, FSession);
    }

    QJsonValue Evaluate(const QString &AExpression)
    {
        const QJsonObject result = Call(QStringLiteral("Runtime.evaluate"),
                                        {{QStringLiteral("expression"), AExpression}, {QStringLiteral("returnByValue"), true}});
        if (result.contains(QStringLiteral("exceptionDetails")))
            throw BrowserError(QStringLiteral("a script failed in the page: %1")
                                   .arg(Text(result.value(QStringLiteral("exceptionDetails")).toObject(), "text")));
        return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }

    // AReferer, when not empty, goes whole with the page's own request; the requests the page
    // makes have the page as their referer, as in any browser.
    void Navigate(const QString &AUrl, const QString &AReferer)
    {
        QJsonObject params = {{QStringLiteral("url"), AUrl}};
        if (!AReferer.isEmpty()) {
            params.insert(QStringLiteral("referrer"), AReferer);
            params.insert(QStringLiteral("referrerPolicy"), QStringLiteral("unsafeUrl"));
        }
        const QJsonObject result = Call(QStringLiteral("Page.navigate"), params);
        if (!Text(result, "errorText").isEmpty())
            throw BrowserError(Text(result, "errorText"));
        Pump(FTimeOutMs, [this] { return FLoaded; });
    }

    // Handles the page's events for AMs, or until ADone says it is enough.
    void Pump(int AMs, const std::function<bool()> &ADone)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ADone()) {
            const qint64 left = AMs - clock.elapsed();
            if (left <= 0)
                return;
            const QJsonObject event = FBrowser.NextEvent(FSession, int(left), FAbort);
            if (!event.isEmpty())
                Handle(Text(event, "method"), event.value(QStringLiteral("params")).toObject());
        }
    }

    TPageState State()
    {
        const QJsonArray values = Evaluate(kReadState).toArray();
        return {values.at(0).toDouble(), values.at(1).toDouble(), FImages.size(), values.at(2).toBool()};
    }

    bool Idle() const
    {
        return FRunning.isEmpty();
    }

    void AddImage(const QString &AUrl)
    {
        if ((AUrl.startsWith(QStringLiteral("http://")) || AUrl.startsWith(QStringLiteral("https://")))
            && !FImageSet.contains(AUrl)) {
            FImageSet.insert(AUrl);
            FImages.append(AUrl);
        }
    }

    const QStringList &Images() const
    {
        return FImages;
    }

private:
    QJsonObject Call(const QString &AMethod, const QJsonObject &AParams, const QString &ASession)
    {
        return FBrowser.Call(AMethod, AParams, ASession, FTimeOutMs, FAbort);
    }

    void Handle(const QString &AMethod, const QJsonObject &AParams)
    {
        const QString request = Text(AParams, "requestId");
        if (AMethod == u"Page.loadEventFired") {
            FLoaded = true;
        } else if (AMethod == u"Network.requestWillBeSent") {
            FRunning.insert(request);
        } else if (AMethod == u"Network.loadingFinished" || AMethod == u"Network.loadingFailed") {
            FRunning.remove(request);
        } else if (AMethod == u"Network.responseReceived") {
            const QJsonObject response = AParams.value(QStringLiteral("response")).toObject();
            const bool image = Text(AParams, "type") == u"Image" || Text(response, "mimeType").startsWith(u"image/");
            if (image && response.value(QStringLiteral("status")).toInt() < 400)
                AddImage(Text(response, "url"));
        } else if (AMethod == u"Page.javascriptDialogOpening") {
            // An alert would hold the page's scripts until someone answers it.
            FBrowser.Post(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), false}}, FSession);
        }
    }

    ChromiumBrowser &FBrowser;
    const int FTimeOutMs;
    const std::atomic<bool> *FAbort;
    QString FTarget;
    QString FSession;
    bool FLoaded = false;
    QSet<QString> FRunning;
    QStringList FImages;
    QSet<QString> FImageSet;
};

void ScrollToEnd(TTab &ATab)
{
    QElapsedTimer clock;
    clock.start();
    TPageState last = ATab.State();
    int quiet = 0;
    for (int scroll = 0; scroll < kMaxScrolls && quiet < kQuietRounds && clock.elapsed() < kMaxScrollMs; ++scroll) {
        ATab.Evaluate(kScroll);
        ATab.Pump(kSettleMs, [] { return false; });
        ATab.Pump(kRoundMs - kSettleMs, [&ATab] { return ATab.Idle(); });
        const TPageState now = ATab.State();
        quiet = now.AtBottom && now.SameContent(last) ? quiet + 1 : 0;
        last = now;
    }
}

}

RenderedPage RenderPage(ChromiumBrowser &ABrowser, const QString &AUrl, const CookieStore *ACookies, int ATimeOutMs,
                        const std::atomic<bool> *AAbort)
{
    const ChromiumBrowser::TabPlace place(ABrowser, AAbort);
    TTab tab(ABrowser, ATimeOutMs, AAbort);
    tab.Open();
    if (const QJsonObject headers = ExtraHeaders(GetRequestOptions()); !headers.isEmpty())
        tab.Call(QStringLiteral("Network.setExtraHTTPHeaders"), {{QStringLiteral("headers"), headers}});
    if (ACookies) {
        try {
            tab.Call(QStringLiteral("Network.setCookies"), {{QStringLiteral("cookies"), BrowserCookies(*ACookies)}});
        } catch (const BrowserError &) {
            // A cookie the browser refuses costs the page no more than its cookies.
            if (AAbort && AAbort->load())
                throw;
        }
    }
    tab.Navigate(AUrl, GetRequestOptions().Referer);
    ScrollToEnd(tab);
    const QJsonObject found = tab.Evaluate(kCollect).toObject();
    for (const QJsonValue &image : found.value(QStringLiteral("images")).toArray())
        tab.AddImage(image.toString());
    return {Text(found, "url"), Text(found, "html"), tab.Images()};
}
