/*
 * Checks that two URLs share an identity key when they differ only in the case of the scheme and
 * host, while the user name, path, query, fragment and percent escapes stay case-sensitive. The
 * text key from UrlIdentityKey and TUrlKey must agree on every pair, also as QSet members.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "foundation/UrlIdentity.h"

TEST(UrlIdentity, SchemeAndHostIgnoreCaseTheRestIsExact)
{
    const struct {
        const char16_t *A;
        const char16_t *B;
        bool Same;
    } cases[] = {
        {u"HTTP://Example.COM/a.jpg", u"http://example.com/a.jpg", true},
        {u"http://h/A.jpg", u"http://h/a.jpg", false},
        {u"http://h/a.jpg?Q=1", u"http://h/a.jpg?q=1", false},
        {u"http://h/a.jpg#Top", u"http://h/a.jpg#top", false},
        {u"http://H:8080/x", u"http://h:8080/x", true},
        {u"ftp://User:PW@Host/f", u"ftp://User:PW@host/f", true},
        {u"ftp://User@host/f", u"ftp://user@host/f", false},
        {u"http://h/%2F", u"http://h/%2f", false},
        {u"WWW.Site.org/Pic.png", u"www.site.org/Pic.png", true},
        {u"http://h", u"http://H", true},
        {u"", u"", true},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf16(c.A);
        const QString b = QString::fromUtf16(c.B);
        EXPECT_EQ(UrlIdentityKey(a) == UrlIdentityKey(b), c.Same) << a.toStdString() << " / " << b.toStdString();
        // The key with its hash made once agrees, and equal keys find each other in a set.
        EXPECT_EQ(TUrlKey(a) == TUrlKey(b), c.Same) << a.toStdString() << " / " << b.toStdString();
        // A one-element QSet finds the other key only when hash and equality agree, so this checks
        // the hash as well as operator==.
        EXPECT_EQ(QSet<TUrlKey>{TUrlKey(a)}.contains(TUrlKey(b)), c.Same) << a.toStdString() << " / " << b.toStdString();
    }
    EXPECT_EQ(UrlIdentityKey(QStringLiteral("HTTPS://A.b/C?D#E")), QStringLiteral("https://a.b/C?D#E"));
}
