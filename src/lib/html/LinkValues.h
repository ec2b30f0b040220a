#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Links inside attribute values and texts that hold more than one address.

// One image candidate of a srcset: its URL and its descriptor as shown ("1600w", "2x").
struct TSrcsetCandidate {
    QString Url;
    QString Descriptor;
};

// The largest candidate of a srcset value: the widest by its w descriptor when any candidate
// has one, else the densest by its x descriptor (none counts as 1x); the first of equals.
// Empty Url when the value holds no candidate.
TSrcsetCandidate LargestSrcsetCandidate(QStringView ASrcset);

// The addresses of the url(...) references of a CSS text, quoted or not, in their order.
QList<QString> CssUrls(QStringView ACss);
