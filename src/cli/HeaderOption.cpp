/*
 * Validates --header and --referer values before any request uses them, rejecting any control
 * character other than a tab and building the header line from the checked name and the trimmed
 * value.
 */
#include "HeaderOption.h"

#include <QUrl>

#include <algorithm>

namespace {

// The characters of a header name (a "token").
bool IsNameChar(QChar AChar)
{
    // Only ASCII below DEL counts, so letters outside ASCII are no token characters.
    return AChar.unicode() < 0x7f
           && (AChar.isLetterOrNumber() || QStringLiteral("!#$%&'*+-.^_`|~").contains(AChar));
}

bool HasControl(const QString &AText)
{
    return std::any_of(AText.cbegin(), AText.cend(), [](QChar AChar) {
        // A tab is allowed; every other C0 character and DEL is refused.
        return (AChar.unicode() < 0x20 && AChar != u'\t') || AChar.unicode() == 0x7f;
    });
}

}

bool ParseHeaderOption(const QString &AText, QByteArray &AHeader, QString &AError)
{
    // With no colon, indexOf gives -1, left(-1) gives the whole text, and colon <= 0 also rejects
    // a leading colon.
    const qsizetype colon = AText.indexOf(u':');
    const QString name = AText.left(colon);
    const QString value = AText.mid(colon + 1).trimmed();
    // The value is trimmed first, so "X-A:   " fails as empty.
    if (colon <= 0 || value.isEmpty() || !std::all_of(name.cbegin(), name.cend(), IsNameChar)) {
        AError = QStringLiteral("--header '%1' is not 'Name: value'").arg(AText);
        return false;
    }
    if (HasControl(value)) {
        AError = QStringLiteral("--header '%1' has a line break or another control character in its value").arg(name);
        return false;
    }
    // The names are compared without case, so "range" is refused as well.
    if (name.compare(u"Range", Qt::CaseInsensitive) == 0 || name.compare(u"If-Range", Qt::CaseInsensitive) == 0) {
        AError = QStringLiteral("--header cannot set %1: trovex-cli asks for the ranges it downloads").arg(name);
        return false;
    }
    // The name is ASCII by the check above; "X-A:  b " becomes "X-A: b".
    AHeader = name.toLatin1() + ": " + value.toUtf8();
    return true;
}

bool CheckRefererOption(const QString &AText, QString &AError)
{
    const QUrl url(AText, QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    // Besides the scheme, a host is required, so "http:foo" is refused.
    if (HasControl(AText) || !url.isValid() || !web || url.host().isEmpty()) {
        AError = QStringLiteral("--referer takes an http or https URL, not '%1'").arg(AText);
        return false;
    }
    return true;
}
