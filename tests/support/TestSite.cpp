/*
 * Serves scripted replies per path over TestHttpServer and records every request. Handle counts
 * the request as in flight and calls Answer. Under FLock, Answer logs the count, the time, the
 * Range header and a byte counter per "METHOD PATH" key, then applies the site-wide connection
 * limit and busy window, then the path's reply with its failures, stale versions and faults.
 * Outside the lock it holds, answers fixed statuses or redirects, adds headers, handles
 * conditional requests in AnswerVersion and misbehaviour in Misbehave, and otherwise sends the
 * body. The logger ends the in-flight count once each answer is sent.
 */
#include "support/TestSite.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Streamed, so the library answers no range: the whole body, 200.
void SendWhole(const std::string &ABody, const std::string &AContentType, httplib::Response &AResponse)
{
    // The body is copied into shared ownership so that the provider, which runs after this
    // returns, still has it. The provider writes all of it in one call and ends.
    const auto body = std::make_shared<std::string>(ABody);
    AResponse.status = 200;
    AResponse.set_chunked_content_provider(AContentType, [body](size_t AOffset, httplib::DataSink &ASink) {
        ASink.write(body->data() + AOffset, body->size() - AOffset);
        ASink.done();
        return true;
    });
}

// Builds a body that differs from the real one in every byte (each byte is inverted) and is
// StaleCut bytes shorter, never below empty. Validators that are set are swapped for other ones,
// so If-Range and conditional requests see another version.
TestSite::Reply StaleVersion(TestSite::Reply AReply)
{
    for (char &byte : AReply.Body)
        byte = char(~byte);
    AReply.Body.resize(AReply.Body.size() - std::min(AReply.StaleCut, AReply.Body.size()));
    if (!AReply.ETag.empty())
        AReply.ETag = "\"stale\"";
    if (!AReply.LastModified.empty())
        AReply.LastModified = "Mon, 01 Jan 2024 00:00:00 GMT";
    return AReply;
}

}

TestSite::TestSite(const std::string &AAddress)
    : FServer(AAddress)
{
    const auto handler = [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
        Handle(ARequest, AResponse);
    };
    // One pattern takes every path; Answer tells GET from HEAD by the method.
    FServer.Server().Get(".*", handler);
    // Called once the answer is sent: the request left the site.
    FServer.Server().set_logger([this](const httplib::Request &, const httplib::Response &) {
        std::lock_guard lock(FLock);
        // Pairs with the increment in Handle for every answer, including the 429 and error ones.
        --FInFlight;
    });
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

void TestSite::SetBusy(int AMs, const std::string &ARetryAfter)
{
    std::lock_guard lock(FLock);
    FBusyMs = AMs;
    FBusyRetryAfter = ARetryAfter;
}

int TestSite::BusyAnswers() const
{
    std::lock_guard lock(FLock);
    return FBusyAnswers;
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
        // Matches on the "METHOD " prefix of the key, so Total("GET") adds up "GET /a" and "GET
        // /b" but not "HEAD /a".
        if (key.rfind(AMethod + ' ', 0) == 0)
            total += count;
    }
    return total;
}

void TestSite::SetClock(const TyaClock &AClock)
{
    std::lock_guard lock(FLock);
    FClock = &AClock;
}

std::vector<qint64> TestSite::Times(const std::string &AMethod, const std::string &APath) const
{
    std::lock_guard lock(FLock);
    const auto it = FTimes.find(AMethod + ' ' + APath);
    return it == FTimes.end() ? std::vector<qint64>() : it->second;
}

std::vector<std::string> TestSite::Ranges(const std::string &AMethod, const std::string &APath) const
{
    std::lock_guard lock(FLock);
    const auto it = FRanges.find(AMethod + ' ' + APath);
    return it == FRanges.end() ? std::vector<std::string>() : it->second;
}

std::vector<size_t> TestSite::Sent(const std::string &AMethod, const std::string &APath) const
{
    std::lock_guard lock(FLock);
    // A snapshot, in request order, of the bytes that each request's paced answer had written.
    // Answers that are not paced leave their counter at zero.
    std::vector<size_t> sent;
    const auto it = FSent.find(AMethod + ' ' + APath);
    if (it != FSent.end()) {
        for (const auto &bytes : it->second)
            sent.push_back(*bytes);
    }
    return sent;
}

