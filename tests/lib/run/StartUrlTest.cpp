#include <gtest/gtest.h>

#include "run/StartUrl.h"

TEST(StartUrl, MadeReadyOrRefused)
{
    const struct {
        const char *Typed;
        const char *Url;   // empty: refused
    } cases[] = {
        {"  http://127.0.0.1/a.html ", "http://127.0.0.1/a.html"},
        {"127.0.0.1/a.html", "http://127.0.0.1/a.html"},
        {"HTTPS://127.0.0.1/", "HTTPS://127.0.0.1/"},
        {"   ", ""},
        {"ftp://127.0.0.1/", ""},
        {"http://", ""},
        // As pasted from a file manager or typed: encoded as browsers send it.
        {"http://h/dir with space/\u00dcn\u00efcode page.html",
         "http://h/dir%20with%20space/%C3%9Cn%C3%AFcode%20page.html"},
        {"b\u00fccher.example:8080/\u00e4?q=\u00e4 '\"#f g", "http://xn--bcher-kva.example:8080/%C3%A4?q=%C3%A4%20%27%22#f%20g"},
        {"http://h/img\\a b.jpg?x\\y", "http://h/img/a%20b.jpg?x\\y"},
        {"http://h/50%25/100%.jpg\t\n", "http://h/50%25/100%.jpg"},
        {"http://u:p\u00e4ss@h/{x}<y>", "http://u:p%C3%A4ss@h/%7Bx%7D%3Cy%3E"},
        {"http://ex ample/", ""},
    };
    for (const auto &c : cases) {
        QString error;
        const QString url = NormalizeStartUrl(QString::fromUtf8(c.Typed), error);
        EXPECT_EQ(url, QString::fromUtf8(c.Url)) << c.Typed;
        // For each case the two outputs agree: an empty URL comes with an error message, and a
        // returned URL comes with none.
        EXPECT_EQ(error.isEmpty(), !url.isEmpty()) << c.Typed;
    }
}
