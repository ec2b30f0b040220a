// Random commands while a crawl and downloads run against a server that fails in every way the
// fault table knows. Seeded: a failure names the seed that replays its round
// (TROVEX_STRESS_SEED); TROVEX_STRESS_ROUNDS runs more rounds, scripts/stress.sh a campaign.
#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/Settings.h"
#include "download/yDownload.h"
#include "platform/WorkerThread.h"
#include "run/RunFlow.h"
#include "support/EventLoopWait.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

constexpr int kFiles = 12;
constexpr int kCommands = 14;
constexpr int kRetryCount = 1;
constexpr int kReadTimeOut = 1000;

enum Fault : std::uint8_t {
    fNone,
    fDropped,
    fShortBody,
    fWholeForRange,
    fWrongRange,
    fStall,
    fSlow,
    fServerError,
    fBusy,
    fHeadForbidden,
    fFinal,
    fFaultCount
};

struct ServedFile {
    std::string Path;
    QByteArray Body;
    // A fault that passes: the file must be saved by a run with retries.
    bool Heals;
};

// The faults of a file: some hit once, some every time, some are final.
TestSite::Reply FaultyReply(Fault AFault, bool AOnce, qsizetype ASize, QRandomGenerator &ARandom)
{
    TestSite::Reply reply;
    reply.ContentType = "image/jpeg";
    reply.AcceptRanges = ARandom.bounded(4) != 0;
    reply.FaultyGets = AOnce ? 1 : -1;
    const size_t cut = size_t(ARandom.bounded(qMax<qsizetype>(1, ASize / 2)) + 1);
    switch (AFault) {
    case fNone:
    case fFaultCount:
        break;
    case fDropped:
        reply.DropAfter = cut;
        reply.Chunked = true;
        break;
    case fShortBody:
        reply.DropAfter = cut;
        break;
    case fWholeForRange:
        reply.IgnoreRanges = true;
        break;
    case fWrongRange:
        reply.RangeShift = int(ARandom.bounded(1, 100));
        break;
    case fStall:
        reply.StallMs = kReadTimeOut + 500;
        break;
    case fSlow:
        // Within the read time-out: the download stays running while commands come.
        reply.StallMs = int(ARandom.bounded(100, kReadTimeOut / 2));
        reply.FaultyGets = -1;
        break;
    case fServerError:
        reply.FailFirst = AOnce ? 1 : 1000;
        break;
    case fBusy:
        reply.FailFirst = 1;
        reply.FailStatus = 503;
        reply.RetryAfter = "1";
        break;
    case fHeadForbidden:
        reply.HeadStatus = 403;
        break;
    case fFinal: {
        const int statuses[] = {401, 403, 404, 410};
        reply.GetStatus = statuses[ARandom.bounded(4)];
        break;
    }
    }
    return reply;
}

class StressRound
{
public:
    explicit StressRound(quint32 ASeed)
        : FRandom(ASeed)
        , FFlow(FSettings, FController)
    {
        FOut = FHome.Path() + QStringLiteral("out");
        FSettings.SetSavePath(FOut);
        FSettings.SetDownloadCount(3);
        FSettings.SetPerThreadCount(4);
        FSettings.SetAnalysisThreadCount(2);
        FSettings.SetRetryCount(kRetryCount);
        FSettings.SetReadTimeOut(kReadTimeOut);
        FSettings.SetAnalyzeReadTimeOut(kReadTimeOut);
        FSettings.SetOpenFolderAfterDownload(false);
        FFlow.SetSavePathText(FOut);
        // An attempt ends once, as its client reports: an entry reaches an end state from the
        // engine's hands (or from Stop Selected, whose client still reports), never from another.
        FController.OnTaskStateChanged = [this](TyaDownloadItem *AItem) {
            const TyaPersistentState before = FStates.value(AItem->Id(), ypsNone);
            if (IsPersistentStateEnded(AItem->State())) {
                EXPECT_TRUE(before == ypsStarting || before == ypsNone)
                    << "entry " << AItem->Id() << ": " << int(before) << " -> " << int(AItem->State());
            }
            FStates.insert(AItem->Id(), AItem->State());
        };
        FFlow.OnAllFinished = [this](TyaTaskStatus AFinished) {
            ++FEnded;
            // A run that says it ended has no entry left in its hands.
            if (AFinished == ytsDownloading) {
                EXPECT_EQ(FController.GetStateCount(ypsStarting), 0);
                EXPECT_EQ(FController.GetStateCount(ypsPending), 0);
            }
        };
        std::string index = "<html><body>";
        for (int i = 0; i < kFiles; ++i) {
            const qsizetype size = FRandom.bounded(3) == 0 ? FRandom.bounded(150000, 400000) : FRandom.bounded(1, 40000);
            const auto fault = Fault(FRandom.bounded(int(fFaultCount)));
            const bool once = fault != fFinal && FRandom.bounded(3) != 0;
            TestSite::Reply reply = FaultyReply(fault, once, size, FRandom);
            ServedFile file{"/f" + std::to_string(i) + ".jpg", RandomBytes(size, ASeed + quint32(i)),
                            fault == fNone || fault == fHeadForbidden || fault == fWholeForRange
                                || fault == fWrongRange || fault == fBusy || fault == fSlow || once};
            reply.Body = file.Body.toStdString();
            FSite.Add(file.Path, reply);
            index += "<a href=\"" + file.Path.substr(1) + "\">file</a>";
            FFiles.push_back(file);
        }
        FSite.AddPage("/index.html", index + "</body></html>");
    }

