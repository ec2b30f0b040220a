#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "download/SaveRecord.h"
#include "download/yFileDownload.h"
#include "html/LinkExtractor.h"
#include "platform/WorkerThread.h"
#include "support/PlainListener.h"
#include "support/TempHome.h"
#include "support/TestFtpServer.h"
#include "support/TestHttpServer.h"

namespace {

// Bytes that differ from their neighbours, so a piece written at the wrong offset shows.
std::string Pattern(size_t ASize)
{
    std::string data(ASize, '\0');
    for (size_t i = 0; i < ASize; ++i)
        data[i] = char((i * 131 + i / 65536) & 0xff);
    return data;
}

// A file server whose every misbehaviour is scripted, recording each request's Range header.
class FileServer
{
public:
    struct Reply {
        std::string Body;
        std::string ContentType = "application/octet-stream";
        std::string Disposition;            // a Content-Disposition header, on HEAD and GET
        std::string ETag;                   // validators, on HEAD and GET
        std::string LastModified;
        std::string AcceptRanges = "bytes"; // the Accept-Ranges value, on HEAD and GET
        int HeadStatus = 0;                 // a HEAD answer other than the GET's
        int HeadDelayMs = 0;                // HEAD answered only after this
        bool IgnoreRanges = false;          // a 200 of the whole length, also to range requests
        size_t DropAfter = 0;               // the connection closes after this many body bytes
        int StallMs = 0;                    // pause after half of the body
        std::string Location;               // a redirect
        int GetStatus = 0;                  // a GET answer other than 200
    };
    struct Request {
        std::string Method;
        std::string Range;
        std::string IfRange;
    };

    FileServer()
    {
        FServer.Server().Get(".*", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
            Handle(ARequest, AResponse);
        });
    }

    void Add(const std::string &APath, Reply AReply)
    {
        std::lock_guard lock(FLock);
        FReplies[APath] = std::move(AReply);
    }
    QString Url(const std::string &APath) const { return FServer.Url(QString::fromStdString(APath)); }
    std::vector<Request> Requests(const std::string &APath) const
    {
        std::lock_guard lock(FLock);
        const auto it = FLog.find(APath);
        return it == FLog.end() ? std::vector<Request>() : it->second;
    }
    // The Range headers of the GETs of APath, sorted; "" for a GET without one.
    std::vector<std::string> GetRanges(const std::string &APath) const
    {
        std::vector<std::string> ranges;
        for (const Request &request : Requests(APath)) {
            if (request.Method == "GET")
                ranges.push_back(request.Range);
        }
        std::sort(ranges.begin(), ranges.end());
        return ranges;
    }

private:
    void Handle(const httplib::Request &ARequest, httplib::Response &AResponse)
    {
        Reply reply;
        {
            std::lock_guard lock(FLock);
            FLog[ARequest.path].push_back(
                {ARequest.method, ARequest.get_header_value("Range"), ARequest.get_header_value("If-Range")});
            const auto it = FReplies.find(ARequest.path);
            if (it == FReplies.end()) {
                AResponse.status = 404;
                return;
            }
            reply = it->second;
        }
        if (!reply.Location.empty()) {
            AResponse.set_redirect(reply.Location);
            return;
        }
        if (!reply.Disposition.empty())
            AResponse.set_header("Content-Disposition", reply.Disposition);
        if (!reply.ETag.empty())
            AResponse.set_header("ETag", reply.ETag);
        if (!reply.LastModified.empty())
            AResponse.set_header("Last-Modified", reply.LastModified);
        if (!reply.AcceptRanges.empty())
            AResponse.set_header("Accept-Ranges", reply.AcceptRanges);
        if (ARequest.method == "HEAD")
            Head(reply, AResponse);
        else if (reply.GetStatus)
            AResponse.status = reply.GetStatus;
        else
            Get(reply, AResponse);
    }

    static void Head(const Reply &AReply, httplib::Response &AResponse)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(AReply.HeadDelayMs));
        if (AReply.HeadStatus) {
            AResponse.status = AReply.HeadStatus;
            return;
        }
        AResponse.set_content(AReply.Body, AReply.ContentType.c_str());
    }

    // The server library answers a plain body's range requests by itself (206); the other
    // replies are streamed, which it leaves alone.
    static void Get(const Reply &AReply, httplib::Response &AResponse)
    {
        const auto body = std::make_shared<std::string>(AReply.Body);
        if (AReply.DropAfter) {
            const size_t drop = AReply.DropAfter;
            AResponse.set_content_provider(body->size(), AReply.ContentType,
                                           [body, drop](size_t AOffset, size_t ALength, httplib::DataSink &ASink) {
                                               if (AOffset >= drop)
                                                   return false;
                                               ASink.write(body->data() + AOffset, std::min(ALength, drop - AOffset));
                                               return true;
                                           });
            return;
        }
        if (AReply.IgnoreRanges) {
            // A status set beforehand stays 200, whatever the range.
            AResponse.status = 200;
            AResponse.set_content_provider(body->size(), AReply.ContentType,
                                           [body](size_t AOffset, size_t ALength, httplib::DataSink &ASink) {
                                               ASink.write(body->data() + AOffset, ALength);
                                               return true;
                                           });
            return;
        }
        if (AReply.StallMs) {
            AResponse.status = 200;
            const int stall = AReply.StallMs;
            AResponse.set_chunked_content_provider(
                AReply.ContentType, [body, stall](size_t AOffset, httplib::DataSink &ASink) {
                    const size_t half = body->size() / 2;
                    if (AOffset == 0 && stall) {
                        ASink.write(body->data(), half);
                        return true;
                    }
                    if (stall)
                        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
                    ASink.write(body->data() + AOffset, body->size() - AOffset);
                    ASink.done();
                    return true;
                });
            return;
        }
        AResponse.set_content(*body, AReply.ContentType.c_str());
    }

    mutable std::mutex FLock;
    std::map<std::string, Reply> FReplies;
    std::map<std::string, std::vector<Request>> FLog;
    // Last, so destroyed first: its threads are joined before the records they fill go.
    TestHttpServer FServer;
};

