#pragma once

#include <QString>

// A URL as a person types or pastes it (from a file manager, a chat, a document), encoded as
// browsers send it: tabs and line breaks dropped; a host beyond ASCII in punycode
// ("bücher.example" is "xn--bcher-kva.example"); in the rest each character beyond ASCII as
// its UTF-8 bytes percent-encoded, as are spaces, control characters and the few others
// browsers escape (" < > everywhere, ` { } in the path, ' in the query); '\' read as
// WithBrowserSlashes reads it. Escapes already there stay, and so does a '%' that starts none:
// an encoded URL comes back unchanged. A host that cannot be made punycode stays as written.
QString BrowserEncodedUrl(const QString &AUrl);
