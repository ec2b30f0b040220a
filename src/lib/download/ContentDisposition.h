#pragma once

#include <QString>
#include <QStringList>

// The file name a response's Content-Disposition header line gives (RFC 6266), from raw header
// lines "Name: value" as the header record keeps them; empty when there is none. The extended
// "filename*" (RFC 8187, UTF-8 or ISO-8859-1) wins over "filename"; a plain "filename" whose
// bytes are UTF-8 is read as UTF-8, else as ISO-8859-1. The name is the server's text, not yet
// a safe one: it may hold folders, "..", or any length (see WithServedFileName).
QString ContentDispositionFileName(const QStringList &ARawHeaders);