TestHttpServer &TestSite::Server()
{
    return FServer;
}

void TestSite::SetConnectionLimit(int ALimit, int ARetrySeconds)
{
    std::lock_guard lock(FLock);
    FConnectionLimit = ALimit;
    FLimitRetrySeconds = ARetrySeconds;
}

int TestSite::EarlyRequests() const
{
    std::lock_guard lock(FLock);
    return FEarlyRequests;
}

int TestSite::MaxInFlight() const
{
    std::lock_guard lock(FLock);
    return FMaxInFlight;
}

void TestSite::Handle(const httplib::Request &ARequest, httplib::Response &AResponse)
{
    {
        std::lock_guard lock(FLock);
        // FMaxInFlight keeps the peak of concurrent requests, counted before any answer is chosen.
        FMaxInFlight = std::max(FMaxInFlight, ++FInFlight);
    }
    Answer(ARequest, AResponse);
}

void TestSite::Answer(const httplib::Request &ARequest, httplib::Response &AResponse)
{
    Reply reply;
    bool faulty = false;
    // Shared with the provider of a paced answer, which adds to it as it writes, and with Sent,
    // which reads it.
    const auto sent = std::make_shared<std::atomic<size_t>>(0);
    {
        std::lock_guard lock(FLock);
        ++FCounts[ARequest.method + ' ' + ARequest.path];
        // Every request is counted and logged here, including those answered 429, failed or 404,
        // so the counts that StaleGets compares against include them too.
        const qint64 now = FClock->NowMs();
        FTimes[ARequest.method + ' ' + ARequest.path].push_back(now);
        FRanges[ARequest.method + ' ' + ARequest.path].push_back(ARequest.get_header_value("Range"));
        FSent[ARequest.method + ' ' + ARequest.path].push_back(sent);
        // A request is early when it comes after the grace that follows the last limit 429 but
        // before its Retry-After ends, that is, a client that came back without waiting.
        if (now > FWaitFrom + kAnswerGraceMs && now < FWaitUntil)
            ++FEarlyRequests;
        // FInFlight already includes this request, so with a limit of 2 the third concurrent
        // request gets the 429. Retry-After is given in whole seconds.
        if (FConnectionLimit > 0 && FInFlight > FConnectionLimit) {
            ++FBusyAnswers;
            FWaitFrom = now;
            FWaitUntil = now + qint64(FLimitRetrySeconds) * 1000;
            AResponse.status = 429;
            AResponse.set_header("Retry-After", std::to_string(FLimitRetrySeconds));
            return;
        }
        if (FBusyMs > 0) {
            // The busy window starts at the first request seen while busy. With SetBusy(500) and
            // that request at 100 ms, requests before 600 ms get a 429 and later ones go on.
            if (FBusySince < 0)
                FBusySince = now;
            if (now - FBusySince < FBusyMs) {
                ++FBusyAnswers;
                AResponse.status = 429;
                AResponse.set_header("Retry-After", FBusyRetryAfter);
                return;
            }
        }
        const auto it = FReplies.find(ARequest.path);
        if (it == FReplies.end()) {
            AResponse.status = 404;
            return;
        }
        // The first FailFirst requests for the path, HEAD or GET, get FailStatus. The count goes
        // down on the stored reply, so it holds across requests.
        if (it->second.FailFirst > 0) {
            --it->second.FailFirst;
            AResponse.status = it->second.FailStatus;
            if (!it->second.RetryAfter.empty())
                AResponse.set_header("Retry-After", it->second.RetryAfter);
            return;
        }
        reply = it->second;
        // FCounts already includes this GET: with StaleGets 2, the first two GETs to the path see
        // the stale body and the third sees the real one.
        if (ARequest.method == "GET" && FCounts[ARequest.method + ' ' + ARequest.path] <= reply.StaleGets)
            reply = StaleVersion(reply);
        // A negative FaultyGets never counts down, so every GET misbehaves; a positive one covers
        // that many GETs.
        if (ARequest.method == "GET" && reply.FaultyGets != 0) {
            faulty = true;
            if (it->second.FaultyGets > 0)
                --it->second.FaultyGets;
        }
    }
    // The hold runs after the lock is released, so other requests go on meanwhile.
    if (reply.HoldMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.HoldMs));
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
    if (reply.AcceptRanges)
        AResponse.set_header("Accept-Ranges", "bytes");
    if (!reply.ContentEncoding.empty())
        AResponse.set_header("Content-Encoding", reply.ContentEncoding);
    AddLargeHeader(reply, AResponse);
    // Conditional answers come before faults, so a 304 or an If-Range mismatch is never faulty.
    if (AnswerVersion(reply, ARequest, AResponse))
        return;
    if (faulty && Misbehave(reply, ARequest, AResponse, sent))
        return;
    AResponse.set_content(reply.Body, reply.ContentType.c_str());
    // Only GETs without ranges that reach this point add to BodyBytes; every return above leaves
    // it unchanged.
    if (ARequest.method == "GET" && ARequest.ranges.empty()) {
        std::lock_guard lock(FLock);
        FBodyBytes += qint64(reply.Body.size());
    }
}

