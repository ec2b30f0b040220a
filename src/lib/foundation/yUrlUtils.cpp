/*
 * Gives text helpers for URLs and file paths: trimming, taking links apart and joining them,
 * turning them into local paths, cleaning file names and finding a free one, and judging schemes,
 * content types and status lines. None parses a URL fully; each scans for a few delimiters.
 * Several keep an ASCII fast path and fall back to Qt's Unicode handling. The functions share no
 * state. PathDelim decides both the path separator and which character the path cleaner leaves
 * alone.
 */
#include "foundation/yUrlUtils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "foundation/AsciiText.h"
#include "platform/PathDelim.h"

namespace {

// Every character listed makes a name invalid, "=" included; all others pass, control characters
// too.
bool IsForbiddenFileNameChar(QChar AChar)
{
    switch (AChar.unicode()) {
    case u'"': case u'*': case u'/': case u':': case u'<':
    case u'=': case u'>': case u'?': case u'\\': case u'|':
        return true;
    default:
        return false;
    }
}

// Same set minus the path delimiter, so a whole path keeps its separators. With "/" as delimiter
// and "_" as replacement, "a/b:c" becomes "a/b_c".
bool IsForbiddenPathChar(QChar AChar)
{
    return AChar != PathDelim && IsForbiddenFileNameChar(AChar);
}

template <typename Predicate>
QString ReplaceChars(QString AText, QChar AReplacement, Predicate AIsForbidden)
{
    // AText is a by-value parameter, so the edits go to this function's own string, not the
    // caller's.
    for (QChar &c : AText) {
        if (AIsForbidden(c))
            c = AReplacement;
    }
    return AText;
}

// The 0-based position of the rightmost character of ASet, or -1.
qsizetype LastDelimiter(QStringView ASet, const QString &AText)
{
    // Asked for every link of a page: the few delimiters are compared here, not looked up.
    for (qsizetype i = AText.size() - 1; i >= 0; --i) {
        const QChar c = AText[i];
        if (std::find(ASet.begin(), ASet.end(), c) != ASet.end())
            return i;
    }
    return -1;
}

// AText.startsWith(APrefix, Qt::CaseInsensitive), asked for every link: ASCII text is compared
// here, and Qt folds the case only where other characters differ.
bool StartsWithFolded(QStringView AText, QStringView APrefix)
{
    if (AText.size() < APrefix.size())
        return false;
    for (qsizetype i = 0; i < APrefix.size(); ++i) {
        const char16_t text = AText[i].unicode();
        const char16_t prefix = APrefix[i].unicode();
        if (text == prefix)
            continue;
        if ((text | prefix) >= 0x80)
            return AText.startsWith(APrefix, Qt::CaseInsensitive);
        if (LowerAscii(text) != LowerAscii(prefix))
            return false;
    }
    return true;
}

// "~" is the user's home, as in a shell; a folder named "~" is never what was meant. Any other
// path is returned as it was given.
QString ExpandHomeFolder(const QString &APath)
{
    const QString path = TrimBlanks(APath);
    // Only "~" and "~/..." expand, judged after trimming: "  ~/a " becomes the home path plus
    // "/a". "~user" and "a/~" come back exactly as given, blanks included.
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return APath;
}

}

// Every unit up to 32 counts as blank, control characters included, unlike Qt's Unicode
// whitespace. The result is a view into AText and must not outlive it.
QStringView TrimBlanks(QStringView AText)
{
    qsizetype begin = 0;
    qsizetype end = AText.size();
    while (begin < end && AText[begin].unicode() <= 32)
        ++begin;
    while (end > begin && AText[end - 1].unicode() <= 32)
        --end;
    return AText.sliced(begin, end - begin);
}

QString TrimBlanks(const QString &AText)
{
    // When nothing was trimmed, AText itself is returned.
    const QStringView trimmed = TrimBlanks(QStringView(AText));
    return trimmed.size() == AText.size() ? AText : trimmed.toString();
}

bool IsValidFileName(const QString &AText)
{
    return std::none_of(AText.begin(), AText.end(), IsForbiddenFileNameChar);
}

QString ReplaceInvalidFileNameChars(const QString &AText, QChar AReplacement)
{
    return ReplaceChars(AText, AReplacement, IsForbiddenFileNameChar);
}

QString ReplaceInvalidPathChars(const QString &AText, QChar AReplacement)
{
    return ReplaceChars(AText, AReplacement, IsForbiddenPathChar);
}

