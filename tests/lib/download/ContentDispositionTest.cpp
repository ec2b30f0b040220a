#include <gtest/gtest.h>

#include "download/ContentDisposition.h"

TEST(ContentDisposition, FileNameOfTheHeaderLine)
{
    struct Case {
        const char *Line; // as received: ISO-8859-1 bytes
        const char16_t *Expected;
    };
    const Case cases[] = {
        {"Content-Disposition: attachment; filename=\"report.pdf\"", u"report.pdf"},
        {"content-disposition: inline;filename=plain.txt", u"plain.txt"},
        {"Content-Disposition: attachment; filename=\"a \\\"q\\\"; b.txt\"", u"a \"q\"; b.txt"},
        {"Content-Disposition: attachment; filename*=UTF-8''caf%C3%A9.pdf", u"caf\u00e9.pdf"},
        {"Content-Disposition: attachment; filename=\"fallback.pdf\"; filename*=utf-8'en'%E2%82%AC%20rates.pdf",
         u"\u20ac rates.pdf"},
        {"Content-Disposition: attachment; filename*=iso-8859-1''%A3%20rates.pdf; filename=x.pdf", u"\u00a3 rates.pdf"},
        // An unknown charset or bytes that are not its text: the plain name.
        {"Content-Disposition: attachment; filename*=koi8-r''%C1.txt; filename=\"plain.txt\"", u"plain.txt"},
        {"Content-Disposition: attachment; filename*=UTF-8''%FF.txt; filename=\"plain.txt\"", u"plain.txt"},
        // A plain name sent in UTF-8, as many servers do, and one in ISO-8859-1.
        {"Content-Disposition: attachment; filename=\"caf\xC3\xA9.txt\"", u"caf\u00e9.txt"},
        {"Content-Disposition: attachment; filename=\"caf\xE9.txt\"", u"caf\u00e9.txt"},
        // The server's text as it is; making it safe is the save name's job.
        {"Content-Disposition: attachment; filename=\"../../x\"", u"../../x"},
        {"Content-Disposition: attachment; filename=\"a%20b.txt\"", u"a%20b.txt"},
        {"Content-Disposition: attachment", u""},
        {"Content-Disposition: attachment; name=\"field\"; size=3", u""},
        {"Content-Type: text/plain; filename=\"no.txt\"", u""},
    };
    for (const Case &c : cases) {
        const QStringList headers{QStringLiteral("Content-Length: 3"), QString::fromLatin1(c.Line)};
        EXPECT_EQ(ContentDispositionFileName(headers), QString::fromUtf16(c.Expected)) << c.Line;
    }
}
