#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

class ChromiumBrowser;
class CookieStore;

// A page as the browser shows it once its scripts have run and it was scrolled to its end.
struct RenderedPage
{
    // The document's address after redirects and script navigation.
    QString Url;
    // The document as it stands then, as HTML.
    QString Html;
    // Every image the page loaded, and those its elements show, as absolute http(s) URLs.
    QStringList Images;
};

// Loads AUrl in a new tab of ABrowser, with the cookies of ACookies (may be null), the header
// lines of the process's RequestOptions on every request and its referer on the page's, and
// scrolls it by a window's height at a time, in real time, for as long as that brings something
// new: more document, more images, requests still running. It stops after a few rounds at the
// end of the page without news, or at the latest after 100 scrolls or 30 seconds of scrolling.
// Each command waits up to ATimeOutMs, and so does the page's load event (a page that never
// fires it is taken as it stands). Any thread; throws BrowserError, also when AAbort is set.
RenderedPage RenderPage(ChromiumBrowser &ABrowser, const QString &AUrl, const CookieStore *ACookies, int ATimeOutMs,
                        const std::atomic<bool> *AAbort);
