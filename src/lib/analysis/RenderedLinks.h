#pragma once

#include <QString>
#include <QStringList>

struct RenderedPage;

// A page's link entries (TyaUrlParser's result list, from the fetched text at APageUrl) with
// what only the rendered page has added, each with the reason "rendered": the links of the
// rendered document, read by the same rules (AWideLinkSearch), and the images the page loaded.
// Those are absolute; a link both have keeps the entry the text gave it. With AFullSize the
// rendered document is read so too, and a thumbnail either names is not added. Sorted and one
// per URL, as the parser's list.
QStringList AddRenderedLinks(const QStringList &AEntries, const QString &APageUrl, const RenderedPage &APage,
                             bool AWideLinkSearch, bool AFullSize);
