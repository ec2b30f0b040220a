#pragma once

#include <QString>

// The key under which two URLs name the same file: the scheme and the host compared without
// regard to case, everything else exactly, since paths, queries and user names are case
// sensitive on most servers ("A.jpg" and "a.jpg" are two files). Equal keys, same URL. The
// text is not trimmed or decoded. A URL without "://" is read as starting with its host.
QString UrlIdentityKey(const QString &AUrl);
