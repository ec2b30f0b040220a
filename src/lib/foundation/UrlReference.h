#pragma once

#include <QString>

// Resolves a URL reference against the URL of the page it was found on, by RFC 3986
// (section 5): "img/a.gif" on "http://h/g/p.html" gives "http://h/g/img/a.gif", ".." climbs,
// "//cdn/x" takes the base's scheme, "?q" keeps the base's path. The texts are kept as they
// are otherwise: nothing is percent-decoded or re-encoded.
QString ResolveUrlReference(const QString &ABase, const QString &AReference);

// The URL as browsers read it when it, or the base it is relative to, has a special scheme
// (http, https, ftp, ws, wss, file): each '\' before the query and fragment is a '/'
// ("img\a.jpg" is "img/a.jpg", "..\b.jpg" is "../b.jpg"): for a link, before it is resolved.
QString WithBrowserSlashes(const QString &AUrl, const QString &ABase = QString());

// True when the URL starts with a scheme ("http:", "mailto:"), that is, it is not relative.
bool HasUrlScheme(const QString &AUrl);

// True when ABase is a whole URL with a path ("http://h/..."), not just a host.
bool IsBaseUrl(const QString &ABase);

// The scheme, "://", host and port of a URL ("https://h:81"); the host (and port) alone when
// it has no scheme; empty when it has no host.
QString UrlOrigin(const QString &AUrl);

// Decodes the character references a link value may carry raw from the page: &amp; &quot;
// &lt; &gt; &apos; and numeric ones (&#38; &#x26;). Anything else stays as written.
QString DecodeCharacterReferences(const QString &AText);