qint64 TestSite::BodyBytes() const
{
    std::lock_guard lock(FLock);
    return FBodyBytes;
}

bool TestSite::AnswerVersion(const Reply &AReply, const httplib::Request &ARequest, httplib::Response &AResponse)
{
    if (!AReply.ETag.empty())
        AResponse.set_header("ETag", AReply.ETag);
    if (!AReply.LastModified.empty())
        AResponse.set_header("Last-Modified", AReply.LastModified);
    // If-None-Match, when present, decides alone; otherwise If-Modified-Since must equal
    // LastModified exactly. Either match also needs that validator to be set on the reply.
    const bool unchanged = ARequest.has_header("If-None-Match")
                               ? ARequest.get_header_value("If-None-Match") == AReply.ETag && !AReply.ETag.empty()
                               : ARequest.get_header_value("If-Modified-Since") == AReply.LastModified
                                     && !AReply.LastModified.empty();
    // HEAD never gets a 304, and neither does a reply with IgnoreConditions.
    if (unchanged && ARequest.method == "GET" && !AReply.IgnoreConditions) {
        AResponse.status = 304;
        return true;
    }
    const std::string validator = ARequest.get_header_value("If-Range");
    // Falls through to normal serving when no range was asked, when If-Range is absent or names
    // the current ETag or LastModified, or when IgnoreIfRange is set. Any other validator gets the
    // whole body, 200.
    if (AReply.IgnoreIfRange || ARequest.ranges.empty() || !ARequest.has_header("If-Range")
        || validator == AReply.ETag || validator == AReply.LastModified)
        return false;
    SendWhole(AReply.Body, AReply.ContentType, AResponse);
    return true;
}

void TestSite::AddLargeHeader(const Reply &AReply, httplib::Response &AResponse)
{
    // With HeaderBytes 2500 split over lines, two 1000-byte headers go out and the last 500 bytes
    // are dropped. In one line, all 2500 go out as X-Large.
    if (AReply.HeaderInOneLine && AReply.HeaderBytes > 0) {
        AResponse.set_header("X-Large", std::string(AReply.HeaderBytes, 'h'));
        return;
    }
    for (size_t line = 0; line < AReply.HeaderBytes / 1000; ++line)
        AResponse.set_header("X-Large-" + std::to_string(line), std::string(1000, 'h'));
}

