/*
 * Checks that trovex-cli carries cookies through a run. CookieSite starts a local HTTP server that
 * hands out cookies on redirects and refuses pages and images sent without them. Each case runs
 * the CLI on one start path and checks its exit code and its saved files. A Netscape-format cookie
 * file is fed in with --cookies for the log-in case. A last run checks that a cookie file that
 * cannot be read ends the run with exit code 2 and a message naming the file.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"

namespace {

// Substring search over the whole Cookie header, so the pair is found wherever it sits among the
// others; with no Cookie header, httplib's default value is an empty string, which gives false.
bool HasCookie(const httplib::Request &ARequest, const std::string &ACookie)
{
    return ARequest.get_header_value("Cookie").find(ACookie) != std::string::npos;
}

void Page(httplib::Response &AResponse, const std::string &AHtml)
{
    AResponse.set_content(AHtml, "text/html");
}

// A site that lets nobody in without a cookie. /self sets its cookie and redirects to itself;
// /start sets its cookie and sends on to /page, which sends back to /start while the cookie is
// missing; /private needs the two cookies of a log-in. Each page's image needs its page's cookie.
class CookieSite
{
public:
    CookieSite()
    {
        httplib::Server &server = FServer.Server();
        // /self only shows its page once the cookie set by its own redirect reply comes back on
        // the very next request, so the run gets past it only if that cookie is kept across the
        // redirect.
        server.Get("/self", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
            if (HasCookie(ARequest, "self=1"))
                return Page(AResponse, "<img src='a.png'>");
            AResponse.set_header("Set-Cookie", "self=1; Path=/");
            AResponse.set_redirect("/self");
        });
        // /start sets via=1 whatever it is sent and sends on to /page; starting at /page with no
        // cookies goes /page, /start, /page, and succeeds only if the cookie set in the middle is
        // kept.
        server.Get("/start", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_header("Set-Cookie", "via=1; Path=/");
            AResponse.set_redirect("/page");
        });
        server.Get("/page", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
            if (HasCookie(ARequest, "via=1"))
                return Page(AResponse, "<img src='b.png'>");
            AResponse.set_redirect("/start");
        });
        // Both cookies come only from the cookie file; without them the answer is 403, which the
        // last case expects to end with exit code 1 and no files.
        server.Get("/private", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
            if (HasCookie(ARequest, "login=secret") && HasCookie(ARequest, "token=t1"))
                return Page(AResponse, "<img src='c.png'>");
            AResponse.status = 403;
        });
        // The capture is the single word character before ".png"; needs.at would throw for any
        // letter but a, b or c, and the pages link only those three images.
        server.Get(R"(/(\w)\.png)", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
            static const std::map<std::string, std::string> needs{
                {"a", "self=1"}, {"b", "via=1"}, {"c", "login=secret"}};
            // c.png asks only for login=secret, so the token from the file's #HttpOnly_ line is
            // checked by /private and not by the image.
            if (!HasCookie(ARequest, needs.at(ARequest.matches[1])))
                AResponse.status = 403;
            else
                AResponse.set_content("png " + std::string(ARequest.matches[1]), "image/png");
        });
    }

    QString Url(const char *APath) const { return FServer.Url(QLatin1StringView(APath)); }

private:
    TestHttpServer FServer;
};

}

TEST(Cookies, ARunKeepsWhatTheSiteSetsAndStartsWithACookieFile)
{
    TempHome home;
    CookieSite site;
    // As curl and browser add-ons write it; the log-in's token is kept from page scripts.
    const QString cookieFile = home.WriteFile(QStringLiteral("cookies.txt"),
                                              "# Netscape HTTP Cookie File\r\n\r\n"
                                              "127.0.0.1\tFALSE\t/\tFALSE\t0\tlogin\tsecret\r\n"
                                              "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\ttoken\tt1\r\n");
    struct Case {
        const char *Start;
        QStringList Options;
        QStringList Files;
        int ExitCode;
    };
    const Case cases[] = {
        {"/self", {}, {QStringLiteral("a.png")}, 0},
        {"/page", {}, {QStringLiteral("b.png")}, 0},
        {"/private", {QStringLiteral("--cookies"), cookieFile}, {QStringLiteral("c.png")}, 0},
        {"/private", {}, {}, 1},
    };
    for (const Case &c : cases) {
        // home.Path() ends with a slash, so "/private" with exit code 1 gives <home>private1; each
        // case writes to its own folder, and the two /private cases never share one.
        const QString out = home.Path() + QLatin1StringView(c.Start).mid(1) + QString::number(c.ExitCode);
        const TCliRun run = RunCli(QStringList{site.Url(c.Start), QStringLiteral("-q"), QStringLiteral("-o"), out}
                                   + c.Options);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Start << ": " << run.Err.toStdString();
        // QDir lists nothing for a folder that was never made, which is what the failing case's
        // empty Files expects.
        EXPECT_EQ(QDir(out).entryList(QDir::Files), c.Files) << c.Start;
    }

    // --list with a cookie file that does not exist: exit code 2, and standard error begins with
    // the path; the reason after the colon is left unchecked.
    const TCliRun run = RunCli({QStringLiteral("--list"), QStringLiteral("--cookies"),
                                home.Path() + QStringLiteral("missing.txt"), site.Url("/private")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.startsWith("trovex-cli: cannot read the cookie file " + home.Path().toUtf8() + "missing.txt: "))
        << run.Err.toStdString();
}
