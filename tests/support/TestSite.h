#pragma once

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "support/TestHttpServer.h"

// A small scripted web site on a TestHttpServer: each path has a reply, and every request is
// counted per method and path, so tests can prove how often something was fetched.
class TestSite
{
public:
    struct Reply {
        std::string ContentType = "text/html";
        std::string Body{};
        int HeadStatus = 0;       // a HEAD answer other than the GET's (405, 404, ...)
        std::string Location{};   // a redirect
        int StallMs = 0;          // wait this long after the first bytes of the body
        int PieceMs = 0;          // send the body in pieces of PieceBytes, one every PieceMs:
        size_t PieceBytes = 1;    // a trickle, or a slow but steady line
        int FailFirst = 0;        // answer this many requests with FailStatus before the real reply
        int FailStatus = 500;
        std::string RetryAfter{}; // sent with every FailStatus answer when not empty
        int GetStatus = 0;        // a GET answer other than 200 (401, 403, 410, ...)
        std::string ContentEncoding{}; // sent as is: the Body is already encoded so
        bool AcceptRanges = false; // announces byte ranges; a range request then gets a 206
        // How GETs misbehave; only the first FaultyGets of them when that is not below 0.
        int FaultyGets = -1;
        size_t DropAfter = 0;      // the connection closes after this many body bytes
        bool Chunked = false;      // no Content-Length: with DropAfter for a cut body, with PieceMs for a whole one
        bool IgnoreRanges = false; // a range request gets the whole body, 200
        int RangeShift = 0;        // a range request gets a 206 for a range this many bytes later
        bool RefuseRanges = false; // a range request gets a 416, though ranges are announced
        // Validators of the body; a range request whose If-Range names another version gets
        // the whole body, 200, as from a server that honours it. A GET whose If-None-Match (or,
        // without one, If-Modified-Since) names this version gets a 304.
        std::string ETag{};
        std::string LastModified{};
        bool IgnoreIfRange = false; // a range request gets its range whatever its If-Range says
        bool IgnoreConditions = false; // a GET gets the whole body whatever its If-None-Match says
        // The first this many GETs get an older version of the file: the body's bytes inverted,
        // StaleCut bytes shorter, with validators of its own where the body has them.
        int StaleGets = 0;
        size_t StaleCut = 0;
        size_t HeaderBytes = 0;    // an extra header of about this many bytes with the answer
        bool HeaderInOneLine = false; // in one line rather than in lines of a thousand bytes
        int HoldMs = 0;            // wait this long before answering, the request in flight
    };

    // On AAddress, a loopback address (TestHttpServer).
    explicit TestSite(const std::string &AAddress = "127.0.0.1");

    void Add(const std::string &APath, Reply AReply);
    void AddPage(const std::string &APath, const std::string &AHtml);
    // From the first request on, every request for AMs gets a 429 with Retry-After
    // ARetryAfter, as a host's rate limit answers; BusyAnswers counts those answers.
    void SetBusy(int AMs, const std::string &ARetryAfter);
    // At most ALimit requests are answered at once: one that finds ALimit others in flight gets
    // a 429 with Retry-After ARetrySeconds, as a server that limits its clients does; BusyAnswers
    // counts these too. EarlyRequests counts the requests that came inside such a wait, past
    // its first kAnswerGraceMs, in which requests sent before the 429 was read may still come.
    void SetConnectionLimit(int ALimit, int ARetrySeconds);
    int EarlyRequests() const;
    static constexpr qint64 kAnswerGraceMs = 250;
    int BusyAnswers() const;
    // The most requests this site was answering at once so far, each from its arrival until
    // its answer was sent.
    int MaxInFlight() const;
    QString Url(const std::string &APath) const;
    int Count(const std::string &AMethod, const std::string &APath) const;
    int Total(const std::string &AMethod) const;
    // Body bytes of the whole answers (200) sent so far; ranges and faults are not counted.
    qint64 BodyBytes() const;
    // Times are told on AClock from now on (InstantClock: the one the engine waits by).
    void SetClock(const TyaClock &AClock);
    // The Range header of each request of AMethod for APath, in the order they came; empty
    // for a request without one.
    std::vector<std::string> Ranges(const std::string &AMethod, const std::string &APath) const;
    // The body bytes each request of AMethod for APath got handed to its connection, in the
    // order they came; told for replies sent in pieces (PieceMs) only, 0 for the others. A
    // client that stops reading costs no more than what was written before the server noticed.
    std::vector<size_t> Sent(const std::string &AMethod, const std::string &APath) const;
    // When each request of AMethod for APath came, in milliseconds of the clock.
    std::vector<qint64> Times(const std::string &AMethod, const std::string &APath) const;
    TestHttpServer &Server();

private:
    void Handle(const httplib::Request &ARequest, httplib::Response &AResponse);
    void Answer(const httplib::Request &ARequest, httplib::Response &AResponse);
    // Answers with AReply's GET fault; false when it has none for this request.
    // ASent counts the body bytes of a reply sent in pieces.
    static bool Misbehave(const Reply &AReply, const httplib::Request &ARequest, httplib::Response &AResponse,
                          const std::shared_ptr<std::atomic<size_t>> &ASent);
    // Sends the validators of the version AReply holds; true when it answered a range request
    // for another version with the whole body.
    static bool AnswerVersion(const Reply &AReply, const httplib::Request &ARequest, httplib::Response &AResponse);
    static void AddLargeHeader(const Reply &AReply, httplib::Response &AResponse);

    mutable std::mutex FLock;
    const TyaClock *FClock = &SystemClock();
    std::map<std::string, Reply> FReplies;
    std::map<std::string, int> FCounts; // "METHOD path"
    std::map<std::string, std::vector<qint64>> FTimes;
    std::map<std::string, std::vector<std::string>> FRanges;
    std::map<std::string, std::vector<std::shared_ptr<std::atomic<size_t>>>> FSent;
    int FBusyMs = 0;
    std::string FBusyRetryAfter;
    qint64 FBusySince = -1;
    int FBusyAnswers = 0;
    int FInFlight = 0;
    int FConnectionLimit = 0;
    int FLimitRetrySeconds = 0;
    // The last wait the connection limit asked for.
    qint64 FWaitFrom = 0;
    qint64 FWaitUntil = 0;
    int FEarlyRequests = 0;
    int FMaxInFlight = 0;
    qint64 FBodyBytes = 0;
    // Last, so destroyed first: its threads are joined before the records they fill go.
    TestHttpServer FServer;
};
