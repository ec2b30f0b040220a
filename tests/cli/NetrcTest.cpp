/*
 * Tests that the command-line program takes a Basic log-in from a netrc file for both a page and
 * the image it links, served by a local server that demands it. LogInSite registers the two
 * guarded routes, and Url builds the page address, with optional user info. Each case gets a fresh
 * temporary home, writes ~/.netrc, a file named by $NETRC, or neither, and runs the program. It
 * then checks the exit code, whether the image was saved, and that a refused run reports 401.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CliRun.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"

namespace {

// "user:secret", as Basic authentication sends it.
const std::string kLogIn = "Basic dXNlcjpzZWNyZXQ=";

// A site behind a log-in: its page and the page's image answer 401 without it.
class LogInSite
{
public:
    LogInSite()
    {
        httplib::Server &server = FServer.Server();
        const auto guarded = [](const std::string &ABody, const char *AType) {
            // The body and type are captured by value, because the handler is kept by the server
            // after guarded returns.
            return [ABody, AType](const httplib::Request &ARequest, httplib::Response &AResponse) {
                // Only this exact header passes. A missing or different log-in gets 401 with a
                // challenge naming the realm.
                if (ARequest.get_header_value("Authorization") != kLogIn) {
                    AResponse.status = 401;
                    AResponse.set_header("WWW-Authenticate", "Basic realm=\"site\"");
                    return;
                }
                AResponse.set_content(ABody, AType);
            };
        };
        server.Get("/page", guarded("<img src='a.png'>", "text/html"));
        server.Get("/a.png", guarded("png a", "image/png"));
    }

    QString Url(const QString &AUserInfo = QString()) const
    {
        QString url = FServer.Url(QStringLiteral("/page"));
        if (!AUserInfo.isEmpty())
            url.insert(url.indexOf(u'/') + 2, AUserInfo + u'@');
        return url;
    }

private:
    TestHttpServer FServer;
};

}

TEST(Netrc, ALogInFromTheNetrcFileIsSentForPagesAndFiles)
{
    LogInSite site;
    const struct {
        const char *Netrc;    // ~/.netrc
        const char *NetrcEnv; // the file $NETRC names, when not null
        const char *UserInfo;
        bool Saved;
    } cases[] = {
        {nullptr, nullptr, "", false},
        {"machine 127.0.0.1 login user password secret\n", nullptr, "", true},
        {"machine other.test\n  login user\n  password secret\ndefault login user password secret\n", nullptr, "",
         true},
        {"machine other.test login user password secret\n", nullptr, "", false},
        // The URL's own user and password win.
        {"machine 127.0.0.1 login user password wrong\n", nullptr, "user:secret", true},
        {"machine 127.0.0.1 login user password secret\n", nullptr, "user:wrong", false},
        // $NETRC names the file read instead.
        {nullptr, "machine 127.0.0.1 login user password secret\n", "", true},
        {"machine 127.0.0.1 login user password secret\n", "machine other.test login user password secret\n", "",
         false},
    };
    for (const auto &c : cases) {
        const TempHome home;
        // The "user" folder is the one handed to RunCli below, so user/.netrc is the ~/.netrc of
        // the run.
        QDir().mkpath(home.Path() + QStringLiteral("user"));
        if (c.Netrc)
            home.WriteFile(QStringLiteral("user/.netrc"), c.Netrc);
        // Without a $NETRC file the variable is given an empty value.
        const QByteArray netrcEnv =
            c.NetrcEnv ? QFile::encodeName(home.WriteFile(QStringLiteral("elsewhere"), c.NetrcEnv)) : QByteArray();
        const ScopedEnvironment netrc("NETRC", netrcEnv);
        const QString out = home.Path() + QStringLiteral("out");
        const TCliRun run = RunCli({site.Url(QString::fromLatin1(c.UserInfo)), QStringLiteral("-o"), out,
                                    QStringLiteral("-r"), QStringLiteral("0")},
                                   QByteArray(), QString(), home.Path() + QStringLiteral("user"));
        const std::string label = std::string(c.Netrc ? c.Netrc : "no .netrc") + " / "
                                  + (c.NetrcEnv ? c.NetrcEnv : "no $NETRC") + " / " + c.UserInfo;
        EXPECT_EQ(run.ExitCode, c.Saved ? 0 : 1) << label << run.Err.constData();
        // The image comes from a second request, so a saved file shows the log-in was sent beyond
        // the first page too.
        EXPECT_EQ(QFileInfo(out + QStringLiteral("/a.png")).isFile(), c.Saved) << label;
        if (!c.Saved) {
            EXPECT_TRUE(run.Err.contains("401")) << label << run.Err.constData();
        }
    }
}
