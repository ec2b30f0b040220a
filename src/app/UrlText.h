#pragma once

#include <QString>
#include <QStringList>

// What the window takes as a web address from text a user hands it.
bool HasWebScheme(const QString &AUrl);
// The links a drop or the clipboard carries: one per line, blank lines and other text left out,
// each encoded as browsers send it. ARefused, when given, gets the other lines that are not
// blank, trimmed.
QStringList LinksOf(const QStringList &ALines, QStringList *ARefused = nullptr);
// A captured text the URL box takes: a window title or a paragraph is no start address.
bool IsCapturedAddress(const QString &AValue);
// An address as people read it, for showing: escaped letters beyond ASCII as the letters, no
// password. What is stored, copied and fetched stays the address itself.
QString ReadableUrl(const QString &AUrl);
