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
    };
    for (const auto &c : cases) {
        QString error;
        const QString url = NormalizeStartUrl(QString::fromUtf8(c.Typed), error);
        EXPECT_EQ(url, QString::fromUtf8(c.Url)) << c.Typed;
        EXPECT_EQ(error.isEmpty(), !url.isEmpty()) << c.Typed;
    }
}
