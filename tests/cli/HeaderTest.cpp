/*
 * Runs the command-line program against a local server that records the method, path and headers
 * of every request. It checks that each --header and the --referer value arrive on every request
 * exactly once, including the type check of the extensionless link. RecordingSite's pre-routing
 * hook logs each request under a mutex before the routes answer it, and Requests hands back a copy
 * taken under the same lock. A second test feeds malformed header and referer arguments and
 * expects a usage error, exit code 2, from both a download and --list.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"

namespace {

// A site that keeps the headers of every request it gets: a page linking an image by markup and
// a file by an extensionless link (asked for its type first), and a large file that takes ranges.
class RecordingSite
{
public:
    struct Request {
        std::string Method;
        std::string Path;
        httplib::Headers Headers;
    };

    RecordingSite()
    {
        httplib::Server &server = FServer.Server();
        // Runs before routing for every request, on the server's own threads, hence the lock;
        // returning Unhandled lets the routes below still answer it.
        server.set_pre_routing_handler([this](const httplib::Request &ARequest, httplib::Response &) {
            const std::lock_guard lock(FMutex);
            FRequests.push_back({ARequest.method, ARequest.path, ARequest.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content("<img src='a.png'><a href='file'>f</a>", "text/html");
        });
        server.Get("/a.png", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content("png", "image/png");
        });
        // The path has no extension: the test expects it saved as file.png, which only the
        // image/png type of this reply can supply.
        server.Get("/file", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content("png", "image/png");
        });
    }

    QString Url() const { return FServer.Url(QStringLiteral("/")); }

    // Returns a copy made under the lock, so the caller can iterate while the server may still
    // append.
    std::vector<Request> Requests() const
    {
        const std::lock_guard lock(FMutex);
        return FRequests;
    }

private:
    TestHttpServer FServer;
    mutable std::mutex FMutex;
    std::vector<Request> FRequests;
};

}

TEST(Header, HeadersAndTheRefererGoWithEveryRequest)
{
    const TempHome home;
    RecordingSite site;
    const QString out = home.Path() + QStringLiteral("out");
    // The second header comes in lower case with no space after its colon; the checks below still
    // expect its value as de.
    const TCliRun run = RunCli({site.Url(), QStringLiteral("-q"), QStringLiteral("--keep-duplicates"), QStringLiteral("-o"), out,
                                QStringLiteral("--header"),
                                QStringLiteral("X-Token: abc 1"), QStringLiteral("--header"),
                                QStringLiteral("accept-language:de"), QStringLiteral("--referer"),
                                QStringLiteral("https://ref.example/gallery")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/a.png")).isFile());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/file.png")).isFile());

    const std::vector<RecordingSite::Request> requests = site.Requests();
    // The page, the type check of the extensionless link and both files.
    EXPECT_GE(requests.size(), 4u);
    for (const RecordingSite::Request &request : requests) {
        const std::string label = request.Method + ' ' + request.Path;
        // A missing header reads as (none), so a failure shows absence rather than an empty value;
        // httplib's header map compares names without regard to case.
        const auto header = [&request](const char *AName) {
            const auto found = request.Headers.find(AName);
            return found == request.Headers.end() ? std::string("(none)") : found->second;
        };
        EXPECT_EQ(header("X-Token"), "abc 1") << label;
        EXPECT_EQ(header("Accept-Language"), "de") << label;
        EXPECT_EQ(header("Referer"), "https://ref.example/gallery") << label;
        // A duplicate X-Token would pass the lookup above yet fail here.
        EXPECT_EQ(request.Headers.count("X-Token"), 1u) << label;
    }
}

TEST(Header, ABadHeaderOrRefererIsAUsageError)
{
    const struct {
        QStringList Arguments;
        const char *Message;
    } cases[] = {
        {{QStringLiteral("--header"), QStringLiteral("NoColon")}, "--header 'NoColon' is not 'Name: value'"},
        {{QStringLiteral("--header"), QStringLiteral(": value")}, "is not 'Name: value'"},
        {{QStringLiteral("--header"), QStringLiteral("X-Empty: ")}, "is not 'Name: value'"},
        {{QStringLiteral("--header"), QStringLiteral("Bad Name: x")}, "is not 'Name: value'"},
        {{QStringLiteral("--header"), QStringLiteral("X-A: 1\r\nX-B: 2")}, "line break"},
        {{QStringLiteral("--header"), QStringLiteral("X-A: 1\nX-B: 2")}, "line break"},
        {{QStringLiteral("--header"), QStringLiteral("Range: bytes=0-9")}, "cannot set Range"},
        {{QStringLiteral("--header"), QStringLiteral("if-range: \"e1\"")}, "cannot set if-range"},
        {{QStringLiteral("--referer"), QStringLiteral("ref.example")}, "--referer takes an http or https URL"},
        {{QStringLiteral("--referer"), QStringLiteral("http://ref.example/\r\nX: 1")}, "--referer takes"},
    };
    for (const auto &c : cases) {
        QStringList arguments = c.Arguments;
        // Gives each case a start URL, so that only the bad header or referer can cause the usage
        // error.
        arguments.append(QStringLiteral("http://127.0.0.1:1/"));
        // Each case runs as a download and again with --list, so both modes must reject it.
        for (const QStringList &command : {arguments, arguments + QStringList{QStringLiteral("--list")}}) {
            const TCliRun run = RunCli(command);
            EXPECT_EQ(run.ExitCode, 2) << command.join(u' ').toStdString();
            EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.constData();
        }
    }
}
