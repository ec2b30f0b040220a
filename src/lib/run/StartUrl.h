#pragma once

#include <QString>

// The start URL as the user typed it, made ready to analyse: trimmed, "http://" put in front
// of an address without scheme, encoded as browsers send it (BrowserEncodedUrl). Empty when it
// cannot be analysed; the reason is in AError.
QString NormalizeStartUrl(const QString &AUrl, QString &AError);
