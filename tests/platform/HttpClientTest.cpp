/*
 * Tests HttpClient against TestHttpServer, whose routes SetUp installs on an httplib server. They
 * serve a plain page, a body compressed unasked, a 404 and chains of redirects. Others give busy
 * answers with Retry-After, a redirect off HTTP, and a reply that stalls. The handlers for /page
 * and /squeezed record the request headers under a mutex, so a test can check what the client
 * sent. The last test feeds HttpResponse single header lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QUrl>

#include "platform/HttpClient.h"
#include "platform/NetError.h"
#include "support/TestHttpServer.h"

using namespace Qt::StringLiterals;

namespace {

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &server = Http.Server();
        // The charset in the content type is what the Charset check reads back.
        server.Get("/page", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
            Remember(ARequest);
            AResponse.set_header("Server", "scripted");
            AResponse.set_content("<html>hello</html>", "text/html; charset=ISO-8859-1");
        });
        // Compressed whether asked or not, as some servers do.
        server.Get("/squeezed", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
            Remember(ARequest);
            // qCompress puts a 4-byte length before the zlib stream; dropping it leaves the stream
            // a deflate encoding carries.
            const QByteArray packed = qCompress(QByteArray("<html><img src=a.png></html>")).mid(4);
            AResponse.set_header("Content-Encoding", "deflate");
            AResponse.set_content(packed.toStdString(), "text/html");
        });
        server.Get("/missing", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.status = 404;
            AResponse.set_content("not here", "text/plain");
        });
        server.Get(R"(/hop/(\d+))", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
            // /hop/N redirects to /hop/N-1, and /hop/0 redirects to /page, so /hop/2 takes three
            // redirects.
            const int n = std::stoi(ARequest.matches[1]);
            AResponse.set_redirect(n == 0 ? "/page" : "/hop/" + std::to_string(n - 1));
            AResponse.set_content("redirect body", "text/plain");
        });
        // /busy/STATUS?after=VALUE answers STATUS with that Retry-After.
        server.Get(R"(/busy/(\d+))", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
            // The status comes from the path, and Retry-After is copied from the after parameter
            // only when that is given.
            AResponse.status = std::stoi(ARequest.matches[1]);
            if (ARequest.has_param("after"))
                AResponse.set_header("Retry-After", ARequest.get_param_value("after"));
        });
        server.Get("/to-ftp", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_redirect("file:///etc/passwd");
        });
        server.Get("/stall", [](const httplib::Request &, httplib::Response &AResponse) {
            // Sends "first" at once, then pauses 3 s before ending, far longer than the 500 ms
            // read time-out of the stall test.
            AResponse.set_chunked_content_provider("text/plain", [](size_t AOffset, httplib::DataSink &ASink) {
                if (AOffset == 0) {
                    ASink.write("first", 5);
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3000));
                ASink.done();
                return true;
            });
        });
    }

    // Handlers run on the server's threads; the test reads what they saw once the answer is in.
    void Remember(const httplib::Request &ARequest)
    {
        std::lock_guard lock(FLock);
        // Copies the whole header map, so the last request replaces what the one before left.
        FLastHeaders = ARequest.headers;
    }
    // A header of the last request to /page or /squeezed; empty when it had none.
    std::string Last(const std::string &AName) const
    {
        std::lock_guard lock(FLock);
        const auto it = FLastHeaders.find(AName);
        return it == FLastHeaders.end() ? std::string() : it->second;
    }

    mutable std::mutex FLock;
    httplib::Headers FLastHeaders;
    // Last, so destroyed first: its threads are joined before the records they fill go.
    TestHttpServer Http;
};

}

TEST_F(HttpClientTest, GetReportsTheResponseAndSendsRequestHeaders)
{
    HttpClient client;
    client.SetUserAgent(QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)"));
    client.SetReferer(Http.Url(QStringLiteral("/")));
    // Bytes 2 to 5 inclusive are four bytes, "tml>" of the 18-byte page. The reply is therefore
    // 206 with Content-Range bytes 2-5/18.
    client.SetRange(2, 5);
    const QByteArray body = client.Get(Http.Url(QStringLiteral("/page")));
    const HttpResponse &response = client.Response();
    EXPECT_EQ(response.Code, 206);
    EXPECT_EQ(body, QByteArray("tml>"));
    EXPECT_EQ(response.Version, QStringLiteral("HTTP/1.1"));
    EXPECT_EQ(response.StatusLine, QStringLiteral("HTTP/1.1 206 Partial Content"));
    // MediaType is the content type without its parameter, and Charset is that parameter's value.
    EXPECT_EQ(response.MediaType(), QStringLiteral("text/html"));
    EXPECT_EQ(response.Charset(), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(response.Server, QStringLiteral("scripted"));
    EXPECT_EQ(response.ContentRange, QStringLiteral("bytes 2-5/18"));
    EXPECT_EQ(Last("User-Agent"), "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)");
    EXPECT_EQ(Last("Range"), "bytes=2-5");

    // -1, -1 clears the range. The HEAD then sends no Range header and gets the full length, 18.
    client.SetRange(-1, -1);
    client.Head(Http.Url(QStringLiteral("/page")));
    EXPECT_EQ(client.Response().Code, 200);
    EXPECT_EQ(client.Response().ContentLength, 18);
    EXPECT_EQ(Last("Range"), "");
}

TEST_F(HttpClientTest, CompressedBodiesAreDecodedOnlyWhenAskedFor)
{
    HttpClient client;
    // Asking for compression sends Accept-Encoding "gzip, deflate" and decodes the reply.
    client.SetAcceptCompressed(true);
    EXPECT_EQ(client.Get(Http.Url(QStringLiteral("/squeezed"))), QByteArray("<html><img src=a.png></html>"));
    EXPECT_EQ(Last("Accept-Encoding"), "gzip, deflate");
    // A file is kept as the server sent it.
    client.SetAcceptCompressed(false);
    // Not asking sends no Accept-Encoding, and the deflate bytes come back as they were sent.
    EXPECT_EQ(client.Get(Http.Url(QStringLiteral("/squeezed"))),
              qCompress(QByteArray("<html><img src=a.png></html>")).mid(4));
    EXPECT_EQ(Last("Accept-Encoding"), "");
}

TEST_F(HttpClientTest, FailedStatusKeepsItsCodeAndNoBody)
{
    HttpClient client;
    QByteArray received;
    try {
        // The sink must not see the body of the error page.
        client.Get(Http.Url(QStringLiteral("/missing")), [&](const char *AData, qsizetype ASize) {
            received.append(AData, ASize);
            return true;
        });
        FAIL() << "no error";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::HttpStatus);
        EXPECT_EQ(AError.StatusCode(), 404);
        // The message is the status line itself.
        EXPECT_EQ(AError.Message(), QStringLiteral("HTTP/1.1 404 Not Found"));
    }
    EXPECT_TRUE(received.isEmpty());
}

// Only a busy server's wait is kept: seconds, or a date turned into seconds from now.
TEST_F(HttpClientTest, BusyAnswersKeepTheirRetryAfter)
{
    // The form servers send: "Sun, 06 Nov 1994 08:49:37 GMT".
    const QString inAMinute = QDateTime::currentDateTimeUtc().addSecs(60).toString(u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    // Retry-After is kept only for 503 and 429; a missing or unreadable value, or any other
    // status, gives -1. A date a minute ahead allows 50 to 60 seconds, leaving room for a slow run
    // and for the seconds cut off in formatting.
    const struct
    {
        QString Path;
        int Min;
        int Max;
    } cases[] = {
        {u"/busy/503?after=5"_s, 5, 5},
        {u"/busy/429?after=12"_s, 12, 12},
        {u"/busy/503"_s, -1, -1},
        {u"/busy/503?after=soon"_s, -1, -1},
        {u"/busy/500?after=5"_s, -1, -1},
        {u"/busy/429?after="_s + QString::fromLatin1(QUrl::toPercentEncoding(inAMinute)), 50, 60},
    };
    for (const auto &c : cases) {
        HttpClient client;
        try {
            client.Get(Http.Url(c.Path));
            ADD_FAILURE() << "no error " << c.Path.toStdString();
        } catch (const NetError &AError) {
            EXPECT_EQ(AError.ErrorKind(), NetError::HttpStatus) << c.Path.toStdString();
            EXPECT_GE(AError.RetryAfter(), c.Min) << c.Path.toStdString();
            EXPECT_LE(AError.RetryAfter(), c.Max) << c.Path.toStdString();
        }
    }
}

TEST_F(HttpClientTest, RedirectsAreAnnouncedFollowedAndBounded)
{
    HttpClient client;
    QStringList hops;
    // OnRedirect sees each absolute target before it is followed, and returning true goes on.
    client.OnRedirect = [&](const QString &ATarget) {
        hops.append(ATarget);
        return true;
    };
    EXPECT_EQ(client.Get(Http.Url(QStringLiteral("/hop/2"))), QByteArray("<html>hello</html>"));
    EXPECT_EQ(hops, (QStringList{Http.Url(QStringLiteral("/hop/1")), Http.Url(QStringLiteral("/hop/0")),
                                 Http.Url(QStringLiteral("/page"))}));
    // Response().Url is the final address after the redirects.
    EXPECT_EQ(client.Response().Url, Http.Url(QStringLiteral("/page")));

    // Refusing a redirect ends the Get without error. The 302 is the response, and its body is not
    // returned.
    client.OnRedirect = [](const QString &) { return false; };
    EXPECT_EQ(client.Get(Http.Url(QStringLiteral("/hop/1"))), QByteArray());
    EXPECT_EQ(client.Response().Code, 302);

    // Without a callback, redirects are followed on their own, but 25 hops are more than the
    // client follows, which gives Rejected.
    client.OnRedirect = nullptr;
    try {
        client.Get(Http.Url(QStringLiteral("/hop/25")));
        ADD_FAILURE() << "no error";
    } catch (const NetError &AError) {
        // Asking again would go round the same way.
        EXPECT_EQ(AError.ErrorKind(), NetError::Rejected);
    }
    // Neither a redirect to another scheme nor such a URL given directly is fetched.
    EXPECT_THROW(client.Get(Http.Url(QStringLiteral("/to-ftp"))), NetError);
    EXPECT_THROW(client.Get(QStringLiteral("file:///etc/passwd")), NetError);
}

TEST_F(HttpClientTest, StallsTimeOutAndTransfersCanBeAborted)
{
    HttpClient client;
    // 500 ms is well below the 3 s pause of /stall, so the read times out.
    client.SetReadTimeOut(500);
    try {
        client.Get(Http.Url(QStringLiteral("/stall")));
        FAIL() << "no time-out";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::TimedOut);
    }

    HttpClient aborting;
    // OnWork returning false stops the transfer with Aborted, unlike a sink that returns false.
    aborting.OnWork = [](qint64, qint64) { return false; };
    try {
        aborting.Get(Http.Url(QStringLiteral("/page")));
        FAIL() << "not aborted";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::Aborted);
    }

    HttpClient refused;
    try {
        // Nothing listens on loopback port 1, which counts as Unreachable, with a message.
        refused.Get(QStringLiteral("http://127.0.0.1:1/"));
        FAIL() << "no error";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::Unreachable);
        EXPECT_FALSE(AError.Message().isEmpty());
    }
}

TEST_F(HttpClientTest, SinkCanEndTheTransferQuietly)
{
    HttpClient client;
    QString seenType;
    QByteArray received;
    client.Get(Http.Url(QStringLiteral("/page")), [&](const char *AData, qsizetype ASize) {
        // CurrentResponse is filled while the body arrives, so the sink can read the media type
        // before Get returns.
        seenType = client.CurrentResponse().MediaType();
        received.append(AData, qMin<qsizetype>(ASize, 3));
        // Returning false after the first piece ends the transfer without error, and the status
        // 200 is kept.
        return false;
    });
    EXPECT_EQ(seenType, QStringLiteral("text/html"));
    EXPECT_EQ(received, QByteArray("<ht"));
    EXPECT_EQ(client.Response().Code, 200);
}

// Lines as libcurl hands them over: a status line starts a new response, header names count
// without regard to case, values lose their edge blanks.
TEST(HttpResponseTest, ReadsStatusAndHeaderLines)
{
    const struct
    {
        const char *Line;
        const char *Version;
        int Code;
    } statuses[] = {
        {"HTTP/1.1 200 OK\r\n", "HTTP/1.1", 200},
        {"http/1.0 301 Moved Permanently", "http/1.0", 301},
        {"HTTP/2 404\r\n", "HTTP/2", 404},
        {"HTTP/1.1", "HTTP/1.1", 0},
        {"HTTP/1.1  200 OK", "HTTP/1.1", 0},
    };
    // A status line returns true and resets the response, clearing the ContentType set before.
    // Code stays 0 with no code, or with two spaces before it.
    for (const auto &c : statuses) {
        HttpResponse response;
        response.ContentType = QStringLiteral("left over");
        EXPECT_TRUE(response.ReadHeaderLine(QString::fromLatin1(c.Line))) << c.Line;
        EXPECT_EQ(response.Version, QLatin1String(c.Version)) << c.Line;
        EXPECT_EQ(response.Code, c.Code) << c.Line;
        EXPECT_TRUE(response.ContentType.isEmpty()) << c.Line;
    }

    HttpResponse response;
    // Header lines return false, including the line without a colon.
    for (const char *line : {"content-TYPE:  text/html; charset=utf-8 \r\n", "Last-Modified: Sat, 12 Dec 2026",
                             "ACCEPT-RANGES: bytes", "Content-Length: 12", "Server:nginx", "no colon here"})
        EXPECT_FALSE(response.ReadHeaderLine(QString::fromLatin1(line))) << line;
    // The name matches without regard to case, and the value is trimmed at both ends.
    EXPECT_EQ(response.ContentType, u"text/html; charset=utf-8");
    EXPECT_EQ(response.AcceptRanges, u"bytes");
    EXPECT_EQ(response.ContentLength, 12);
    EXPECT_EQ(response.Server, u"nginx");
    // Five of the six lines are kept; the line without a colon is dropped.
    EXPECT_EQ(response.RawHeaders.size(), 5);
    // An unreadable length sets ContentLength to -1 instead of keeping the 12 read before.
    EXPECT_FALSE(response.ReadHeaderLine(QStringLiteral("Content-Length: twelve")));
    EXPECT_EQ(response.ContentLength, -1);
}