// Control characters, format marks such as zero-width joiners, and line and paragraph separators
// count as hidden.
bool IsHiddenChar(char32_t ACode)
{
    switch (QChar::category(ACode)) {
    case QChar::Other_Control: case QChar::Other_Format:
    case QChar::Separator_Line: case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString ReplaceHiddenChars(const QString &AText, QChar AReplacement)
{
    // Nearly every name is printable ASCII, and is not copied.
    if (std::all_of(AText.begin(), AText.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        return AText;
    QString text;
    text.reserve(AText.size());
    // A valid surrogate pair is read as one code point. Visible characters are kept whole. Hidden
    // ones and lone surrogates become AReplacement, except format marks, which are dropped: "a\tb"
    // gives "a_b", and "a" + U+200D + "b" gives "ab".
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        const bool pair = c.isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, AText[i + 1]) : c.unicode();
        const qsizetype length = pair ? 2 : 1;
        if (!IsHiddenChar(code) && (pair || !c.isSurrogate()))
            text += QStringView(AText).sliced(i, length);
        else if (QChar::category(code) != QChar::Other_Format)
            text += AReplacement;
        // This skips the second unit of a pair.
        i += length - 1;
    }
    return text;
}

QString GetUrlFileExt(const QString &AUrl)
{
    // A query or fragment hides the extension, also when it holds a dot of its own ("?v=1.2"):
    // that dot would name a type the link is not.
    if (AUrl.contains(u'?') || AUrl.contains(u'#'))
        return {};
    const qsizetype pos = LastDelimiter(u"./:", AUrl);
    if (pos < 0 || AUrl[pos] != u'.')
        return {};
    const QString ext = AUrl.mid(pos);
    // An extension holding a forbidden name character, such as "=" or "*", counts as none.
    return IsValidFileName(ext) ? ext : QString();
}

// APosition is 1-based. A position of 0 or past the end gives false.
bool IsUrlDelimiter(const QString &AText, int APosition)
{
    return APosition >= 1 && APosition <= AText.size() && AText[APosition - 1] == u'/';
}

QString IncludeTrailingUrlDelimiter(const QString &AText)
{
    return AText.endsWith(u'/') ? AText : AText + u'/';
}

QString ExcludeTrailingUrlDelimiter(const QString &AText)
{
    return AText.endsWith(u'/') ? AText.chopped(1) : AText;
}

QString RemoveUrlDotPrefix(const QString &AUrl)
{
    qsizetype i = 0;
    // The loop stops one short of the end, so one character always remains: "../" gives "/", and
    // "../a" gives "a".
    while (i < AUrl.size() - 1 && (AUrl[i] == u'.' || AUrl[i] == u'/'))
        ++i;
    return i > 0 ? AUrl.mid(i) : AUrl;
}

QString GetUrlFileName(const QString &AUrl)
{
    return AUrl.mid(LastDelimiter(u"/:", AUrl) + 1);
}

QString ExcludeLeadingPathDelimiter(const QString &AText)
{
    return AText.startsWith(PathDelim) ? AText.mid(1) : AText;
}

bool IsAbsoluteFilePath(const QString &APath)
{
    return TrimBlanks(APath).startsWith(PathDelim);
}

QString GetAbsoluteFilePath(const QString &APath, const QString &ABaseFolder)
{
    // The base is a path setting as well (the default save folder): its "~" counts too.
    const QString base = ExpandHomeFolder(ABaseFolder);
    const QString path = ExpandHomeFolder(TrimBlanks(APath));
    // An empty or blank path gives the expanded base.
    if (path.isEmpty())
        return base;
    // A path that begins with the delimiter is taken whole; any other is joined under the base.
    if (IsAbsoluteFilePath(path))
        return path;
    return CombineFilePath(base, APath);
}

// Both sides turn "/" into PathDelim, and one delimiter joins them. With "/" as delimiter,
// ("/save", "site/a.jpg") gives "/save/site/a.jpg"; an empty folder gives "/site/a.jpg".
QString CombineFilePath(const QString &AFolder, const QString &APath)
{
    QString folder = AFolder;
    QString path = APath;
    UrlToFilePath(folder);
    UrlToFilePath(path);
    path = ExcludeLeadingPathDelimiter(path);
    if (!folder.endsWith(PathDelim))
        folder += PathDelim;
    return folder + path;
}

QString GetUrlPath(const QString &AUrl)
{
    const qsizetype scheme = AUrl.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return AUrl;
    const QString rest = AUrl.mid(scheme + 3);
    const qsizetype slash = rest.indexOf(u'/');
    return slash < 0 ? QString() : rest.mid(slash + 1);
}

void UrlToFilePath(QString &AText)
{
    AText.replace(u'/', PathDelim);
}

QString GetUrlHost(const QString &AUrl, bool AAddScheme)
{
    QString host = TrimBlanks(AUrl);
    const qsizetype scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    const qsizetype slash = host.indexOf(u'/');
    if (slash >= 0)
        host.truncate(slash);
    return AAddScheme ? QStringLiteral("http://") + host : host;
}

bool IsIndexPageUrl(const QString &AUrl, const QString &AFolderUrl)
{
    // In place: the folder with a trailing "/" and "index.", without regard to case.
    QStringView folder = AFolderUrl;
    // Only the folder's leading blanks are skipped. The URL is trimmed on both ends.
    while (!folder.isEmpty() && folder.front().unicode() <= 32)
        folder = folder.sliced(1);
    const QStringView url = TrimBlanks(QStringView(AUrl));
    if (!StartsWithFolded(url, folder))
        return false;
    QStringView rest = url.sliced(folder.size());
    if (!folder.endsWith(u'/')) {
        if (!rest.startsWith(u'/'))
            return false;
        rest = rest.sliced(1);
    }
    return StartsWithFolded(rest, u"index.");
}

QString GetUniqueFileName(const QString &AFileName, const QString &AFormat)
{
    // A folder or a dangling link of the name blocks writing a file there just as well.
    return GetUniqueFileName(AFileName, AFormat, [](const QString &APath) {
        const QFileInfo info(APath);
        return info.isSymLink() || info.exists();
    });
}

QString GetUniqueFileName(const QString &AFileName, const QString &AFormat,
                          const std::function<bool(const QString &)> &ATaken)
{
    // The extension starts at the last dot only when that dot lies in the name after the last
    // delimiter. For "a.b/c" the suffix therefore goes at the end: "a.b/c(1)".
    const qsizetype nameStart = AFileName.lastIndexOf(PathDelim) + 1;
    qsizetype dot = AFileName.lastIndexOf(u'.');
    if (dot < nameStart)
        dot = AFileName.size();
    const QString base = AFileName.left(dot);
    const QString ext = AFileName.mid(dot);
    QString candidate = AFileName;
    // The given name is tried first. After that, AFormat's "%d" becomes the counter: "a.jpg" with
    // "(%d)" tries "a(1).jpg", then "a(2).jpg". Once more than a million numbered names are taken,
    // the result is empty.
    for (int counter = 1; ATaken(candidate); ++counter) {
        if (counter > 1000000)
            return {};
        candidate = base + QString(AFormat).replace(QStringLiteral("%d"), QString::number(counter)) + ext;
    }
    return candidate;
}

QString UrlWithoutPassword(const QString &AUrl)
{
    const qsizetype authority = AUrl.indexOf(QStringLiteral("://"));
    if (authority < 0)
        return AUrl;
    const qsizetype start = authority + 3;
    qsizetype end = start;
    while (end < AUrl.size() && AUrl[end] != u'/' && AUrl[end] != u'?' && AUrl[end] != u'#')
        ++end;
    const qsizetype at = AUrl.lastIndexOf(u'@', end - 1);
    const qsizetype colon = at < start ? -1 : AUrl.indexOf(u':', start);
    if (colon < 0 || colon > at)
        return AUrl;
    return AUrl.left(colon + 1) + QStringLiteral("***") + AUrl.mid(at);
}

bool HasFetchableScheme(const QString &AUrl)
{
    const QString url = AUrl.trimmed();
    const qsizetype colon = url.indexOf(u':');
    if (colon < 0)
        return false;
    const QStringView scheme = QStringView(url).left(colon);
    const auto is = [scheme](QStringView AName) {
        return scheme.size() == AName.size() && StartsWithFolded(scheme, AName);
    };
    return is(u"http") || is(u"https") || is(u"ftp");
}

bool IsTextContentType(const QString &AContentType)
{
    const QString type = TrimBlanks(AContentType);
    // A missing content type counts as text, as does any that starts with "text" in any case:
    // "text/html", "TEXT/plain".
    return type.isEmpty() || StartsWithFolded(type, u"text");
}

bool IsResponseOK(const QString &AStatusText)
{
    // Any status text holding "ok" in any case passes, whatever code it carries.
    return AStatusText.toUpper().contains(QStringLiteral("OK"));
}

bool IsHttpSuccess(const QString &AStatusLine, int ACode)
{
    // Either test is enough: "HTTP/1.1 204 No Content" with code 204 passes on its code.
    return IsResponseOK(AStatusLine) || (ACode >= 200 && ACode < 300);
}
