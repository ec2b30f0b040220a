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

struct TyaBrowserFile
{
    QString Url;
    // Pixel sizes as the browser rendered or decoded the image; 0 when unknown.
    int Width = 0;
    int Height = 0;
};

struct TyaBrowserMessage
{
    QString PageUrl;
    QString Title;
    // Sent with each file's request; the page itself when the extension names none.
    QString Referer;
    QList<TyaBrowserFile> Files;
};

// Reads AJson: an object with "files" (1 to MaxBrowserFiles objects, each with an http, https or
// ftp "url" and optional whole "width" and "height") and the optional "pageUrl", "title" and
// "referer" (http or https). Any other key, type or value refuses the whole message: false, with
// the reason in AReason.
bool ParseBrowserMessage(const QByteArray &AJson, TyaBrowserMessage &AMessage, QString &AReason);

// AMessage in the form ParseBrowserMessage reads.
QByteArray BrowserMessageJson(const TyaBrowserMessage &AMessage);