    void Run()
    {
        if (FRandom.bounded(2) == 0) {
            FFlow.DownloadCommand(FSite.Url("/index.html"), FOut);
        } else {
            QStringList urls;
            for (const ServedFile &file : FFiles)
                urls.append(FSite.Url(file.Path));
            FFlow.DownloadUrls(urls, FOut);
        }
        for (int i = 0; i < kCommands; ++i) {
            WaitFor([] { return false; }, int(FRandom.bounded(200)));
            Command();
        }
        // Half the rounds let the last command's run end by itself; a run that never ends hangs.
        if (FRandom.bounded(2) == 0) {
            ASSERT_TRUE(WaitFor([&] { return FFlow.Status() == ytsNone; }, 60000)) << "a run did not end";
        }
        FFlow.Stop();
        ASSERT_TRUE(WaitForWorkers(30000)) << "workers still running after Stop: " << WorkerThread::LiveCount();
        // A last run to its end: every file that can be saved is.
        if (FController.DownloadItemCount() == 0)
            return;
        const int ended = FEnded;
        const int pending = FController.GetRealDownloadCount(ydmNormal);
        FFlow.StartDownload(ydmNormal);
        if (pending > 0) {
            ASSERT_TRUE(WaitFor([&] { return FEnded > ended; }, 60000)) << "the last run did not end";
            // Each entry of the run ended once.
            EXPECT_EQ(FController.EndCount(), pending);
        }
        ASSERT_TRUE(WaitForWorkers(30000)) << "workers still running after the run: " << WorkerThread::LiveCount();
        Check();
    }

private:
    // Selected rows, as a list view hands them over: ascending positions.
    QList<int> Selection()
    {
        QList<int> rows;
        for (int i = 0; i < FController.DownloadItemCount(); ++i) {
            if (FRandom.bounded(3) == 0)
                rows.append(i);
        }
        return rows;
    }

    // One command the window would allow now, or two a user gives in a row.
    void Command()
    {
        const TyaTaskStatus status = FFlow.Status();
        switch (FRandom.bounded(10)) {
        case 0:
            FFlow.Stop();
            break;
        case 1:
            if (status == ytsNone)
                FFlow.StartDownload(ydmNormal);
            break;
        case 2:
            if (status != ytsAnalysising)
                FFlow.RestartAll();
            break;
        case 3:
            if (status != ytsAnalysising)
                FFlow.StartSelected(Selection());
            break;
        case 4:
            if (status != ytsAnalysising)
                FFlow.StopSelected(Selection());
            break;
        case 5:
            if (status != ytsAnalysising)
                DeleteRows(Selection());
            break;
        case 6:
            if (status != ytsAnalysising)
                FFlow.RetryFailed();
            break;
        case 7:
            if (status == ytsNone)
                FFlow.DownloadCommand(FSite.Url("/index.html"), FOut);
            break;
        case 8:
            // Stopped and started again while the stopped downloads still wind down.
            FFlow.Stop();
            FFlow.StartDownload(ydmNormal);
            break;
        case 9:
            if (status != ytsAnalysising) {
                const QList<int> rows = Selection();
                FFlow.StopSelected(rows);
                DeleteRows(rows);
            }
            break;
        }
    }