bool TestSite::Misbehave(const Reply &AReply, const httplib::Request &ARequest, httplib::Response &AResponse,
                         const std::shared_ptr<std::atomic<size_t>> &ASent)
{
    const auto body = std::make_shared<std::string>(AReply.Body);
    // A single range with a start offset. A suffix range, whose first is negative, or several
    // ranges, does not count.
    const bool ranged = ARequest.ranges.size() == 1 && ARequest.ranges[0].first >= 0;
    // The checks go in order: stall, refused range, pacing, drop, ignored range, shifted range.
    // The first that applies decides the answer, and false leaves the normal body.
    if (AReply.StallMs > 0) {
        // Streamed, so the library answers no range: a whole body, 200.
        const int stall = AReply.StallMs;
        AResponse.set_chunked_content_provider(AReply.ContentType, [body, stall](size_t AOffset, httplib::DataSink &ASink) {
            // The first call sends one byte and returns; the next call, at offset 1, waits StallMs
            // and sends the rest.
            if (AOffset == 0) {
                ASink.write(body->data(), 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
            ASink.write(body->data() + 1, body->size() - 1);
            ASink.done();
            return true;
        });
        return true;
    }
    if (ranged && AReply.RefuseRanges) {
        AResponse.status = 416;
        return true;
    }
    if (AReply.PieceMs > 0) {
        const size_t piece = AReply.PieceBytes;
        const int pause = AReply.PieceMs;
        // Each write waits PieceMs first and sends at most PieceBytes. Returning false when the
        // sink refuses ends the answer.
        const auto send = [piece, pause, ASent](const char *AData, size_t ALength, httplib::DataSink &ASink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            const size_t length = std::min(ALength, piece);
            if (!ASink.write(AData, length))
                return false;
            *ASent += length;
            return true;
        };
        if (AReply.Chunked || (ranged && AReply.IgnoreRanges)) {
            // Streamed, so the library answers no range: the whole body, 200, of no told size.
            AResponse.set_chunked_content_provider(AReply.ContentType, [body, send](size_t AOffset, httplib::DataSink &ASink) {
                if (AOffset >= body->size()) {
                    ASink.done();
                    return true;
                }
                return send(body->data() + AOffset, body->size() - AOffset, ASink);
            });
            return true;
        }
        // Sized, so that ranges are served too, each at the same pace.
        AResponse.set_content_provider(body->size(), AReply.ContentType,
                                       [body, send](size_t AOffset, size_t ALength, httplib::DataSink &ASink) {
                                           return send(body->data() + AOffset, ALength, ASink);
                                       });
        return true;
    }
    if (AReply.DropAfter > 0) {
        const size_t drop = AReply.DropAfter;
        const auto sent = std::make_shared<size_t>(0);
        if (AReply.Chunked) {
            // The chunked body stops at DropAfter bytes and then returns false, so done is never
            // called and the answer ends cut short.
            const size_t end = std::min(body->size(), drop);
            AResponse.set_chunked_content_provider(AReply.ContentType, [body, end](size_t AOffset, httplib::DataSink &ASink) {
                if (AOffset >= end)
                    return false;
                ASink.write(body->data() + AOffset, end - AOffset);
                return true;
            });
            return true;
        }
        // A sized body: the library serves ranges of it, and each answer ends early.
        AResponse.set_content_provider(body->size(), AReply.ContentType,
                                       [body, drop, sent](size_t AOffset, size_t ALength, httplib::DataSink &ASink) {
                                           // sent belongs to this one answer and caps all its
                                           // calls together. With a 1000-byte body, DropAfter 300
                                           // and a call for 1000 bytes, 300 bytes go out and the
                                           // next call returns false, short of the announced size.
                                           if (*sent >= drop)
                                               return false;
                                           const size_t length = std::min(ALength, drop - *sent);
                                           ASink.write(body->data() + AOffset, length);
                                           *sent += length;
                                           return true;
                                       });
        return true;
    }
    if (ranged && AReply.IgnoreRanges) {
        SendWhole(AReply.Body, AReply.ContentType, AResponse);
        return true;
    }
    if (ranged && AReply.RangeShift != 0) {
        const auto size = static_cast<long long>(body->size());
        // Shifted ranges are clamped into the body: bytes=100-199 with shift 10 on 1000 bytes
        // gives 110-209/1000. An open end becomes the last byte plus the shift, capped at 999, and
        // a start past the end gives an empty part.
        const long long first = std::clamp<long long>(ARequest.ranges[0].first + AReply.RangeShift, 0, size);
        const long long last = std::clamp<long long>(
            (ARequest.ranges[0].second < 0 ? size - 1 : ARequest.ranges[0].second) + AReply.RangeShift, first - 1, size - 1);
        AResponse.status = 206;
        AResponse.set_header("Content-Range", "bytes " + std::to_string(first) + '-' + std::to_string(last) + '/'
                                                  + std::to_string(size));
        const auto part = std::make_shared<std::string>(body->substr(size_t(first), size_t(last - first + 1)));
        AResponse.set_chunked_content_provider(AReply.ContentType, [part](size_t AOffset, httplib::DataSink &ASink) {
            ASink.write(part->data() + AOffset, part->size() - AOffset);
            ASink.done();
            return true;
        });
        return true;
    }
    return false;
}
