#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Plain string operations on URLs and file paths, shared by every part that cuts a URL or
// builds a save path, so that two callers cutting the same URL always agree. No state, no
// exceptions; only GetUniqueFileName looks at the file system. Positions count from 1.

// Removes every leading and trailing character whose code is 32 or less.
QString TrimBlanks(const QString &AText);
QStringView TrimBlanks(QStringView AText);

// False when the text holds one of  " * / : < = > ? \ |
bool IsValidFileName(const QString &AText);
QString ReplaceInvalidFileNameChars(const QString &AText, QChar AReplacement);
// The same without the folder delimiter, so a path keeps its folders.
QString ReplaceInvalidPathChars(const QString &AText, QChar AReplacement);
// A character no file name shows as it is: a control character, a line or paragraph
// separator, or a format character (Unicode category Cf: bidirectional overrides and isolates,
// zero-width characters, the byte order mark), which shows nothing or reorders the text about
// it: "evil\u202Egnp.exe" shows as "evilexe.png".
bool IsHiddenChar(char32_t ACode);
// AText without its format characters, and with the other hidden characters and any half of a
// surrogate pair replaced by AReplacement.
QString ReplaceHiddenChars(const QString &AText, QChar AReplacement);

// The extension of the last segment with its dot; empty when a query hides it.
QString GetUrlFileExt(const QString &AUrl);
bool IsUrlDelimiter(const QString &AText, int APosition);
QString IncludeTrailingUrlDelimiter(const QString &AText);
QString ExcludeTrailingUrlDelimiter(const QString &AText);
// The link without its leading run of '.' and '/'; the last character always stays.
QString RemoveUrlDotPrefix(const QString &AUrl);
// The text after the last '/' or ':'.
QString GetUrlFileName(const QString &AUrl);
QString ExcludeLeadingPathDelimiter(const QString &AText);
bool IsAbsoluteFilePath(const QString &APath);
// APath made absolute against ABaseFolder; "~" and "~/..." are taken from the home folder, in
// either of them.
QString GetAbsoluteFilePath(const QString &APath, const QString &ABaseFolder);
QString CombineFilePath(const QString &AFolder, const QString &APath);
// The part after the host and its first '/', query included.
QString GetUrlPath(const QString &AUrl);
// URL delimiters become folder delimiters.
void UrlToFilePath(QString &AText);
// The host (with port); prefixed with "http://" when AAddScheme is set, whatever the scheme.
QString GetUrlHost(const QString &AUrl, bool AAddScheme);
bool IsIndexPageUrl(const QString &AUrl, const QString &AFolderUrl);
// The first of name, name + format(1) + ext, ... that names nothing on disk; empty after
// a million tries. AFormat holds "%d", as "(%d)".
QString GetUniqueFileName(const QString &AFileName, const QString &AFormat);
// The same, with ATaken deciding which names are not free.
QString GetUniqueFileName(const QString &AFileName, const QString &AFormat,
                          const std::function<bool(const QString &)> &ATaken);
bool IsTextContentType(const QString &AContentType);
// AUrl with the password of its user part, if any, as "***": for what is shown or logged.
QString UrlWithoutPassword(const QString &AUrl);
// The address has a scheme a download can fetch: http, https or ftp (not mailto, tel, data,
// javascript, ...).
bool HasFetchableScheme(const QString &AUrl);
bool IsResponseOK(const QString &AStatusText);
// A status line that says OK, or a 2xx code: HTTP/2 status lines carry no reason phrase.
bool IsHttpSuccess(const QString &AStatusLine, int ACode);
