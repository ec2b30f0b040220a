#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/file.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "download/yDownload.h"
#include "download/DownloadClient.h"
#include "data/Settings.h"
#include "run/RunFlow.h"
#include "support/EventLoopWait.h"
#include "support/InstantClock.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"
#include "support/TestNginx.h"
#include "support/TestSite.h"

namespace {

class DownloadEngineTest : public ::testing::Test
{
protected:
    DownloadEngineTest()
    {
        Out = Home.Path() + QStringLiteral("out");
        TyaDownloadControllerInfo &info = Controller.DownloadInfo();
        info.OutputPath = Out;
        info.DownloadThreadCount = 3;
        info.PerThreadCount = 4;
        info.ReadTimeOut = 3000;
        // Retry gaps and host pauses are skipped; a site set to this clock still sees them.
        info.Clock = Clock;
        Controller.OnAllFinished = [this](TyaDownloadController *) { ++Finished; };
        Controller.OnError = [this](TyaDownloadController *ASender) { Errors.append(ASender->LastError()); };
    }
    ~DownloadEngineTest() override { WaitForWorkers(); }

    bool Run()
    {
        const int before = Finished;
        Controller.Start(ydmNormal);
        const bool finished = WaitFor([&] { return Finished > before; });
        WaitForWorkers();
        return finished;
    }
    // Queues ACount files that stall before they finish, without retries, and starts them.
    void StartStalledFiles(TestSite &ASite, int ACount)
    {
        TestSite::Reply slow;
        slow.ContentType = "image/jpeg";
        slow.Body = std::string(50000, 'x');
        slow.StallMs = 400;
        for (int i = 0; i < ACount; ++i) {
            ASite.Add("/s" + std::to_string(i) + ".jpg", slow);
            Controller.AddTask(ASite.Url("/s" + std::to_string(i) + ".jpg"), QString(), ypsNone, QString(), QString(),
                               false);
        }
        Controller.DownloadInfo().RetryCount = 0;
        Controller.Start(ydmNormal);
    }
    // Serves ACount small images, /p0.png on, on each site and queues them, the sites' in turn.
    void QueueImages(std::initializer_list<TestSite *> ASites, int ACount)
    {
        TestSite::Reply image;
        image.ContentType = "image/png";
        image.Body = "png bytes";
        for (int i = 0; i < ACount; ++i) {
            const std::string path = "/p" + std::to_string(i) + ".png";
            for (TestSite *site : ASites) {
                site->Add(path, image);
                Controller.AddTask(site->Url(path), QString(), ypsNone, QString(), QString(), false);
            }
        }
    }
    QStringList SavedFiles() const
    {
        QStringList files;
        QDir dir(Out);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            files.append(name);
        return files;
    }
    TyaPersistentState StateOf(int AIndex) const { return Controller.GetDownloadItem(AIndex)->State(); }

    TempHome Home;
    std::shared_ptr<InstantClock> Clock = std::make_shared<InstantClock>();
    QString Out;
    TyaDownloadController Controller;
    int Finished = 0;
    QStringList Errors;
};

}

TEST_F(DownloadEngineTest, AQueueIsSavedByteForByteUnderUniqueNames)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    QList<QByteArray> served;
    // Three files of one name finish at about the same time; a large one is split.
    for (const char *folder : {"/a/", "/b/", "/c/"})
        served.append(nginx.AddFile(QString::fromLatin1(folder) + QStringLiteral("x.jpg"), RandomBytes(5000, served.size())));
    served.append(nginx.AddFile(QStringLiteral("/big.bin"), RandomBytes(400000, 7)));
    for (int i = 0; i < 6; ++i)
        served.append(nginx.AddFile(QStringLiteral("/f%1.png").arg(i), RandomBytes(1000 + i * 20000, 100 + i)));
    for (const char *path : {"/a/x.jpg", "/b/x.jpg", "/c/x.jpg", "/big.bin", "/f0.png", "/f1.png", "/f2.png", "/f3.png",
                             "/f4.png", "/f5.png"})
        Controller.AddTask(nginx.Url(QString::fromLatin1(path)), QString(), ypsNone, QString(), QString(), false);

    ASSERT_TRUE(Run());
    EXPECT_EQ(Errors, QStringList());
    for (int i = 0; i < Controller.DownloadItemCount(); ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    QStringList names = SavedFiles();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("big.bin"), QStringLiteral("f0.png"), QStringLiteral("f1.png"),
                                  QStringLiteral("f2.png"), QStringLiteral("f3.png"), QStringLiteral("f4.png"),
                                  QStringLiteral("f5.png"), QStringLiteral("x(1).jpg"), QStringLiteral("x(2).jpg"),
                                  QStringLiteral("x.jpg")}));
    QList<QByteArray> sameName{ReadFileBytes(Out + QStringLiteral("/x.jpg")), ReadFileBytes(Out + QStringLiteral("/x(1).jpg")),
                               ReadFileBytes(Out + QStringLiteral("/x(2).jpg"))};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameName.contains(served[i])) << i;
    EXPECT_EQ(ReadFileBytes(Out + QStringLiteral("/big.bin")), served[3]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadFileBytes(Out + QStringLiteral("/f%1.png").arg(i)), served[4 + i]) << i;
    // The large file went over four segments: the first GET and three ranges.
    EXPECT_EQ(nginx.Requests().filter(QStringLiteral("GET /big.bin \"bytes=")).size(), 3)
        << nginx.Requests().join(u'\n').toStdString();
}

