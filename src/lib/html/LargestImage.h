#pragma once

#include <QString>
#include <QStringList>

// The entry of the largest image a page shows, among the entries TyaUrlParser gave for it with
// DeclaredSizes: the widest by a srcset candidate's width ("img srcset 1600w") or an img's
// declared size ("img src 1200x800"); without any width, the image the page names for sharing
// (og:image, twitter:image, link image_src); else its first img. Icons and CSS backgrounds
// are no candidates. Empty when the page shows no image.
QString LargestImageEntry(const QStringList &AEntries);

// The img entries among AEntries, at most AMax in page order, when the markup tells nothing of
// their sizes: no srcset width, no declared size, no image named for sharing. Their headers must
// then tell which is largest. Empty when the markup tells it (LargestImageEntry's choice holds).
QStringList UnsizedImageEntries(const QStringList &AEntries, int AMax);