    // From the last to the first, as the list view deletes them; rows being downloaded stay.
    void DeleteRows(const QList<int> &ARows)
    {
        for (auto it = ARows.crbegin(); it != ARows.crend(); ++it)
            FController.DeleteTask(*it);
    }

    const ServedFile *FileOf(const QString &AUrl) const
    {
        for (const ServedFile &file : FFiles) {
            if (FSite.Url(file.Path) == AUrl)
                return &file;
        }
        return nullptr;
    }

    void Check()
    {
        EXPECT_EQ(WorkerThread::LiveCount(), 0);
        EXPECT_EQ(FController.State(), yosNone);
        EXPECT_EQ(FController.Helper()->PendingCount(), 0);
        EXPECT_EQ(FController.Helper()->DownloadingCount(), 0);
        const int count = FController.DownloadItemCount();
        int states = 0;
        for (TyaPersistentState state : {ypsNone, ypsPending, ypsStarting, ypsPaused, ypsFinished, ypsFailed})
            states += FController.GetStateCount(state);
        EXPECT_EQ(states, count);
        EXPECT_EQ(FController.GetStateCount(ypsFinished) + FController.GetStateCount(ypsFailed), count);
        QStringList saved;
        for (int i = 0; i < count; ++i) {
            const TyaDownloadItem *item = FController.GetDownloadItem(i);
            const ServedFile *file = FileOf(item->Url());
            ASSERT_NE(file, nullptr) << item->Url().toStdString();
            if (file->Heals) {
                EXPECT_EQ(item->State(), ypsFinished) << file->Path << ": " << item->ErrorMsg().toStdString();
            }
            if (item->State() != ypsFinished)
                continue;
            EXPECT_FALSE(saved.contains(item->LocalFileName())) << item->LocalFileName().toStdString();
            saved.append(item->LocalFileName());
            EXPECT_EQ(ReadFileBytes(item->LocalFileName()), file->Body) << item->LocalFileName().toStdString();
        }
        // Whatever lies in the folder, also from runs given up or restarted, is a whole file: no
        // part file and nothing cut short. A repeat has a number: "f3(1).jpg".
        static const QRegularExpression name(QStringLiteral("^(f\\d+)(\\(\\d+\\))?\\.jpg$"));
        for (const QString &entry : QDir(FOut).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QRegularExpressionMatch match = name.match(entry);
            ASSERT_TRUE(match.hasMatch()) << entry.toStdString();
            const ServedFile *file = FileOf(FSite.Url('/' + match.captured(1).toStdString() + ".jpg"));
            ASSERT_NE(file, nullptr) << entry.toStdString();
            EXPECT_EQ(ReadFileBytes(FOut + u'/' + entry), file->Body) << entry.toStdString();
        }
    }

    QRandomGenerator FRandom;
    TempHome FHome;
    TestSite FSite;
    QString FOut;
    std::vector<ServedFile> FFiles;
    TyaDownloadSettings FSettings;
    TyaDownloadController FController;
    TyaRunFlow FFlow;
    int FEnded = 0;
    // The last state each entry was seen to change to.
    QHash<quint64, TyaPersistentState> FStates;
};

quint32 EnvironmentNumber(const char *AName, quint32 ADefault)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(AName).toUInt(&ok);
    return ok ? value : ADefault;
}

}

TEST(DownloadStressTest, RandomCommandsAgainstAFaultyServer)
{
    const quint32 seed = EnvironmentNumber("TROVEX_STRESS_SEED", QRandomGenerator::system()->generate());
    const quint32 rounds = EnvironmentNumber("TROVEX_STRESS_ROUNDS", 2);
    for (quint32 round = 0; round < rounds && !HasFailure(); ++round) {
        const quint32 roundSeed = seed + round;
        std::fprintf(stderr, "stress round %u: TROVEX_STRESS_SEED=%u\n", round + 1, roundSeed);
        SCOPED_TRACE("replay with TROVEX_STRESS_SEED=" + std::to_string(roundSeed) + " TROVEX_STRESS_ROUNDS=1");
        StressRound(roundSeed).Run();
        WaitForWorkers();
    }
}