// Names go out in list order, whichever download ends first: the same command gives the same
// names every run.
// A run reads its options once, when it starts: options changed while it runs wait for the next
// run, also for the files it starts later.
TEST_F(DownloadEngineTest, OptionsChangedDuringARunWaitForTheNextRun)
{
    TestSite site;
    Controller.DownloadInfo().DownloadThreadCount = 1;
    QueueImages({&site}, 3);
    Controller.Start(ydmNormal);
    const QString elsewhere = Home.Path() + QStringLiteral("elsewhere");
    Controller.DownloadInfo().OutputPath = elsewhere;
    Controller.DownloadInfo().SaveType = 1;

    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    WaitForWorkers();
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(SavedFiles(), (QStringList{QStringLiteral("p0.png"), QStringLiteral("p1.png"), QStringLiteral("p2.png")}));
    EXPECT_FALSE(QDir(elsewhere).exists());
}

TEST_F(DownloadEngineTest, SameNamedFilesAreNamedInListOrder)
{
    TestSite site;
    TestSite::Reply slow;
    slow.ContentType = "image/jpeg";
    slow.Body = std::string(20000, 's');
    slow.StallMs = 300;
    TestSite::Reply fast = slow;
    fast.Body = "fast";
    fast.StallMs = 0;
    for (const char *name : {"photo-01.jpg", "photo-02.jpg"}) {
        site.Add(std::string("/thumbs/") + name, slow);
        site.Add(std::string("/full/") + name, fast);
    }
    for (const char *path : {"/thumbs/photo-01.jpg", "/full/photo-01.jpg", "/thumbs/photo-02.jpg", "/full/photo-02.jpg"})
        Controller.AddTask(site.Url(path), QString(), ypsNone, QString(), QString(), false);
    Controller.DownloadInfo().DownloadThreadCount = 4;

    ASSERT_TRUE(Run());
    EXPECT_EQ(Errors, QStringList());
    for (const QString &name : {QStringLiteral("photo-01"), QStringLiteral("photo-02")}) {
        EXPECT_EQ(ReadFileBytes(Out + u'/' + name + QStringLiteral(".jpg")), QByteArray::fromStdString(slow.Body));
        EXPECT_EQ(ReadFileBytes(Out + u'/' + name + QStringLiteral("(1).jpg")), "fast");
    }
}

// A gallery of small files costs one GET each and no HEAD; a large file whose server serves
// ranges is still split, its first GET going on as the first segment.
TEST_F(DownloadEngineTest, AGalleryCostsOneGetPerFileAndALargeFileIsStillSplit)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    const int count = 20;
    QList<QByteArray> served;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/g/p%1.jpg").arg(i);
        served.append(nginx.AddFile(path, RandomBytes(2000 + i * 4000, 300 + i)));
        Controller.AddTask(nginx.Url(path), QString(), ypsNone, QString(), QString(), false);
    }
    const QByteArray big = nginx.AddFile(QStringLiteral("/big.bin"), RandomBytes(400000, 9));
    Controller.AddTask(nginx.Url(QStringLiteral("/big.bin")), QString(), ypsNone, QString(), QString(), false);

    ASSERT_TRUE(Run());
    EXPECT_EQ(Errors, QStringList());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(ReadFileBytes(Out + QStringLiteral("/p%1.jpg").arg(i)), served[i]) << i;
    EXPECT_EQ(ReadFileBytes(Out + QStringLiteral("/big.bin")), big);
    // The first GET of the large file stops after its segment; the server logs it once it notices.
    ASSERT_TRUE(WaitFor([&] { return nginx.Requests().size() >= count + 4; }));
    QStringList requests = nginx.Requests();
    requests.sort();
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected.append(QStringLiteral("GET /g/p%1.jpg \"-\" 200").arg(i));
    expected += {QStringLiteral("GET /big.bin \"-\" 200"), QStringLiteral("GET /big.bin \"bytes=100000-199999\" 206"),
                 QStringLiteral("GET /big.bin \"bytes=200000-299999\" 206"),
                 QStringLiteral("GET /big.bin \"bytes=300000-399999\" 206")};
    expected.sort();
    EXPECT_EQ(requests, expected);
}