// One client, driven to its OnFree on the event loop, with its events recorded.
struct DownloadRun
{
    DownloadRun(const QString &AUrl, const QString &AOutputPath, int AThreadCount = 5, int AReadTimeOut = 3000)
        : Client(new TyaFileDownload)
    {
        TyaDownloadInfo *info = Client->DownloadInfo();
        info->SetUrl(AUrl);
        info->SetState(ypsStarting);
        Options.OutputPath = AOutputPath;
        Options.ReadTimeOut = AReadTimeOut;
        Options.PerThreadCount = unsigned(AThreadCount);
        Client->OnEnd = [this](TyaDownloadClient *) { ++Ends; };
        Client->OnError = [this](TyaDownloadClient *AClient) { Errors.append(AClient->LastError()); };
        Client->OnFree = [this](TyaDownloadClient *) { ++Frees; };
        Client->OnWork = [this](TyaDownloadClient *) { ++Works; };
    }
    ~DownloadRun() { delete Client; }

    // The run's options are those of Options as it is now.
    void Start()
    {
        Client->DownloadInfo()->SetOptions(std::make_shared<const TyaDownloadControllerInfo>(Options));
        Client->Start();
    }
    // True when OnFree came in time.
    bool Wait()
    {
        QDeadlineTimer deadline(30000);
        while (Frees == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Anything that would come after OnFree has had its chance.
        QCoreApplication::processEvents();
        return Frees == 1;
    }
    bool Run()
    {
        Start();
        return Wait();
    }
    TyaDownloadInfo *Info() const { return Client->DownloadInfo(); }

    TyaFileDownload *Client;
    TyaDownloadControllerInfo Options;
    int Ends = 0;
    int Frees = 0;
    int Works = 0;
    QStringList Errors;
};

class DownloadClientTest : public ::testing::Test
{
protected:
    ~DownloadClientTest() override
    {
        // No worker may outlive the test.
        QDeadlineTimer deadline(30000);
        while (WorkerThread::LiveCount() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QString Folder() const { return Dir.path() + u'/'; }
    QByteArray Saved(const QString &AName) const
    {
        QFile file(Folder() + AName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Every entry below the save folder, hidden ones included.
    QStringList Entries() const
    {
        QStringList entries;
        QDirIterator it(Dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(QDir(Dir.path()).relativeFilePath(it.next()));
        entries.sort();
        return entries;
    }

    TempHome Home;
    QTemporaryDir Dir;
    FileServer Server;
};

QByteArray Bytes(const std::string &AData)
{
    return QByteArray(AData.data(), qsizetype(AData.size()));
}

struct SegmentCase {
    size_t Size;
    const char *AcceptRanges;
    int ThreadCount;
    std::vector<std::string> Ranges;
};

// The first GET asks for no range: it stops after the first segment's bytes.
const SegmentCase kSegmentCases[] = {
    {1000001, "bytes", 3, {"", "bytes=333333-666665", "bytes=666666-1000000"}},
    {200000, "bytes", 2, {"", "bytes=100000-199999"}},
    {102401, "bytes", 1, {""}},
    {102400, "bytes", 5, {""}},   // not worth splitting
    {200000, "none", 5, {""}},    // ranges not served
    {200000, "", 5, {""}},        // nor with an empty unit
    {0, "bytes", 5, {""}},        // an empty file: saved empty
};

}

TEST_F(DownloadClientTest, FilesAreSplitOnlyWhenTheServerServesRanges)
{
    for (const SegmentCase &c : kSegmentCases) {
        const std::string path = "/f" + std::to_string(c.Size) + c.AcceptRanges + std::to_string(c.ThreadCount) + ".bin";
        FileServer::Reply reply;
        reply.Body = Pattern(c.Size);
        reply.AcceptRanges = c.AcceptRanges;
        Server.Add(path, reply);
        DownloadRun run(Server.Url(path), Dir.path(), c.ThreadCount);
        ASSERT_TRUE(run.Run()) << path;

        EXPECT_EQ(run.Info()->State(), ypsFinished) << path << " " << run.Info()->ErrorMsg().toStdString();
        EXPECT_EQ(run.Info()->FileSize(), qint64(c.Size));
        EXPECT_EQ(run.Client->DownloadedBytes(), qint64(c.Size));
        EXPECT_EQ(Server.GetRanges(path), c.Ranges) << path;
        EXPECT_EQ(run.Ends, 1);
        const QString name = QString::fromStdString(path.substr(1));
        EXPECT_EQ(Saved(name), Bytes(reply.Body)) << path;
        EXPECT_EQ(Entries(), QStringList{name}) << path;
        QFile::remove(Folder() + name);
    }
}

// A server that answers range requests with the whole body: nothing of it lands at a segment's
// offset; the file is fetched again in one piece, without a range.
TEST_F(DownloadClientTest, WholeBodyForARangeRequestFallsBackToOneSegment)
{
    FileServer::Reply reply;
    reply.Body = Pattern(300000);
    reply.IgnoreRanges = true;
    Server.Add("/whole.bin", reply);
    DownloadRun run(Server.Url("/whole.bin"), Dir.path(), 3);
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(run.Info()->State(), ypsFinished) << run.Info()->ErrorMsg().toStdString();
    EXPECT_EQ(Saved(QStringLiteral("whole.bin")), Bytes(reply.Body));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("whole.bin")});
    const std::vector<std::string> ranges = Server.GetRanges("/whole.bin");
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_NE(ranges.back(), ""); // ranges were asked for
    EXPECT_EQ(Server.Requests("/whole.bin").back().Range, ""); // the last try asked for the whole file
    EXPECT_EQ(run.Ends, 1);
}

// The record knows bytes it saved, however they were written: in order by one connection, by
// segments out of order, or again whole after a refused range. The same bytes from another
// address are not saved again; others of the same size are.
TEST_F(DownloadClientTest, BytesSavedOnceAreKnownHoweverTheyWereWritten)
{
    const struct {
        size_t Size;
        int ThreadCount;
        bool IgnoreRanges;
    } cases[] = {{1000001, 3, false}, {200000, 1, false}, {300000, 3, true}, {0, 1, false}};
    const auto record = std::make_shared<SaveRecord>(Home.Path() + QStringLiteral("records"), Dir.path(), false);
    QStringList saved;
    for (const auto &c : cases) {
        const std::string name = "h" + std::to_string(&c - cases);
        struct Row
        {
            std::string Path;
            std::string Body;
            std::string SavedAs;
        };
        std::vector<Row> rows{{"/" + name + ".bin", Pattern(c.Size), name + ".bin"},
                              {"/copy/" + name + ".bin", Pattern(c.Size), name + ".bin"}};
        saved << QString::fromStdString(name + ".bin");
        // Empty files have no other bytes.
        if (c.Size > 0) {
            std::string other = Pattern(c.Size);
            other.back() = char(other.back() ^ 1);
            rows.push_back({"/other/" + name + ".bin", other, name + "(1).bin"});
            saved << QString::fromStdString(name + "(1).bin");
        }
        for (const Row &row : rows) {
            FileServer::Reply reply;
            reply.Body = row.Body;
            reply.IgnoreRanges = c.IgnoreRanges;
            Server.Add(row.Path, reply);
            DownloadRun run(Server.Url(row.Path), Dir.path(), c.ThreadCount);
            run.Client->SetSaveRecord(record);
            ASSERT_TRUE(run.Run()) << row.Path;

            EXPECT_EQ(run.Info()->State(), ypsFinished) << row.Path << " " << run.Info()->ErrorMsg().toStdString();
            EXPECT_EQ(run.Info()->LocalFileName(), Folder() + QString::fromStdString(row.SavedAs)) << row.Path;
        }
    }
    saved.sort();
    EXPECT_EQ(Entries(), saved);
}

// Every range is asked of the version the first answer was: If-Range with its ETag, else its
// date, as a weak ETag never matches there.
TEST_F(DownloadClientTest, RangesAreAskedOfTheVersionOfTheFirstAnswer)
{
    const std::string date = "Tue, 02 Jan 2024 00:00:00 GMT";
    const struct {
        std::string ETag;
        std::string LastModified;
        std::string IfRange;
    } cases[] = {{"\"a1\"", date, "\"a1\""}, {"W/\"a1\"", date, date}, {"", date, date}, {"", "", ""}};
    for (const auto &c : cases) {
        const std::string path = "/v" + std::to_string(&c - cases) + ".bin";
        FileServer::Reply reply;
        reply.Body = Pattern(300000);
        reply.ETag = c.ETag;
        reply.LastModified = c.LastModified;
        Server.Add(path, reply);
        DownloadRun run(Server.Url(path), Dir.path(), 3);
        ASSERT_TRUE(run.Run()) << path;

        EXPECT_EQ(run.Info()->State(), ypsFinished) << path << " " << run.Info()->ErrorMsg().toStdString();
        const std::vector<FileServer::Request> requests = Server.Requests(path);
        ASSERT_EQ(requests.size(), 3u) << path;
        for (const FileServer::Request &request : requests)
            EXPECT_EQ(request.IfRange, request.Range.empty() ? "" : c.IfRange) << path << " " << request.Range;
        const QString name = QString::fromStdString(path.substr(1));
        EXPECT_EQ(Saved(name), Bytes(reply.Body)) << path;
        QFile::remove(Folder() + name);
    }
}

struct FailureCase {
    const char *Name;
    FileServer::Reply Reply;
    int ReadTimeOut;
    TyaObjectErrorType ErrorType;
    const char *Message; // a part of the error text
};

FileServer::Reply FailingReply(size_t ASize)
{
    FileServer::Reply reply;
    reply.Body = Pattern(ASize);
    reply.AcceptRanges = "none";
    return reply;
}

std::vector<FailureCase> FailureCases()
{
    std::vector<FailureCase> cases;
    FileServer::Reply shortBody = FailingReply(300000);
    shortBody.DropAfter = 200000;
    cases.push_back({"short", shortBody, 3000, yetNormal, "bytes"});
    FileServer::Reply dropped = FailingReply(200000);
    dropped.DropAfter = 50000;
    cases.push_back({"dropped", dropped, 3000, yetNormal, ""});
    FileServer::Reply stalled = FailingReply(200000);
    stalled.StallMs = 1500;
    cases.push_back({"stalled", stalled, 500, yetNormal, "timed out"});
    FileServer::Reply serverError = FailingReply(1000);
    serverError.GetStatus = 500;
    cases.push_back({"get500", serverError, 3000, yetNormal, "500"});
    FileServer::Reply redirectToNothing;
    redirectToNothing.Location = "/nothing";
    cases.push_back({"missing", redirectToNothing, 3000, yetFinal, "404"});
    // Answers that no retry can change.
    const std::pair<const char *, int> refusals[] = {{"get401", 401}, {"get403", 403}, {"get410", 410}};
    for (const auto &[name, status] : refusals) {
        FileServer::Reply refused = FailingReply(1000);
        refused.GetStatus = status;
        cases.push_back({name, refused, 3000, yetFinal, ""});
    }
    FileServer::Reply loop;
    loop.Location = "/loop.bin";
    cases.push_back({"loop", loop, 3000, yetFinal, "redirects"});
    return cases;
}

TEST_F(DownloadClientTest, FailuresLeaveNothingBehind)
{
    for (const FailureCase &c : FailureCases()) {
        const std::string path = std::string("/") + c.Name + ".bin";
        Server.Add(path, c.Reply);
        DownloadRun run(Server.Url(path), Dir.path(), 5, c.ReadTimeOut);
        ASSERT_TRUE(run.Run()) << c.Name;

        EXPECT_EQ(run.Info()->State(), ypsFailed) << c.Name;
        EXPECT_EQ(run.Info()->ErrorType(), c.ErrorType) << c.Name;
        EXPECT_TRUE(run.Info()->ErrorMsg().contains(QString::fromUtf8(c.Message)))
            << c.Name << ": " << run.Info()->ErrorMsg().toStdString();
        ASSERT_EQ(run.Errors.size(), 1) << c.Name;
        EXPECT_EQ(run.Errors[0], run.Info()->Url() + u'#' + run.Info()->ErrorMsg());
        EXPECT_EQ(run.Ends, 1);
        EXPECT_EQ(Entries(), QStringList()) << c.Name;
    }
}

// A connection that cannot be made ends the attempt after one try.
TEST_F(DownloadClientTest, AConnectionThatCannotBeMadeFailsTheAttemptAtOnce)
{
    // Speaks no TLS: every handshake fails.
    PlainListener listener;
    DownloadRun run(QStringLiteral("https://127.0.0.1:%1/x.bin").arg(listener.Port()), Dir.path(), 5, 3000);
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.Info()->State(), ypsFailed);
    EXPECT_EQ(run.Info()->ErrorType(), yetNormal);
    EXPECT_EQ(listener.Connections(), 1);
    EXPECT_EQ(Entries(), QStringList());
}

// A server that refuses HEAD or leaves it unanswered serves the file like any other: no HEAD is
// asked, and the first GET's answer splits the file.
TEST_F(DownloadClientTest, ServersThatRefuseHeadServeTheFile)
{
    // Signed and CDN URLs may refuse a HEAD they were not signed for, yet serve the GET.
    const std::pair<int, int> cases[] = {{405, 0}, {501, 0}, {0, 1500}, {400, 0}, {401, 0}, {403, 0}};
    for (const auto &[status, delay] : cases) {
        const std::string path = "/h" + std::to_string(status) + "-" + std::to_string(delay) + ".bin";
        FileServer::Reply reply;
        reply.Body = Pattern(200000);
        reply.HeadStatus = status;
        reply.HeadDelayMs = delay;
        Server.Add(path, reply);
        DownloadRun run(Server.Url(path), Dir.path(), 2, 500);
        ASSERT_TRUE(run.Run()) << path;

        EXPECT_EQ(run.Info()->State(), ypsFinished) << path << " " << run.Info()->ErrorMsg().toStdString();
        EXPECT_EQ(Server.GetRanges(path), (std::vector<std::string>{"", "bytes=100000-199999"}));
        EXPECT_EQ(Server.Requests(path).size(), 2u);
        EXPECT_EQ(run.Info()->FileSize(), qint64(reply.Body.size()));
        const QString name = QString::fromStdString(path.substr(1));
        EXPECT_EQ(Saved(name), Bytes(reply.Body));
        QFile::remove(Folder() + name);
    }
}

TEST_F(DownloadClientTest, RedirectsAreReportedAndSegmentsAskTheTarget)
{
    FileServer::Reply hop;
    hop.Location = "/r2";
    Server.Add("/r1", hop);
    hop.Location = "/final.bin";
    Server.Add("/r2", hop);
    FileServer::Reply reply;
    reply.Body = Pattern(300000);
    Server.Add("/final.bin", reply);
    DownloadRun run(Server.Url("/r1"), Dir.path(), 2);
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(run.Info()->State(), ypsFinished) << run.Info()->ErrorMsg().toStdString();
    EXPECT_TRUE(run.Info()->Redirected());
    EXPECT_EQ(run.Info()->Url(), Server.Url("/final.bin"));
    // Only the first GET goes through the hops.
    EXPECT_EQ(Server.GetRanges("/r1").size(), 1u);
    EXPECT_EQ(Server.GetRanges("/r2").size(), 1u);
    EXPECT_EQ(Server.GetRanges("/final.bin"), (std::vector<std::string>{"", "bytes=150000-299999"}));
    EXPECT_EQ(Saved(QStringLiteral("final.bin")), Bytes(reply.Body));
}

// Each attempt ends with one result, told once: how it ended, the address fetched after
// redirects, where the file is and what the server said.
TEST_F(DownloadClientTest, AnAttemptEndsWithOneResult)
{
    FileServer::Reply hop;
    hop.Location = "/landed.bin";
    Server.Add("/hop", hop);
    FileServer::Reply reply;
    reply.Body = Pattern(3000);
    Server.Add("/landed.bin", reply);
    FileServer::Reply gone;
    gone.GetStatus = 410;
    Server.Add("/gone.bin", gone);
    struct Row {
        const char *Path;
        TyaPersistentState State;
        TyaObjectErrorType ErrorType;
        int HttpStatus;
        const char *FinalPath;
        const char *SavedName;
        qint64 Bytes;
    };
    const Row rows[] = {
        {"/hop", ypsFinished, yetNone, 0, "/landed.bin", "landed.bin", 3000},
        {"/gone.bin", ypsFailed, yetFinal, 410, "/gone.bin", "", 0},
    };
    for (const Row &row : rows) {
        DownloadRun run(Server.Url(row.Path), Dir.path());
        QList<TyaDownloadResult> results;
        run.Client->OnResult = [&](TyaDownloadClient *, const TyaDownloadResult &AResult) { results.append(AResult); };
        ASSERT_TRUE(run.Run()) << row.Path;
        ASSERT_EQ(results.size(), 1) << row.Path;
        const TyaDownloadResult &result = results.first();
        EXPECT_EQ(result.State, row.State) << row.Path;
        EXPECT_EQ(result.ErrorType, row.ErrorType) << row.Path;
        EXPECT_EQ(result.HttpStatus, row.HttpStatus) << row.Path;
        EXPECT_EQ(result.Message.isEmpty(), row.State == ypsFinished) << result.Message.toStdString();
        EXPECT_EQ(result.FinalUrl, Server.Url(row.FinalPath)) << row.Path;
        EXPECT_EQ(result.SavedPath, *row.SavedName ? Folder() + QString::fromUtf8(row.SavedName) : QString());
        EXPECT_EQ(result.Bytes, row.Bytes) << row.Path;
    }
}

// Every link of a page, as the link extractor finds it, downloaded in its order into one
// folder: the name each file is saved under.
TEST_F(DownloadClientTest, SavedNamesWorkAsFiles)
{
    struct NameCase {
        const char *Link;       // below the server
        const char *Path;       // as the server sees it
        const char *ContentType;
        const char *Disposition;
        const char16_t *Saved;  // below the save folder
    };
    const std::string longName(400, 'n');
    const NameCase cases[] = {
        // The query names no file; equal names left over are numbered, in the extractor's order.
        {"/b.jpg?w=800", "/b.jpg", "image/jpeg", "", u"b(1).jpg"},
        {"/b.jpg?w=400", "/b.jpg", "image/jpeg", "", u"b.jpg"},
        // Two files on the server, two files here.
        {"/A.jpg", "/A.jpg", "image/jpeg", "", u"A.jpg"},
        {"/a.jpg", "/a.jpg", "image/jpeg", "", u"a.jpg"},
        {"/a%20b.png", "/a b.png", "image/png", "", u"a b.png"},
        {"/caf%C3%A9.png", "/caf\xC3\xA9.png", "image/png", "", u"caf\u00e9.png"},
        // The content type gives an extension the name lacks, or replaces that of a script.
        {"/img.php?id=3", "/img.php", "image/png", "", u"img.png"},
        {"/download", "/download", "image/gif; name=x", "", u"download.gif"},
        {"/photo", "/photo", "image/webp", "", u"photo.webp"},
        {"/blob", "/blob", "application/octet-stream", "", u"blob"},
        {"/unknown.v2", "/unknown.v2", "application/x-nothing-known", "", u"unknown.v2"},
        {"/Makefile", "/Makefile", "text/plain", "", u"Makefile.txt"},
        {"/photos/", "/photos/", "image/jpeg", "", u"index.jpg"},
        // Any other extension stays, whatever the server calls the file.
        {"/notes.md", "/notes.md", "text/plain", "", u"notes.md"},
        {"/song.opus", "/song.opus", "audio/ogg", "", u"song.opus"},
        // The server's name wins, made safe.
        {"/get?id=1", "/get", "application/pdf", "attachment; filename=\"report.pdf\"", u"report.pdf"},
        {"/dl?id=2", "/dl", "application/pdf",
         "attachment; filename=\"resume.pdf\"; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", u"r\u00e9sum\u00e9.pdf"},
        {"/up", "/up", "text/plain", "attachment; filename=\"../../x\"", u"x.txt"},
        {"/root", "/root", "text/plain", "attachment; filename=\"/etc/passwd\"", u"passwd.txt"},
        {"/dots", "/dots", "text/plain", "attachment; filename=\"..\"", u"dots.txt"},
        {"/named", "/named", "image/png", "attachment; filename=\"noext\"", u"noext.png"},
        // Never the form of a part file, which the next run's sweep would take for a leftover.
        {"/.trovex-abcdef.part", "/.trovex-abcdef.part", "application/octet-stream", "", u"#trovex-abcdef.part"},
        {"/part", "/part", "application/octet-stream", "attachment; filename=\".trovex-ghijkl.part\"",
         u"#trovex-ghijkl.part"},
        // Nothing hidden: "evil\u202Egnp.exe" would show as "evilexe.png".
        {"/rlo", "/rlo", "image/png", "attachment; filename*=UTF-8''evil%E2%80%AEgnp.exe", u"evilgnp.exe"},
        {"/zw", "/zw", "image/png", "attachment; filename*=UTF-8''%E2%80%8B%E2%81%A6", u"zw.png"},
    };
    std::map<QString, const NameCase *> byUrl;
    QString page;
    for (const NameCase &c : cases) {
        FileServer::Reply reply;
        reply.Body = c.Path;
        reply.ContentType = c.ContentType;
        reply.Disposition = c.Disposition;
        Server.Add(c.Path, reply);
        byUrl[Server.Url(c.Link)] = &c;
        page += QStringLiteral("<img src='%1'>").arg(Server.Url(c.Link));
    }
    FileServer::Reply longReply;
    longReply.Body = "long";
    longReply.Disposition = "attachment; filename=\"" + longName + ".txt\"";
    Server.Add("/long", longReply);
    page += QStringLiteral("<a href='%1'>").arg(Server.Url("/long"));

    TyaUrlParser parser;
    parser.SetPageUrl(Server.Url("/"));
    parser.ParseString(page);
    ASSERT_EQ(parser.ResultList().size(), qsizetype(std::size(cases)) + 1);
    QStringList expected;
    for (const QString &entry : parser.ResultList()) {
        const QString url = TyaUrlParser::EntryUrl(entry);
        DownloadRun run(url, Dir.path());
        ASSERT_TRUE(run.Run()) << url.toStdString();
        ASSERT_EQ(run.Info()->State(), ypsFinished) << url.toStdString() << run.Info()->ErrorMsg().toStdString();
        const QString saved = QDir(Dir.path()).relativeFilePath(run.Info()->LocalFileName());
        if (url.endsWith(u"/long")) {
            // Cut to fit a file system's 255 bytes, room left for a number, the extension kept.
            EXPECT_EQ(saved, QString::fromStdString(std::string(242, 'n') + ".txt"));
            expected.append(saved);
            continue;
        }
        ASSERT_TRUE(byUrl.count(url)) << url.toStdString();
        const NameCase &c = *byUrl[url];
        EXPECT_EQ(saved, QString::fromUtf16(c.Saved)) << c.Link;
        EXPECT_EQ(Saved(saved), QByteArray(c.Path)) << c.Link;
        expected.append(saved);
    }
    expected.sort();
    EXPECT_EQ(Entries(), expected);
}

// The size filter judges the first GET's answer: a file it rejects is given up at once and ends
// as finished, with nothing saved and no other segment asked for.
TEST_F(DownloadClientTest, TheSizeFilterJudgesTheFirstAnswer)
{
    const struct {
        size_t Size;
        const char *Bound;
        TyaFileFilter Filter;
        bool Kept;
    } cases[] = {{400000, "max", {0, 102399, 0, 0}, false},
                 {400000, "min", {102401, 0, 0, 0}, true},
                 {50000, "min", {102401, 0, 0, 0}, false},
                 {50000, "max", {0, 102399, 0, 0}, true}};
    for (const auto &c : cases) {
        const std::string path = "/s" + std::to_string(c.Size) + c.Bound + ".bin";
        FileServer::Reply reply;
        reply.Body = Pattern(c.Size);
        Server.Add(path, reply);
        DownloadRun run(Server.Url(path), Dir.path(), 4);
        run.Options.FileFilter = c.Filter;
        ASSERT_TRUE(run.Run()) << path;

        EXPECT_EQ(run.Info()->State(), ypsFinished) << path << " " << run.Info()->ErrorMsg().toStdString();
        EXPECT_EQ(run.Info()->FileSize(), qint64(c.Size)) << path;
        EXPECT_EQ(run.Ends, 1);
        EXPECT_EQ(run.Errors, QStringList());
        const QString name = QString::fromStdString(path.substr(1));
        EXPECT_EQ(Entries(), c.Kept ? QStringList{name} : QStringList()) << path;
        if (c.Kept)
            EXPECT_EQ(Saved(name), Bytes(reply.Body)) << path;
        else
            EXPECT_EQ(Server.GetRanges(path), std::vector<std::string>{""}) << path;
        QFile::remove(Folder() + name);
    }
}

TEST_F(DownloadClientTest, SaveHandlerThatStoresTheDataSuppressesTheFile)
{
    FileServer::Reply reply;
    reply.Body = Pattern(5000);
    Server.Add("/kept.bin", reply);
    DownloadRun run(Server.Url("/kept.bin"), Dir.path());
    QByteArray offered;
    QString offeredName;
    QThread *offeredOn = nullptr;
    run.Client->OnSave = [&](TyaDownloadClient *, const QString &AFileName, QIODevice *AData, bool &ASaved) {
        offeredName = AFileName;
        offered = AData->readAll();
        offeredOn = QThread::currentThread();
        ASaved = true;
    };
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.Info()->State(), ypsFinished);
    // The file is stored by its worker: the main thread never waits for the disk.
    EXPECT_NE(offeredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(offeredName, Folder() + QStringLiteral("kept.bin"));
    EXPECT_EQ(offered, Bytes(reply.Body));
    EXPECT_EQ(Entries(), QStringList());
}

struct HeldBodyCase {
    const char *Path;
    size_t Size;
    int ThreadCount;
    bool PartFile; // a part file holds the bytes when the file is stored
};

// A small file that comes whole in one transfer is held in memory and created once under its
// name; a large or split one still goes through its part file.
const HeldBodyCase kHeldBodyCases[] = {
    {"/small.bin", 5000, 5, false},
    {"/empty.bin", 0, 5, false},
    {"/bound.bin", 256 * 1024, 1, false},
    {"/large.bin", 256 * 1024 + 1, 1, true},
    {"/split.bin", 1000001, 3, true},
};

TEST_F(DownloadClientTest, SmallFilesAreWrittenOnceUnderTheirName)
{
    for (const HeldBodyCase &c : kHeldBodyCases) {
        FileServer::Reply reply;
        reply.Body = Pattern(c.Size);
        Server.Add(c.Path, reply);
        DownloadRun run(Server.Url(c.Path), Dir.path(), c.ThreadCount);
        QStringList atSave;
        run.Client->OnSave = [&](TyaDownloadClient *, const QString &, QIODevice *, bool &) { atSave = Entries(); };
        ASSERT_TRUE(run.Run()) << c.Path;

        EXPECT_EQ(run.Info()->State(), ypsFinished) << c.Path;
        const bool partFile = atSave.size() == 1 && atSave[0].startsWith(QStringLiteral(".trovex-"));
        EXPECT_EQ(partFile, c.PartFile) << c.Path << ": " << atSave.join(u' ').toStdString();
        EXPECT_EQ(atSave.size(), c.PartFile ? 1 : 0) << c.Path;
        const QString name = QString::fromUtf8(c.Path + 1);
        EXPECT_EQ(Entries(), QStringList{name}) << c.Path;
        EXPECT_EQ(Saved(name), Bytes(reply.Body)) << c.Path;
        QFile::remove(Folder() + name);
    }
}

// Another program takes the name between the choice and the write: the kernel refuses it, and
// the file takes the next number instead of failing or replacing the other's.
TEST_F(DownloadClientTest, ANameTakenAsASmallFileIsStoredGivesTheNextNumber)
{
    FileServer::Reply reply;
    reply.Body = Pattern(5000);
    Server.Add("/raced.bin", reply);
    DownloadRun run(Server.Url("/raced.bin"), Dir.path());
    bool raced = false;
    run.Client->OnSave = [&](TyaDownloadClient *, const QString &AFileName, QIODevice *, bool &) {
        QFile other(AFileName);
        if (!raced && other.open(QIODevice::WriteOnly))
            other.write("other");
        raced = true;
    };
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(run.Info()->State(), ypsFinished) << run.Info()->ErrorMsg().toStdString();
    EXPECT_EQ(run.Info()->LocalFileName(), Folder() + QStringLiteral("raced(1).bin"));
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("raced(1).bin"), QStringLiteral("raced.bin")}));
    EXPECT_EQ(Saved(QStringLiteral("raced.bin")), QByteArray("other"));
    EXPECT_EQ(Saved(QStringLiteral("raced(1).bin")), Bytes(reply.Body));
}

