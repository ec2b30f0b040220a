#pragma once

#include <QByteArray>
#include <QString>

// Turns a fetched page into text. The first charset that applies is used: a parse plug-in's
// code page, the charset of the Content-Type header, a <meta> charset of the page itself, then
// UTF-8; bytes that are not valid in the chosen charset are read as windows-1252.
QString DecodePage(const QByteArray &ABytes, const QString &APlugInCharset, const QString &AHeaderCharset);

// The charset a page declares in a <meta charset> or <meta http-equiv> tag near its start.
QString MetaCharset(const QByteArray &ABytes);