TEST_F(DownloadEngineTest, FailedFilesAreRetriedUnlessTheFailureIsFinal)
{
    TestSite site;
    site.SetClock(*Clock);
    TestSite::Reply flaky;
    flaky.ContentType = "image/png";
    flaky.Body = "png bytes";
    flaky.FailFirst = 2; // the first attempt and its first retry see a 500
    site.Add("/flaky.png", flaky);
    TestSite::Reply broken = flaky;
    broken.FailFirst = 1000;
    site.Add("/broken.png", broken);
    for (const char *path : {"/flaky.png", "/broken.png", "/missing.png"})
        Controller.AddTask(site.Url(path), QString(), ypsNone, QString(), QString(), false);
    Controller.DownloadInfo().RetryCount = 3;

    ASSERT_TRUE(Run());
    EXPECT_EQ(StateOf(0), ypsFinished);
    EXPECT_EQ(ReadFileBytes(Out + QStringLiteral("/flaky.png")), QByteArray("png bytes"));
    EXPECT_EQ(StateOf(1), ypsFailed);
    EXPECT_EQ(Controller.GetDownloadItem(1)->RetryCount(), 3);
    EXPECT_EQ(site.Count("GET", "/broken.png"), 4); // one attempt and three retries
    EXPECT_EQ(StateOf(2), ypsFailed);
    EXPECT_EQ(Controller.GetDownloadItem(2)->ErrorType(), yetFinal);
    EXPECT_EQ(site.Count("HEAD", "/missing.png") + site.Count("GET", "/missing.png"), 1); // 404 is not retried
    EXPECT_EQ(Errors.size(), 2 + 4 + 1);
    EXPECT_TRUE(Errors.last().startsWith(site.Url("/")));
    EXPECT_EQ(Controller.State(), yosNone);
    EXPECT_EQ(SavedFiles(), QStringList{QStringLiteral("flaky.png")});
}

TEST_F(DownloadEngineTest, AFailedUrlHoldingAHashReachesTheRunFlowWhole)
{
    TestSite site;
    const QString url = site.Url("/missing.png#part");
    TyaDownloadSettings settings;
    TyaRunFlow flow(settings, Controller);
    QStringList failures;
    bool ended = false;
    flow.OnFailure = [&](const QString &AUrl, const QString &AMessage) { failures.append(AUrl + u'\n' + AMessage); };
    flow.OnAllFinished = [&](TyaTaskStatus) { ended = true; };

    flow.DownloadUrls({url}, Out);
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    WaitForWorkers();
    const TyaUrlError &error = Controller.LastUrlError();
    EXPECT_EQ(error.Url, url);
    EXPECT_FALSE(error.Message.isEmpty());
    EXPECT_EQ(Controller.LastError(), url + u'#' + error.Message);
    EXPECT_EQ(failures, QStringList{url + u'\n' + error.Message});
}

TEST_F(DownloadEngineTest, StopLeavesNoFileAndANewStartFinishes)
{
    TestSite site;
    StartStalledFiles(site, 5);
    ASSERT_TRUE(WaitFor([&] { return site.Total("GET") >= 3; }));
    Controller.Stop();
    WaitForWorkers();
    EXPECT_EQ(Finished, 0);
    EXPECT_EQ(Controller.State(), yosNone);
    EXPECT_EQ(SavedFiles(), QStringList()); // not even a temporary file
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(StateOf(i) == ypsFailed || StateOf(i) == ypsPending) << i;

    ASSERT_TRUE(Run());
    EXPECT_EQ(SavedFiles().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
}

TEST_F(DownloadEngineTest, QueueBookkeeping)
{
    TyaDownloadItem *a = Controller.AddTask(QStringLiteral("http://h/a.zip"), QString(), ypsNone, QString(), QString(), false);
    EXPECT_EQ(Controller.AddTask(QStringLiteral("   "), QString(), ypsNone, QString(), QString(), false), nullptr);
    EXPECT_EQ(Controller.AddTask(QStringLiteral("HTTP://H/a.zip"), QString(), ypsPending, QString(), QString(), true), a);
    TyaDownloadItem *b =
        Controller.AddTask(QStringLiteral("https://h:81/a/b.zip"), QString(), ypsPending, QString(), QString(), false);
    EXPECT_EQ(b->Referer(), QStringLiteral("https://h:81")); // the default referer keeps the scheme
    EXPECT_EQ(Controller.Helper()->PendingCount(), 1);
    a->SetState(ypsFinished);
    EXPECT_EQ(Controller.GetRealDownloadCount(ydmNormal), 1);
    EXPECT_EQ(Controller.GetRealDownloadCount(ydmRestart), 2);
    EXPECT_EQ(Controller.GetRealDownloadCount(ydmSingle), 1);
    EXPECT_TRUE(Controller.DeleteTask(0));
    EXPECT_TRUE(Controller.DeleteTask(7));
    EXPECT_EQ(Controller.GetDownloadItem(0), b);
    b->SetUrl(QStringLiteral("https://h:81/moved.zip"));
    EXPECT_EQ(b->OriUrl(), QStringLiteral("https://h:81/moved.zip"));
    b->SetRedirected(true);
    b->SetUrl(QStringLiteral("https://h:81/again.zip"));
    EXPECT_EQ(b->OriUrl(), QStringLiteral("https://h:81/moved.zip"));
    // Everything finished already: the run ends at once, with nothing to do.
    b->SetState(ypsFinished);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Finished, 1);
}

