// How the download engine meets each way a server can fail: one row per fault, a server's
// scripted reply and the outcome expected of a whole run with retries. A new fault joins as a row.
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "download/yDownload.h"
#include "platform/WorkerThread.h"
#include "support/EventLoopWait.h"
#include "support/InstantClock.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// Small files come in one piece; large ones are split where the server serves ranges.
constexpr qsizetype kSmall = 20000;
constexpr qsizetype kLarge = 300000;
constexpr int kRetryCount = 2;
constexpr int kReadTimeOut = 1000;
constexpr const char *kModified = "Tue, 02 Jan 2024 00:00:00 GMT";

struct FaultRow {
    const char *Name;
    qsizetype Size;
    TestSite::Reply Reply; // its body is Size bytes; no reply at all: the server has no such file
    bool Served;
    TyaPersistentState State;
    int Retries;
    // GETs the server saw; -1 where a split file's fallback cuts segments short, so that only
    // "more than one" is sure.
    int Gets;
    // The error kind the entry ends with; a finished entry carries none.
    TyaObjectErrorType ErrorType;
    // A part of the last error reported, when one was.
    const char *ErrorText;
    // From the first request for the file to its last GET, at least: the waits between attempts.
    qint64 MinSpanMs;
};

void PrintTo(const FaultRow &ARow, std::ostream *AOut)
{
    *AOut << ARow.Name;
}

const FaultRow kRows[] = {
    {"Sound", kSmall, {}, true, ypsFinished, 0, 1, yetNone, "", 0},
    {"SplitByRanges", kLarge, {.AcceptRanges = true}, true, ypsFinished, 0, 4, yetNone, "", 0},
    {"DroppedMidBodyOnce", kSmall, {.FaultyGets = 1, .DropAfter = 5000, .Chunked = true}, true, ypsFinished, 1, 2,
     yetNone, "transfer closed", 950},
    {"DroppedMidBodyAlways", kSmall, {.DropAfter = 5000, .Chunked = true}, true, ypsFailed, kRetryCount,
     kRetryCount + 1, yetNormal, "transfer closed", 2900},
    {"ShorterThanContentLengthOnce", kSmall, {.FaultyGets = 1, .DropAfter = 5000}, true, ypsFinished, 1, 2, yetNone,
     "transfer closed", 950},
    {"SegmentCutShortOnce", kLarge, {.AcceptRanges = true, .FaultyGets = 1, .DropAfter = 5000}, true, ypsFinished, 1,
     -1, yetNone, "transfer closed", 950},
    {"RangeAnsweredWhole", kLarge, {.AcceptRanges = true, .IgnoreRanges = true}, true, ypsFinished, 0, -1, yetNone, "",
     0},
    {"WrongContentRange", kLarge, {.AcceptRanges = true, .RangeShift = 7}, true, ypsFinished, 0, -1, yetNone, "", 0},
    {"RangeRefused416", kLarge, {.AcceptRanges = true, .RefuseRanges = true}, true, ypsFinished, 0, -1, yetNone, "",
     0},
    {"StallBeyondReadTimeOutOnce", kSmall, {.StallMs = 2500, .FaultyGets = 1}, true, ypsFinished, 1, 2, yetNone,
     "timed out", 950},
    {"Missing", kSmall, {}, false, ypsFailed, 0, 1, yetFinal, "404", 0},
    {"NotFoundAfterTheGet", kSmall, {.GetStatus = 404}, true, ypsFailed, 0, 1, yetFinal, "404", 0},
    {"Gone", kSmall, {.GetStatus = 410}, true, ypsFailed, 0, 1, yetFinal, "410", 0},
    {"Unauthorized", kSmall, {.GetStatus = 401}, true, ypsFailed, 0, 1, yetFinal, "401", 0},
    {"Forbidden", kSmall, {.GetStatus = 403}, true, ypsFailed, 0, 1, yetFinal, "403", 0},
    {"TrickleOnce", kSmall, {.PieceMs = 300, .FaultyGets = 1}, true, ypsFinished, 1, 2, yetNone, "too slow", 3900},
    {"SlowButSteady", kLarge, {.PieceMs = 100, .PieceBytes = 2000, .AcceptRanges = true}, true, ypsFinished, 0, 4,
     yetNone, "", 0},
    {"BusyWithRetryAfter", kSmall, {.FailFirst = 1, .FailStatus = 503, .RetryAfter = "2"}, true, ypsFinished, 1, 2,
     yetNone, "503", 1900},
    {"HeadForbiddenGetServed", kSmall, {.HeadStatus = 403}, true, ypsFinished, 0, 1, yetNone, "", 0},
    // A file that changes on the server while its segments come is saved whole in its new
    // version, never spliced from two.
    {"SplitByRangesOfOneVersion", kLarge, {.AcceptRanges = true, .ETag = "\"v1\"", .LastModified = kModified}, true,
     ypsFinished, 0, 4, yetNone, "", 0},
    {"ChangedWhileSplit", kLarge, {.AcceptRanges = true, .ETag = "\"v2\"", .StaleGets = 1}, true, ypsFinished, 0, -1,
     yetNone, "", 0},
    {"ChangedWhileSplitIfRangeIgnored", kLarge,
     {.AcceptRanges = true, .ETag = "\"v2\"", .IgnoreIfRange = true, .StaleGets = 1}, true, ypsFinished, 0, -1,
     yetNone, "", 0},
    {"ChangedWhileSplitByDate", kLarge, {.AcceptRanges = true, .LastModified = kModified, .StaleGets = 1}, true,
     ypsFinished, 0, -1, yetNone, "", 0},
    {"GrewWhileSplit", kLarge, {.AcceptRanges = true, .StaleGets = 1, .StaleCut = 1000}, true, ypsFinished, 0, -1,
     yetNone, "", 0},
    // No client takes a header this large: asking again would not help.
    {"HeaderOfOneMegabyte", kSmall, {.HeaderBytes = 1 << 20, .HeaderInOneLine = true}, true, ypsFailed, 0, 1,
     yetFinal, "header is too large", 0},
    {"HeaderLinesOfOneMegabyte", kSmall, {.HeaderBytes = 1 << 20}, true, ypsFailed, 0, 1, yetFinal,
     "header is too large", 0},
};

