#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/NetError.h"
#include "support/TestHttpServer.h"

namespace {

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &server = Http.Server();
        server.Get("/page", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
            LastUserAgent = ARequest.get_header_value("User-Agent");
            LastReferer = ARequest.get_header_value("Referer");
            LastRange = ARequest.get_header_value("Range");
            AResponse.set_header("Server", "scripted");
            AResponse.set_content("<html>hello</html>", "text/html; charset=ISO-8859-1");
        });
        server.Get("/missing", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.status = 404;
            AResponse.set_content("not here", "text/plain");
        });
        server.Get(R"(/hop/(\d+))", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
            const int n = std::stoi(ARequest.matches[1]);
            AResponse.set_redirect(n == 0 ? "/page" : "/hop/" + std::to_string(n - 1));
            AResponse.set_content("redirect body", "text/plain");
        });
        server.Get("/to-ftp", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_redirect("file:///etc/passwd");
        });
        server.Get("/stall", [](const httplib::Request &, httplib::Response &AResponse) {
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

    TestHttpServer Http;
    std::string LastUserAgent;
    std::string LastReferer;
    std::string LastRange;
};

}

TEST_F(HttpClientTest, GetReportsTheResponseAndSendsRequestHeaders)
{
    HttpClient client;
    client.SetUserAgent(QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)"));
    client.SetReferer(Http.Url(QStringLiteral("/")));
    client.SetRange(2, 5);
    const QByteArray body = client.Get(Http.Url(QStringLiteral("/page")));
    const HttpResponse &response = client.Response();
    EXPECT_EQ(response.Code, 206);
    EXPECT_EQ(body, QByteArray("tml>"));
    EXPECT_EQ(response.Version, QStringLiteral("HTTP/1.1"));
    EXPECT_EQ(response.StatusLine, QStringLiteral("HTTP/1.1 206 Partial Content"));
    EXPECT_EQ(response.MediaType(), QStringLiteral("text/html"));
    EXPECT_EQ(response.Charset(), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(response.Server, QStringLiteral("scripted"));
    EXPECT_EQ(response.ContentRange, QStringLiteral("bytes 2-5/18"));
    EXPECT_EQ(LastUserAgent, "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)");
    EXPECT_EQ(LastRange, "bytes=2-5");

    client.SetRange(-1, -1);
    client.Head(Http.Url(QStringLiteral("/page")));
    EXPECT_EQ(client.Response().Code, 200);
    EXPECT_EQ(client.Response().ContentLength, 18);
    EXPECT_EQ(LastRange, "");
}

TEST_F(HttpClientTest, FailedStatusKeepsItsCodeAndNoBody)
{
    HttpClient client;
    QByteArray received;
    try {
        client.Get(Http.Url(QStringLiteral("/missing")), [&](const char *AData, qsizetype ASize) {
            received.append(AData, ASize);
            return true;
        });
        FAIL() << "no error";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::HttpStatus);
        EXPECT_EQ(AError.StatusCode(), 404);
        EXPECT_EQ(AError.Message(), QStringLiteral("HTTP/1.1 404 Not Found"));
    }
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(HttpClientTest, RedirectsAreAnnouncedFollowedAndBounded)
{
    HttpClient client;
    QStringList hops;
    client.OnRedirect = [&](const QString &ATarget) {
        hops.append(ATarget);
        return true;
    };
    EXPECT_EQ(client.Get(Http.Url(QStringLiteral("/hop/2"))), QByteArray("<html>hello</html>"));
    EXPECT_EQ(hops, (QStringList{Http.Url(QStringLiteral("/hop/1")), Http.Url(QStringLiteral("/hop/0")),
                                 Http.Url(QStringLiteral("/page"))}));
    EXPECT_EQ(client.Response().Url, Http.Url(QStringLiteral("/page")));

    client.OnRedirect = [](const QString &) { return false; };
    EXPECT_EQ(client.Get(Http.Url(QStringLiteral("/hop/1"))), QByteArray());
    EXPECT_EQ(client.Response().Code, 302);

    client.OnRedirect = nullptr;
    EXPECT_THROW(client.Get(Http.Url(QStringLiteral("/hop/25"))), NetError);
    EXPECT_THROW(client.Get(Http.Url(QStringLiteral("/to-ftp"))), NetError);
    EXPECT_THROW(client.Get(QStringLiteral("file:///etc/passwd")), NetError);
}

TEST_F(HttpClientTest, StallsTimeOutAndTransfersCanBeAborted)
{
    HttpClient client;
    client.SetReadTimeOut(500);
    try {
        client.Get(Http.Url(QStringLiteral("/stall")));
        FAIL() << "no time-out";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::TimedOut);
    }

    HttpClient aborting;
    aborting.OnWork = [](qint64, qint64) { return false; };
    try {
        aborting.Get(Http.Url(QStringLiteral("/page")));
        FAIL() << "not aborted";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::Aborted);
    }

    HttpClient refused;
    try {
        refused.Get(QStringLiteral("http://127.0.0.1:1/"));
        FAIL() << "no error";
    } catch (const NetError &AError) {
        EXPECT_EQ(AError.ErrorKind(), NetError::Failure);
        EXPECT_FALSE(AError.Message().isEmpty());
    }
}

TEST_F(HttpClientTest, SinkCanEndTheTransferQuietly)
{
    HttpClient client;
    QString seenType;
    QByteArray received;
    client.Get(Http.Url(QStringLiteral("/page")), [&](const char *AData, qsizetype ASize) {
        seenType = client.CurrentResponse().MediaType();
        received.append(AData, qMin<qsizetype>(ASize, 3));
        return false;
    });
    EXPECT_EQ(seenType, QStringLiteral("text/html"));
    EXPECT_EQ(received, QByteArray("<ht"));
    EXPECT_EQ(client.Response().Code, 200);
}