// Paths are case sensitive on most servers: a repeat may differ only in the case of its scheme
// and host, so "A.jpg" and "a.jpg" are two entries.
TEST_F(DownloadEngineTest, RepeatsDifferOnlyInTheCaseOfSchemeAndHost)
{
    int added = 0;
    Controller.OnTaskAdded = [&](TyaDownloadItem *) { ++added; };
    const auto add = [&](const char *AUrl) {
        return Controller.AddTask(QString::fromLatin1(AUrl), QString(), ypsNone, QString(), QString(), true);
    };
    const struct {
        const char *Url;
        int Index;
    } cases[] = {{"http://h/A.jpg", 0}, {"http://h/a.jpg", 1}, {"HTTP://H/A.jpg", 0},
                 {"http://H/a.jpg", 1}, {"http://h/a.JPG", 2}, {"https://h/a.jpg", 3}};
    for (const auto &c : cases) {
        const TyaDownloadItem *item = add(c.Url);
        EXPECT_EQ(item, Controller.GetDownloadItem(c.Index)) << c.Url;
    }
    EXPECT_EQ(Controller.DownloadItemCount(), 4);
    EXPECT_EQ(added, 4);

    // An entry is found under the URL it has now, and positions follow deletions.
    TyaDownloadItem *moved = Controller.GetDownloadItem(0);
    moved->SetUrl(QStringLiteral("http://h/B.jpg"));
    EXPECT_EQ(add("http://H/B.jpg"), moved);
    TyaDownloadItem *second = Controller.GetDownloadItem(1);
    EXPECT_TRUE(Controller.DeleteTask(0));
    EXPECT_EQ(add("http://h/a.jpg"), second);
    EXPECT_EQ(Controller.Helper()->Items()->IndexOfUrl(QStringLiteral("http://h/B.jpg")), -1);
    EXPECT_NE(add("http://h/A.jpg"), nullptr);
    EXPECT_EQ(Controller.DownloadItemCount(), 4);
    EXPECT_EQ(added, 5);
}

// A failed entry waits at least a second before its next attempt, longer each time; the other
// entries download meanwhile.
TEST_F(DownloadEngineTest, RetriesWaitLongerEachTimeWhileOthersGoOn)
{
    TestSite site;
    site.SetClock(*Clock);
    TestSite::Reply fine;
    fine.ContentType = "image/png";
    fine.Body = "png bytes";
    site.Add("/fine.png", fine);
    TestSite::Reply flaky = fine;
    flaky.FailFirst = 3;
    site.Add("/flaky.png", flaky);
    for (const char *path : {"/flaky.png", "/fine.png"})
        Controller.AddTask(site.Url(path), QString(), ypsNone, QString(), QString(), false);
    Controller.DownloadInfo().DownloadThreadCount = 1;
    Controller.DownloadInfo().RetryCount = 3;

    ASSERT_TRUE(Run());
    EXPECT_EQ(StateOf(0), ypsFinished);
    EXPECT_EQ(StateOf(1), ypsFinished);
    const std::vector<qint64> attempts = site.Times("GET", "/flaky.png");
    ASSERT_EQ(attempts.size(), 4u);
    // Timers may fire a little early; the bound is generous the other way only.
    for (size_t i = 1; i < attempts.size(); ++i)
        EXPECT_GE(attempts[i] - attempts[i - 1], qint64(950 * i)) << i;
    const std::vector<qint64> fineGets = site.Times("GET", "/fine.png");
    ASSERT_EQ(fineGets.size(), 1u);
    EXPECT_LT(fineGets[0], attempts[1]);
}