// The file-size limit of the process makes the write of a small file fail halfway.
TEST_F(DownloadClientTest, ASmallFileThatCannotBeWrittenLeavesNothingUnderItsName)
{
    FileServer::Reply reply;
    reply.Body = Pattern(5000);
    Server.Add("/full.bin", reply);
    DownloadRun run(Server.Url("/full.bin"), Dir.path());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Beyond the limit a write fails with EFBIG instead of the signal ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ended = run.Run();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended);

    EXPECT_EQ(run.Info()->State(), ypsFailed);
    EXPECT_EQ(run.Info()->ErrorType(), yetFinal);
    EXPECT_TRUE(run.Info()->ErrorMsg().startsWith(QStringLiteral("Failed Save File: %1full.bin").arg(Folder())))
        << run.Info()->ErrorMsg().toStdString();
    EXPECT_EQ(Entries(), QStringList());
}

TEST_F(DownloadClientTest, StopDuringTransferLeavesNothingAndReleasesTheClient)
{
    FileServer::Reply reply = FailingReply(400000);
    reply.StallMs = 1500;
    Server.Add("/slow.bin", reply);
    DownloadRun run(Server.Url("/slow.bin"), Dir.path(), 5, 10000);
    run.Client->OnClientStateChange = [](TyaDownloadClient *AClient) {
        if (AClient->ClientState() == ycsWorkBegin)
            AClient->Stop();
    };
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(run.Info()->State(), ypsFailed);
    EXPECT_EQ(run.Info()->ErrorType(), yetNormal);
    EXPECT_EQ(run.Info()->ErrorMsg(), QStringLiteral("Aborted"));
    EXPECT_EQ(run.Ends, 1);
    EXPECT_EQ(Entries(), QStringList());
}

