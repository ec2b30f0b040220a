#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the browser extension hands over: the files of a page the user is looking at. A web page
// can reach this through the extension, so nothing here is trusted until ParseBrowserMessage has
// checked it, and nothing of it is ever run, opened or used as a path.

// The most a message may hold, checked against the length prefix before anything is read.
constexpr qint64 MaxBrowserMessageBytes = 1024 * 1024;
constexpr int MaxBrowserFiles = 10000;
constexpr int MaxBrowserCookies = 1000;

struct TyaBrowserFile
{
    QString Url;
    // Pixel sizes as the browser rendered or decoded the image; 0 when unknown.
    int Width = 0;
    int Height = 0;
};

// A cookie of one of the files' hosts, sent only when the user allowed it in the extension.
struct TyaBrowserCookie
{
    QString Domain;
    // Sent to Domain alone, not to its subdomains.
    bool HostOnly = false;
    QString Path;
    bool Secure = false;
    bool HttpOnly = false;
    // Seconds since 1970; 0 for a cookie of the browser's session.
    qint64 Expires = 0;
    QString Name;
    QString Value;
};

struct TyaBrowserMessage
{
    QString PageUrl;
    QString Title;
    // Sent with each file's request; the page itself when the extension names none.
    QString Referer;
    QList<TyaBrowserFile> Files;
    QList<TyaBrowserCookie> Cookies;
};

// Reads AJson: an object with "files" (1 to MaxBrowserFiles objects, each with an http, https or
// ftp "url" and optional whole "width" and "height") and the optional "pageUrl", "title" and
// "referer" (http or https), and "cookies" (at most MaxBrowserCookies objects with "domain", a
// host of the files or a domain above one, "path", "name", "value", and the optional "hostOnly",
// "secure", "httpOnly" and "expirationDate", as the browser's cookie API gives them). Any other
// key, type or value refuses the whole message: false, with
// the reason in AReason.
bool ParseBrowserMessage(const QByteArray &AJson, TyaBrowserMessage &AMessage, QString &AReason);

// AMessage in the form ParseBrowserMessage reads.
QByteArray BrowserMessageJson(const TyaBrowserMessage &AMessage);

// The message's cookies as lines of a Netscape cookie file (CookieStore::AddLines).
QList<QByteArray> BrowserCookieLines(const TyaBrowserMessage &AMessage);
