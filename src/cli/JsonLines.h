#pragma once

#include <QString>

class TyaDownloadItem;

// --json: one compact JSON object a line on standard output, for scripts; a URL's password
// shows as "***", as in the plain lines.
namespace JsonLines {

// A file --list found: url, referer, title (the tag text), reason.
QString Listed(const QString &AUrl, const QString &AReferer, const QString &ATitle, const QString &AReason);
// The result of a download's file: url, state ("saved", "failed", "skipped" when --no-clobber
// kept the file of its name, or "filtered" when a filter of its size or pixels kept it out),
// path, bytes, status (the HTTP status a failure names, else null), error (for a filtered file,
// why), reason.
QString FileResult(const TyaDownloadItem *AItem, const char *AState, const QString &APath);

}
