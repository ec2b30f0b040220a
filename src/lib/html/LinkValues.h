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

// The addresses a CSS text names, in their order: Urls the images, one for each url(...) and
// the largest candidate of each image-set(...) (-webkit- too, by its x, dppx, dpi or dpcm
// resolution; none counts as 1x; the first of equals); Imports the stylesheets of its @import
// rules. Comments and strings outside these name nothing.
struct TCssLinks {
    QList<QString> Urls;
    QList<QString> Imports;
};
TCssLinks CssLinks(QStringView ACss);