class DownloadFaultTableTest : public ::testing::TestWithParam<FaultRow>
{
protected:
    DownloadFaultTableTest()
    {
        Out = Home.Path() + QStringLiteral("out");
        TyaDownloadControllerInfo &info = Controller.DownloadInfo();
        info.OutputPath = Out;
        info.DownloadThreadCount = 1;
        info.PerThreadCount = 4;
        info.ReadTimeOut = kReadTimeOut;
        info.RetryCount = kRetryCount;
        // The waits between attempts are skipped, yet show in full between the site's times.
        info.Clock = Clock;
        Site.SetClock(*Clock);
        Controller.OnAllFinished = [this](TyaDownloadController *) { ++Finished; };
        Controller.OnError = [this](TyaDownloadController *ASender) { Errors.append(ASender->LastError()); };
    }
    ~DownloadFaultTableTest() override { WaitForWorkers(); }

    QStringList SavedFiles() const
    {
        return QDir(Out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // From the first request for APath to its last GET.
    qint64 Span(const std::string &APath) const
    {
        const std::vector<qint64> heads = Site.Times("HEAD", APath);
        const std::vector<qint64> gets = Site.Times("GET", APath);
        if (gets.empty())
            return 0;
        const qint64 first = heads.empty() ? gets.front() : std::min(heads.front(), gets.front());
        return gets.back() - first;
    }

    TempHome Home;
    std::shared_ptr<InstantClock> Clock = std::make_shared<InstantClock>();
    TestSite Site;
    QString Out;
    TyaDownloadController Controller;
    int Finished = 0;
    QStringList Errors;
};

}

TEST_P(DownloadFaultTableTest, ARunEndsAsTheRowSays)
{
    const FaultRow &row = GetParam();
    const std::string path = std::string("/") + row.Name + ".bin";
    const QByteArray body = RandomBytes(row.Size, quint32(row.Size));
    if (row.Served) {
        TestSite::Reply reply = row.Reply;
        reply.ContentType = "application/octet-stream";
        reply.Body = body.toStdString();
        Site.Add(path, reply);
    }
    Controller.AddTask(Site.Url(path), QString(), ypsNone, QString(), QString(), false);

    Controller.Start(ydmNormal);
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }, 30000));
    EXPECT_TRUE(WaitForWorkers());
    EXPECT_EQ(WorkerThread::LiveCount(), 0);
    EXPECT_EQ(Controller.State(), yosNone);
    EXPECT_EQ(Controller.EndCount(), 1);

    const TyaDownloadItem *item = Controller.GetDownloadItem(0);
    EXPECT_EQ(item->State(), row.State) << item->ErrorMsg().toStdString();
    EXPECT_EQ(item->RetryCount(), row.Retries);
    EXPECT_EQ(item->ErrorType(), row.ErrorType);
    const int gets = Site.Count("GET", path);
    if (row.Gets >= 0) {
        EXPECT_EQ(gets, row.Gets);
    } else {
        EXPECT_GT(gets, 1);
    }
    // Every failed attempt is reported once.
    EXPECT_EQ(Errors.size(), row.Retries + (row.State == ypsFailed ? 1 : 0)) << Errors.join(u'\n').toStdString();
    if (*row.ErrorText && !Errors.isEmpty()) {
        EXPECT_TRUE(Errors.last().startsWith(Site.Url(path) + u'#')) << Errors.last().toStdString();
        EXPECT_TRUE(Errors.last().contains(QString::fromUtf8(row.ErrorText), Qt::CaseInsensitive))
            << Errors.last().toStdString();
    }
    EXPECT_GE(Span(path), row.MinSpanMs);
    // A finished file is saved whole under its name; nothing else is left, not even a part file.
    if (row.State == ypsFinished) {
        const QString name = QString::fromUtf8(row.Name) + QStringLiteral(".bin");
        EXPECT_EQ(SavedFiles(), QStringList{name});
        EXPECT_EQ(ReadFileBytes(Out + u'/' + name), body);
        EXPECT_EQ(item->FileSize(), row.Size);
    } else {
        EXPECT_EQ(SavedFiles(), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadFaultTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow> &AInfo) { return std::string(AInfo.param.Name); });