// The first GET answers after Stop: no other segment starts.
TEST_F(DownloadClientTest, StopBeforeTheFirstAnswerStartsNoOtherSegment)
{
    FileServer::Reply reply;
    reply.Body = Pattern(300000);
    Server.Add("/late.bin", reply);
    DownloadRun run(Server.Url("/late.bin"), Dir.path(), 5, 3000);
    run.Start();
    run.Client->Stop();
    ASSERT_TRUE(run.Wait());

    EXPECT_EQ(run.Info()->State(), ypsFailed);
    EXPECT_EQ(run.Info()->ErrorMsg(), QStringLiteral("Aborted"));
    const std::vector<std::string> ranges = Server.GetRanges("/late.bin");
    EXPECT_LE(ranges.size(), 1u); // at most the first GET, which asks for no range
    EXPECT_EQ(ranges, std::vector<std::string>(ranges.size(), ""));
    EXPECT_EQ(Entries(), QStringList());
}

TEST_F(DownloadClientTest, TwoClientsSavingTheSameNameGetUniqueNames)
{
    FileServer::Reply reply;
    reply.Body = Pattern(250000);
    Server.Add("/same.bin", reply);
    DownloadRun first(Server.Url("/same.bin"), Dir.path(), 2);
    DownloadRun second(Server.Url("/same.bin"), Dir.path(), 2);
    first.Start();
    second.Start();
    ASSERT_TRUE(first.Wait());
    ASSERT_TRUE(second.Wait());

    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("same(1).bin"), QStringLiteral("same.bin")}));
    EXPECT_EQ(Saved(QStringLiteral("same.bin")), Bytes(reply.Body));
    EXPECT_EQ(Saved(QStringLiteral("same(1).bin")), Bytes(reply.Body));
}