TEST_F(DownloadEngineTest, ABusyServerIsAskedAgainNoSoonerThanItSays)
{
    const struct
    {
        const char *Path;
        int Status;
        const char *RetryAfter;
        qint64 MinGap;
    } cases[] = {{"/busy503.png", 503, "3", 2900}, {"/busy429.png", 429, "2", 1900}};
    TestSite site;
    site.SetClock(*Clock);
    for (const auto &c : cases) {
        TestSite::Reply busy;
        busy.ContentType = "image/png";
        busy.Body = "png bytes";
        busy.FailFirst = 1;
        busy.FailStatus = c.Status;
        busy.RetryAfter = c.RetryAfter;
        site.Add(c.Path, busy);
        Controller.AddTask(site.Url(c.Path), QString(), ypsNone, QString(), QString(), false);
    }
    Controller.DownloadInfo().RetryCount = 3;

    ASSERT_TRUE(Run());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
        const std::vector<qint64> attempts = site.Times("GET", cases[i].Path);
        ASSERT_EQ(attempts.size(), 2u) << i;
        EXPECT_GE(attempts[1] - attempts[0], cases[i].MinGap) << i;
    }
}

// A host's rate limit answers every request for a while; once it said how long to wait, its
// files wait together, while another host's files download meanwhile.
TEST_F(DownloadEngineTest, AHostThatSaysWaitIsPausedWholeWhileOtherHostsGoOn)
{
    TestSite busy;
    TestSite other("127.0.0.2");
    // The other host's files go on during the pause: it has to last in real time here.
    Controller.DownloadInfo().Clock = nullptr;
    busy.SetBusy(2000, "2");
    const int count = 8;
    QueueImages({&busy, &other}, count);
    const int threads = 2;
    Controller.DownloadInfo().DownloadThreadCount = threads;
    Controller.DownloadInfo().RetryCount = 3;

    ASSERT_TRUE(Run());
    for (int i = 0; i < Controller.DownloadItemCount(); ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    // Only the requests sent before the first answer came back met the wait, not one per file;
    // each of them cost its file one retry.
    const int waits = busy.BusyAnswers();
    EXPECT_GE(waits, 1);
    EXPECT_LE(waits, threads);
    EXPECT_EQ(busy.Total("GET"), count + waits);
    int retries = 0;
    for (int i = 0; i < count; ++i)
        retries += Controller.GetDownloadItem(2 * i)->RetryCount();
    EXPECT_EQ(retries, waits);
    std::vector<qint64> busyGets;
    qint64 lastOther = 0;
    for (int i = 0; i < count; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        const std::vector<qint64> times = busy.Times("GET", path);
        busyGets.insert(busyGets.end(), times.begin(), times.end());
        const std::vector<qint64> otherTimes = other.Times("GET", path);
        ASSERT_EQ(otherTimes.size(), 1u) << i;
        lastOther = std::max(lastOther, otherTimes.back());
    }
    std::sort(busyGets.begin(), busyGets.end());
    ASSERT_GT(busyGets.size(), size_t(waits));
    EXPECT_GE(busyGets[waits] - busyGets[0], 1900);
    EXPECT_LT(lastOther, busyGets[waits]);
}

// A host still busy when its pause ends is asked by one file, not by every file that waited.
TEST_F(DownloadEngineTest, AHostStillBusyAfterItsPauseIsAskedByOneFileAtATime)
{
    TestSite busy;
    busy.SetClock(*Clock);
    busy.SetBusy(1500, "1");
    const int count = 8;
    QueueImages({&busy}, count);
    const int threads = 4;
    Controller.DownloadInfo().DownloadThreadCount = threads;
    Controller.DownloadInfo().RetryCount = 3;

    ASSERT_TRUE(Run());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    // The first files all went at once; after the pause one asked, met the wait again, and the
    // others waited for it.
    EXPECT_LE(busy.BusyAnswers(), threads + 1);
    EXPECT_EQ(busy.Total("GET"), count + busy.BusyAnswers());
}

// No host gets more connections at once than the cap: one host's large file is split into no
// more segments than it allows, the other host's files wait for a free connection.
TEST_F(DownloadEngineTest, NoHostGetsMoreConnectionsThanTheCap)
{
    TestSite split;
    TestSite gallery("127.0.0.2");
    TestSite::Reply large;
    large.ContentType = "image/jpeg";
    large.Body = std::string(300000, 'x');
    large.AcceptRanges = true;
    large.PieceMs = 20;
    large.PieceBytes = 20000;
    split.Add("/large.jpg", large);
    Controller.AddTask(split.Url("/large.jpg"), QString(), ypsNone, QString(), QString(), false);
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = "png bytes";
    image.HoldMs = 150;
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        gallery.Add(path, image);
        Controller.AddTask(gallery.Url(path), QString(), ypsNone, QString(), QString(), false);
    }
    const int cap = 3;
    Controller.DownloadInfo().HostConnectionCount = cap;
    Controller.DownloadInfo().DownloadThreadCount = 12;
    Controller.DownloadInfo().PerThreadCount = 4;

    ASSERT_TRUE(Run());
    for (int i = 0; i < Controller.DownloadItemCount(); ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    EXPECT_EQ(split.Count("GET", "/large.jpg"), cap);
    for (const TestSite *site : {&split, &gallery}) {
        EXPECT_LE(site->MaxInFlight(), cap);
        EXPECT_EQ(site->MaxInFlight(), cap); // the cap is used, not undercut
    }
}

// A server that takes two requests at a time and answers 429 with Retry-After beyond them:
// every file comes, none is asked for inside a wait, the host is stepped down to what the server
// takes, and the next run starts there.
TEST_F(DownloadEngineTest, AHostThatRefusesConnectionsIsSteppedDownForThisRunAndTheNext)
{
    TestSite site;
    site.SetClock(*Clock);
    site.SetConnectionLimit(2, 2);
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = "png bytes";
    image.HoldMs = 30;
    const int count = 30;
    for (int i = 0; i < count; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        site.Add(path, image);
        Controller.AddTask(site.Url(path), QString(), ypsNone, QString(), QString(), false);
    }
    const QString limits = Home.Path() + QStringLiteral("HostLimits.txt");
    TyaDownloadControllerInfo &info = Controller.DownloadInfo();
    info.HostLimitsFile = limits;
    info.DownloadThreadCount = 8;
    info.RetryCount = 3;

    ASSERT_TRUE(Run());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    EXPECT_GE(site.BusyAnswers(), 1);
    EXPECT_EQ(site.EarlyRequests(), 0);
    EXPECT_EQ(ReadFileBytes(limits), QByteArray("127.0.0.1\t2\r\n"));

    const int refused = site.BusyAnswers();
    Controller.Start(ydmRestart);
    ASSERT_TRUE(WaitFor([&] { return Finished > 1; }));
    WaitForWorkers();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    EXPECT_EQ(site.BusyAnswers(), refused);
}

// A name that cannot resolve (a label longer than DNS allows, under the reserved .invalid: the
// resolver refuses it without asking any server) fails its first file without retries, and
// every other file of that host at once, with the resolver's words.
TEST_F(DownloadEngineTest, AHostWhoseNameDoesNotResolveFailsItsFilesAtOnce)
{
    const QString host = QString(70, u'a') + QStringLiteral(".invalid");
    TestSite site;
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = "png bytes";
    site.Add("/fine.png", image);
    const int count = 5;
    for (int i = 0; i < count; ++i)
        Controller.AddTask(QStringLiteral("http://%1/f%2.png").arg(host).arg(i), QString(), ypsNone, QString(),
                           QString(), false);
    Controller.AddTask(site.Url("/fine.png"), QString(), ypsNone, QString(), QString(), false);
    int attempts = 0;
    Controller.OnBeforeDownload = [&](const QString &AUrl, bool &) { attempts += AUrl.contains(host) ? 1 : 0; };
    Controller.DownloadInfo().DownloadThreadCount = 1;
    Controller.DownloadInfo().RetryCount = 3;

    ASSERT_TRUE(Run());
    EXPECT_EQ(attempts, 1);
    for (int i = 0; i < count; ++i) {
        const TyaDownloadItem *item = Controller.GetDownloadItem(i);
        EXPECT_EQ(item->State(), ypsFailed) << i;
        EXPECT_EQ(item->ErrorType(), yetFinal) << i;
        EXPECT_EQ(item->RetryCount(), 0) << i;
        EXPECT_TRUE(item->ErrorMsg().contains(QStringLiteral("resolve"), Qt::CaseInsensitive))
            << item->ErrorMsg().toStdString();
        EXPECT_TRUE(item->ErrorMsg().contains(host)) << item->ErrorMsg().toStdString();
    }
    EXPECT_EQ(StateOf(count), ypsFinished);
    ASSERT_EQ(Errors.size(), count) << Errors.join(u'\n').toStdString();
    for (const QString &error : std::as_const(Errors))
        EXPECT_TRUE(error.contains(QStringLiteral("resolve"), Qt::CaseInsensitive)) << error.toStdString();
}

TEST_F(DownloadEngineTest, ARestartDuringARunReportsNoStoppedClient)
{
    TestSite site;
    StartStalledFiles(site, 3);
    ASSERT_TRUE(WaitFor([&] { return site.Total("GET") >= 3; }));
    Controller.Start(ydmRestart);
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    WaitForWorkers();
    QCoreApplication::processEvents();
    EXPECT_EQ(Errors, QStringList());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    EXPECT_EQ(SavedFiles().size(), 3);
}

// Part files of a killed process would lie in the save folder forever, each allocated at full
// size; those of running downloads are held and stay.
TEST_F(DownloadEngineTest, PartFilesNoProcessHoldsAreRemovedAtTheStart)
{
    ASSERT_TRUE(QDir().mkpath(Out));
    const QByteArray content(100000, 'p');
    for (const char *name : {"/.trovex-Stale1.part", "/.trovex-Held12.part", "/keep.part"}) {
        QFile file(Out + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFile held(Out + QStringLiteral("/.trovex-Held12.part"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    TestSite site;
    TestSite::Reply slow;
    slow.ContentType = "image/jpeg";
    slow.Body = std::string(50000, 'x');
    slow.StallMs = 600;
    site.Add("/slow.jpg", slow);
    Controller.AddTask(site.Url("/slow.jpg"), QString(), ypsNone, QString(), QString(), false);
    Controller.Start(ydmNormal);
    ASSERT_TRUE(WaitFor([&] { return site.Total("GET") >= 1; }));
    // A second run over the same folder meanwhile takes nothing away from this one.
    TyaDownloadController other;
    other.DownloadInfo().OutputPath = Out;
    other.Start(ydmNormal);
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    WaitForWorkers();

    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(StateOf(0), ypsFinished);
    EXPECT_EQ(SavedFiles(), (QStringList{QStringLiteral(".trovex-Held12.part"), QStringLiteral("keep.part"),
                                         QStringLiteral("slow.jpg")}));
}

// A connection dropped in the middle of a large file: the retry asks only for the rest, of the
// version the first attempt had, and the file is saved whole.
TEST_F(DownloadEngineTest, ARetryAfterADroppedConnectionGoesOnWhereItStopped)
{
    const QByteArray body = RandomBytes(2 * 1024 * 1024, 11);
    TestSite site;
    TestSite::Reply reply;
    reply.ContentType = "image/jpeg";
    reply.Body = body.toStdString();
    reply.AcceptRanges = true;
    reply.ETag = "\"v1\"";
    reply.FaultyGets = 1;
    reply.DropAfter = 1500000;
    site.Add("/big.jpg", reply);
    Controller.DownloadInfo().PerThreadCount = 1;
    Controller.AddTask(site.Url("/big.jpg"), QString(), ypsNone, QString(), QString(), false);
    Controller.Start(ydmNormal);
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    WaitForWorkers();

    EXPECT_EQ(StateOf(0), ypsFinished);
    EXPECT_EQ(SavedFiles(), QStringList{QStringLiteral("big.jpg")});
    EXPECT_TRUE(ReadFileBytes(Out + QStringLiteral("/big.jpg")) == body);
    const std::vector<std::string> ranges = site.Ranges("GET", "/big.jpg");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "");
    EXPECT_TRUE(ranges[1].rfind("bytes=", 0) == 0 && ranges[1].rfind("bytes=0-", 0) != 0) << ranges[1];
}

// A file the server names as a part file is saved under another name, which the next run's
// sweep leaves alone, as it does a file that only resembles a part file.
TEST_F(DownloadEngineTest, TheSweepTakesNoSavedFileForAPartFile)
{
    TestSite site;
    TestSite::Reply file;
    file.ContentType = "application/octet-stream";
    file.Body = "served";
    site.Add("/.trovex-abcdef.part", file);
    Controller.AddTask(site.Url("/.trovex-abcdef.part"), QString(), ypsNone, QString(), QString(), false);
    Home.WriteFile(QStringLiteral("out/.trovex-notes.part"), "mine");
    ASSERT_TRUE(Run());
    EXPECT_EQ(StateOf(0), ypsFinished);

    TyaDownloadController next;
    next.DownloadInfo().OutputPath = Out;
    next.Start(ydmNormal);
    WaitForWorkers();
    EXPECT_EQ(SavedFiles(), (QStringList{QStringLiteral("#trovex-abcdef.part"), QStringLiteral(".trovex-notes.part")}));
    EXPECT_EQ(ReadFileBytes(Out + QStringLiteral("/#trovex-abcdef.part")), "served");
}

// The size a finished entry reports is what its saved file holds, also when no size was
// announced beforehand.
TEST_F(DownloadEngineTest, AFinishedEntryKnowsTheBytesOfItsSavedFile)
{
    TestSite site;
    TestSite::Reply unannounced;
    unannounced.ContentType = "application/octet-stream";
    unannounced.Body = std::string(3000, 'u');
    unannounced.StallMs = 1; // streamed in chunks, without a length
    site.Add("/unannounced.bin", unannounced);
    TestSite::Reply announced = unannounced;
    announced.Body = std::string(5000, 'a');
    announced.StallMs = 0;
    site.Add("/announced.bin", announced);
    for (const char *path : {"/unannounced.bin", "/announced.bin"})
        Controller.AddTask(site.Url(path), QString(), ypsNone, QString(), QString(), false);

    ASSERT_TRUE(Run());
    EXPECT_EQ(Controller.GetDownloadItem(0)->FileSize(), 3000);
    EXPECT_EQ(Controller.GetDownloadItem(1)->FileSize(), 5000);
}

// An ended client is taken up again for a later file: nothing of its last file, a failure
// least of all, reaches the entry it downloads next.
TEST_F(DownloadEngineTest, AClientTakenUpAgainCarriesNothingOfItsLastFile)
{
    TestSite site;
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = "png bytes";
    for (const char *path : {"/a.png", "/b.png", "/c.png"})
        site.Add(path, image);
    // One download at a time: the clients of the failures download the files after them
    // (which client is taken up for which file depends on when each is let go, so only what
    // each entry ends with is checked).
    const std::vector<const char *> paths{"/gone1.png", "/gone2.png", "/a.png", "/b.png", "/gone3.png", "/c.png"};
    for (const char *path : paths)
        Controller.AddTask(site.Url(path), QString(), ypsNone, QString(), QString(), false);
    Controller.DownloadInfo().DownloadThreadCount = 1;
    Controller.DownloadInfo().RetryCount = 0;

    ASSERT_TRUE(Run());
    for (int i = 0; i < int(paths.size()); ++i) {
        const TyaDownloadItem *item = Controller.GetDownloadItem(i);
        if (QString::fromLatin1(paths[size_t(i)]).startsWith(QStringLiteral("/gone"))) {
            EXPECT_EQ(item->State(), ypsFailed) << i;
            EXPECT_EQ(item->ErrorType(), yetFinal) << i;
            continue;
        }
        EXPECT_EQ(item->State(), ypsFinished) << i;
        EXPECT_EQ(item->ErrorType(), yetNone) << i;
        EXPECT_EQ(item->ErrorMsg(), QString()) << i;
        EXPECT_EQ(item->FileSize(), 9) << i;
        EXPECT_EQ(item->LocalFileName(), Out + QString::fromLatin1(paths[size_t(i)])) << i;
    }
    EXPECT_EQ(Errors.size(), 3);
}

TEST_F(DownloadEngineTest, TheProgressOfAFileOfUnknownSizeIsReported)
{
    TestSite site;
    TestSite::Reply unannounced;
    unannounced.ContentType = "image/png";
    unannounced.Body = std::string(60000, 'u');
    unannounced.StallMs = 300; // streamed without a length, the most of it after a pause
    site.Add("/unannounced.png", unannounced);
    Controller.AddTask(site.Url("/unannounced.png"), QString(), ypsNone, QString(), QString(), false);
    qint64 reported = 0;
    Controller.OnProgressChange = [&](TyaDownloadClient *AClient) {
        reported = qMax(reported, AClient->DownloadedBytes());
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(StateOf(0), ypsFinished);
    EXPECT_GT(reported, 0);
}

// The clients of a stopped run wind down after a new start; what they report reaches nothing of
// the new run, which downloads each entry once and ends once.
TEST_F(DownloadEngineTest, AStartRightAfterStopIsNotReachedByTheStoppedClients)
{
    TestSite site;
    StartStalledFiles(site, 3);
    ASSERT_TRUE(WaitFor([&] { return site.Total("GET") >= 3; }));
    Controller.Stop();
    ASSERT_TRUE(Run());
    QCoreApplication::processEvents();
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(Controller.EndCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StateOf(i), ypsFinished) << i;
    EXPECT_EQ(SavedFiles().size(), 3) << SavedFiles().join(u' ').toStdString();
}

// Stop Selected takes an entry out of the run while its file downloads; once deleted, the run
// still ends.
TEST_F(DownloadEngineTest, AnEntryStoppedAndDeletedWhileItDownloadsLetsTheRunEnd)
{
    TestSite site;
    StartStalledFiles(site, 2);
    ASSERT_TRUE(WaitFor([&] { return site.Total("GET") >= 2; }));
    Controller.GetDownloadItem(0)->SetState(ypsNone);
    ASSERT_TRUE(Controller.DeleteTask(0));
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    WaitForWorkers();
    EXPECT_EQ(Controller.DownloadItemCount(), 1);
    EXPECT_EQ(StateOf(0), ypsFinished);
}

// Stop Selected stops the entry's download: it stays stopped, nothing of it is saved, and
// the run ends with the other entry saved.
TEST_F(DownloadEngineTest, AnEntryStoppedWhileItDownloadsSavesNothing)
{
    TestSite site;
    StartStalledFiles(site, 2);
    ASSERT_TRUE(WaitFor([&] { return site.Total("GET") >= 2; }));
    Controller.GetDownloadItem(0)->SetState(ypsNone);
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    WaitForWorkers();
    EXPECT_EQ(StateOf(0), ypsNone);
    EXPECT_EQ(StateOf(1), ypsFinished);
    EXPECT_EQ(SavedFiles(), QStringList{QStringLiteral("s1.jpg")});
}
