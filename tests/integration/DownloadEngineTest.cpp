#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "download/yDownload.h"
#include "download/DownloadClient.h"
#include "data/Settings.h"
#include "platform/WorkerThread.h"
#include "run/RunFlow.h"
#include "support/TempHome.h"
#include "support/TestNginx.h"
#include "support/TestSite.h"

namespace {

QByteArray RandomBytes(qsizetype ASize, quint32 ASeed)
{
    QByteArray data(ASize, Qt::Uninitialized);
    QRandomGenerator random(ASeed);
    for (char &c : data)
        c = char(random.generate() & 0xFF);
    return data;
}


bool WaitFor(const std::function<bool()> &ACondition, int AMs = 20000)
{
    QDeadlineTimer deadline(AMs);
    while (!ACondition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ACondition();
}

void WaitForWorkers()
{
    WaitFor([] { return WorkerThread::LiveCount() == 0; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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
    // The large file went over four ranges.
    EXPECT_EQ(nginx.Requests().filter(QStringLiteral("GET /big.bin \"bytes=")).size(), 4)
        << nginx.Requests().join(u'\n').toStdString();
}

TEST_F(DownloadEngineTest, FailedFilesAreRetriedUnlessTheFailureIsFinal)
{
    TestSite site;
    TestSite::Reply flaky;
    flaky.ContentType = "image/png";
    flaky.Body = "png bytes";
    flaky.FailFirst = 2; // the probe and its first retry see a 500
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
    EXPECT_EQ(site.Count("HEAD", "/broken.png"), 4); // one attempt and three retries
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
    TestSite::Reply slow;
    slow.ContentType = "image/jpeg";
    slow.Body = std::string(50000, 'x');
    slow.StallMs = 400;
    for (int i = 0; i < 5; ++i) {
        site.Add("/s" + std::to_string(i) + ".jpg", slow);
        Controller.AddTask(site.Url("/s" + std::to_string(i) + ".jpg"), QString(), ypsNone, QString(), QString(),
                           false);
    }
    Controller.DownloadInfo().RetryCount = 0;
    Controller.Start(ydmNormal);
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
    EXPECT_EQ(Controller.AddTask(QStringLiteral("HTTP://H/A.ZIP"), QString(), ypsPending, QString(), QString(), true), a);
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