TEST_F(DownloadClientTest, UncreatableSaveFolderFailsFinallyBeforeFetching)
{
    FileServer::Reply reply;
    reply.Body = Pattern(1000);
    Server.Add("/a.bin", reply);
    QFile blocker(Folder() + QStringLiteral("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = Folder() + QStringLiteral("blocker/sub");
    DownloadRun run(Server.Url("/a.bin"), folder);
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(run.Info()->State(), ypsFailed);
    EXPECT_EQ(run.Info()->ErrorType(), yetFinal);
    EXPECT_EQ(run.Info()->ErrorMsg(), QStringLiteral("Failed Save File: %1; url=%2\r\nError on create dir")
                                          .arg(folder, Server.Url("/a.bin")));
    EXPECT_EQ(Server.GetRanges("/a.bin").size(), 0u);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("blocker")});
}

TEST_F(DownloadClientTest, FtpDownloads)
{
    const std::string data = Pattern(300000);
    for (const bool answerSize : {true, false}) {
        TestFtpServer ftp(answerSize);
        ASSERT_TRUE(QDir().mkpath(ftp.Root() + QStringLiteral("pub")));
        QFile file(ftp.Root() + QStringLiteral("pub/f.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes(data));
        file.close();
        for (const bool withUser : {false, true}) {
            DownloadRun run(ftp.Url(QStringLiteral("/pub/f.bin"), withUser), Dir.path());
            ASSERT_TRUE(run.Run());
            EXPECT_EQ(run.Info()->State(), ypsFinished) << run.Info()->ErrorMsg().toStdString();
            EXPECT_EQ(run.Info()->FileSize(), qint64(data.size()));
            EXPECT_EQ(run.Client->ThreadItemCount(), 1);
            EXPECT_EQ(Saved(QStringLiteral("f.bin")), Bytes(data)) << answerSize << withUser;
            EXPECT_EQ(Entries(), QStringList{QStringLiteral("f.bin")});
            QFile::remove(Folder() + QStringLiteral("f.bin"));
        }
    }
}
