#include "support/TestSite.h"

#include <chrono>
#include <thread>

TestSite::TestSite()
{
    const auto handler = [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
        Handle(ARequest, AResponse);
    };
    FServer.Server().Get(".*", handler);
}

void TestSite::Add(const std::string &APath, Reply AReply)
{
    std::lock_guard lock(FLock);
    FReplies[APath] = std::move(AReply);
}

void TestSite::AddPage(const std::string &APath, const std::string &AHtml)
{
    Reply reply;
    reply.Body = AHtml;
    Add(APath, reply);
}

QString TestSite::Url(const std::string &APath) const
{
    return FServer.Url(QString::fromStdString(APath));
}

int TestSite::Count(const std::string &AMethod, const std::string &APath) const
{
    std::lock_guard lock(FLock);
    const auto it = FCounts.find(AMethod + ' ' + APath);
    return it == FCounts.end() ? 0 : it->second;
}

int TestSite::Total(const std::string &AMethod) const
{
    std::lock_guard lock(FLock);
    int total = 0;
    for (const auto &[key, count] : FCounts) {
        if (key.rfind(AMethod + ' ', 0) == 0)
            total += count;
    }
    return total;
}

std::vector<qint64> TestSite::Times(const std::string &AMethod, const std::string &APath) const
{
    std::lock_guard lock(FLock);
    const auto it = FTimes.find(AMethod + ' ' + APath);
    return it == FTimes.end() ? std::vector<qint64>() : it->second;
}

TestHttpServer &TestSite::Server()
{
    return FServer;
}

void TestSite::Handle(const httplib::Request &ARequest, httplib::Response &AResponse)
{
    Reply reply;
    {
        std::lock_guard lock(FLock);
        ++FCounts[ARequest.method + ' ' + ARequest.path];
        FTimes[ARequest.method + ' ' + ARequest.path].push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        const auto it = FReplies.find(ARequest.path);
        if (it == FReplies.end()) {
            AResponse.status = 404;
            return;
        }
        if (it->second.FailFirst > 0) {
            --it->second.FailFirst;
            AResponse.status = it->second.FailStatus;
            if (!it->second.RetryAfter.empty())
                AResponse.set_header("Retry-After", it->second.RetryAfter);
            return;
        }
        reply = it->second;
    }
    if (ARequest.method == "HEAD" && reply.HeadStatus) {
        AResponse.status = reply.HeadStatus;
        return;
    }
    if (ARequest.method == "GET" && reply.GetStatus) {
        AResponse.status = reply.GetStatus;
        return;
    }
    if (!reply.Location.empty()) {
        AResponse.set_redirect(reply.Location);
        return;
    }
    if (reply.StallMs > 0) {
        AResponse.set_chunked_content_provider(reply.ContentType, [reply](size_t AOffset, httplib::DataSink &ASink) {
            if (AOffset == 0) {
                ASink.write(reply.Body.data(), 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.StallMs));
            ASink.write(reply.Body.data() + 1, reply.Body.size() - 1);
            ASink.done();
            return true;
        });
        return;
    }
    if (!reply.ContentEncoding.empty())
        AResponse.set_header("Content-Encoding", reply.ContentEncoding);
    AResponse.set_content(reply.Body, reply.ContentType.c_str());
}
