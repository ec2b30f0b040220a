#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <stdexcept>

#include "foundation/StatesAndPools.h"
#include "foundation/NetworkThread.h"

namespace {

// A pool whose workers are plain objects; it can be told to refuse.
class TestPool : public TyaObjectManager
{
public:
    bool Refuse = false;
    QList<QObject *> Terminated;
    std::vector<std::unique_ptr<QObject>> Made;

    bool OnTerminate() const { return FOnTerminate; }
    // The end handler of a worker, as a pool subclass writes it.
    void WorkerEnded(QObject *AWorker)
    {
        if (!FOnTerminate)
            Delete(AWorker);
    }

protected:
    QObject *CreateObject(void *) override
    {
        if (Refuse)
            return nullptr;
        Made.push_back(std::make_unique<QObject>());
        return Made.back().get();
    }
    void TerminateObjects() override
    {
        while (!FList.isEmpty()) {
            QObject *worker = FList.takeLast();
            Terminated.append(worker);
            WorkerEnded(worker); // a worker that reports its end at once when stopped
        }
    }
};

bool WaitFor(const std::function<bool()> &ACondition)
{
    QDeadlineTimer deadline(10000);
    while (!ACondition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ACondition();
}

std::atomic<int> gClientsAlive{0};

class CountedClient : public NetClient
{
public:
    CountedClient() { ++gClientsAlive; }
    ~CountedClient() override { --gClientsAlive; }
};

class TestThread : public TyaThread
{
public:
    bool Throw = false;
    std::atomic<bool> SynchronizedOnMain{false};
    int ClientTimeOut = 0;

protected:
    TyaTCPClientClass GetTCPClientClass() const override
    {
        return [] { return std::unique_ptr<NetClient>(new CountedClient); };
    }
    void Execute() override
    {
        CreateTCPClient();
        struct Cleanup {
            TestThread *Self;
            ~Cleanup() { Self->FreeTCPClient(); }
        } cleanup{this};
        FTCPClient->SetReadTimeOut(FReadTimeOut);
        ClientTimeOut = FTCPClient->ReadTimeOut();
        if (Throw)
            throw std::runtime_error("network down");
        Synchronize([this] { SynchronizedOnMain = QThread::currentThread() == qApp->thread(); });
    }
};

}

TEST(ObjectStates, EndedStates)
{
    EXPECT_TRUE(IsPersistentStateEnded(ypsFinished));
    EXPECT_TRUE(IsPersistentStateEnded(ypsFailed));
    for (TyaPersistentState state : {ypsNone, ypsPending, ypsStarting, ypsPaused})
        EXPECT_FALSE(IsPersistentStateEnded(state));
}

TEST(ObjectManager, GrowsUpToTheLimit)
{
    TestPool pool;
    EXPECT_EQ(pool.GetAvailable(0, nullptr), nullptr);
    EXPECT_EQ(pool.GetAvailable(-1, nullptr), nullptr);
    QObject *first = pool.GetAvailable(2, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(pool.GetAvailable(2, nullptr), nullptr);
    EXPECT_EQ(pool.GetAvailable(2, nullptr), nullptr);
    EXPECT_EQ(pool.Count(), 2);
    pool.Delete(first);
    EXPECT_EQ(pool.Count(), 1);

    pool.Refuse = true;
    EXPECT_EQ(pool.GetAvailable(5, nullptr), nullptr);
    EXPECT_EQ(pool.Count(), 1);
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_TRUE(pool.Terminated.isEmpty()); // Clear forgets; it stops nothing
}

TEST(ObjectManager, TerminateStopsEachWorkerOnceFromTheLast)
{
    TestPool pool;
    QObject *a = pool.GetAvailable(3, nullptr);
    QObject *b = pool.GetAvailable(3, nullptr);
    pool.Terminate();
    EXPECT_EQ(pool.Terminated, (QList<QObject *>{b, a}));
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_FALSE(pool.OnTerminate());
}

TEST(WorkerThread, ReportsOnTheMainThreadAndFreesItsClient)
{
    QPointer<TestThread> thread = new TestThread;
    thread->SetReadTimeOut(1234);
    thread->SetFreeOnTerminate(true);
    bool endedOnMain = false;
    bool synchronized = false;
    int clientTimeOut = 0;
    thread->OnTerminate = [&](WorkerThread *AThread) {
        endedOnMain = QThread::currentThread() == qApp->thread();
        synchronized = static_cast<TestThread *>(AThread)->SynchronizedOnMain;
        clientTimeOut = static_cast<TestThread *>(AThread)->ClientTimeOut;
    };
    thread->Start();
    ASSERT_TRUE(WaitFor([&] { return thread.isNull(); })); // freed itself after the notification
    EXPECT_TRUE(endedOnMain);
    EXPECT_TRUE(synchronized);
    EXPECT_EQ(clientTimeOut, 1234);
    EXPECT_EQ(gClientsAlive, 0);
}

TEST(WorkerThread, AnErrorEndsTheRunQuietlyWithoutLeakingTheClient)
{
    TestThread thread;
    EXPECT_EQ(thread.ReadTimeOut(), 6000);
    thread.Throw = true;
    bool ended = false;
    thread.OnTerminate = [&](WorkerThread *) { ended = true; };
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_FALSE(thread.SynchronizedOnMain);
    EXPECT_EQ(gClientsAlive, 0);
    EXPECT_FALSE(thread.Terminated());
    thread.Terminate();
    EXPECT_TRUE(thread.Terminated());
}

// Runs its handler when an event is sent to it, as a window runs its close handler.
class EventHandler : public QObject
{
public:
    std::function<void()> OnEvent;

protected:
    bool event(QEvent *) override
    {
        OnEvent();
        return true;
    }
};

// A window's close handler waits for the workers two event deliveries deep, right after the
// loop that saw the last worker end; the wait must still see that worker freed.
TEST(WorkerThread, WaitForAllInACloseHandlerSeesAWorkerThatEndedJustBefore)
{
    auto *thread = new TestThread;
    thread->SetFreeOnTerminate(true);
    bool ended = false;
    thread->OnTerminate = [&](WorkerThread *) { ended = true; };
    thread->Start();
    // One pass at a time: the loop stops right after the pass that delivered the end.
    QDeadlineTimer deadline(10000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_TRUE(ended);
    EventHandler window;
    EventHandler closeHandler;
    window.OnEvent = [&] {
        QEvent close(QEvent::Close);
        QCoreApplication::sendEvent(&closeHandler, &close);
    };
    closeHandler.OnEvent = [] { WorkerThread::WaitForAll(); };
    QEvent close(QEvent::Close);
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_EQ(WorkerThread::LiveCount(), 0);
}

namespace {

// Posts its first report, waits until the main thread runs it, then posts the others and ends.
// Each report adds its name to the log on the main thread.
class ReportingThread : public WorkerThread
{
public:
    ReportingThread(QStringList &ALog, QStringList AReports)
        : FLog(ALog)
        , FReports(std::move(AReports))
    {
    }

    // Runs on the main thread inside the first report, before it is logged.
    std::function<void()> OnFirstReport;

protected:
    void Execute() override
    {
        for (const QString &report : std::as_const(FReports)) {
            PostToMain([this, report] {
                if (report == FReports.first()) {
                    FFirstCame = true;
                    if (OnFirstReport)
                        OnFirstReport();
                }
                FLog.append(report);
            });
            while (!FFirstCame && !Terminated())
                QThread::msleep(1);
        }
    }

private:
    QStringList &FLog;
    const QStringList FReports;
    std::atomic<bool> FFirstCame{false};
};

}

// A report that runs the event loop lets the later reports and the end through, in order.
TEST(WorkerThread, ReportsComeInOrderAndBeforeTheEndEvenWhenAReportRunsTheEventLoop)
{
    QStringList log;
    ReportingThread thread(log, {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});
    thread.OnFirstReport = [&] {
        thread.WaitFor();
        QCoreApplication::processEvents();
    };
    thread.OnTerminate = [&](WorkerThread *) { log.append(QStringLiteral("end")); };
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return log.contains(QStringLiteral("a1")); }));
    // The first report is logged once the loop it ran has returned.
    EXPECT_EQ(log, (QStringList{QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("end"), QStringLiteral("a1")}));
}

TEST(WorkerThread, ReportsOfAWorkerFreedBeforeTheyCameAreDropped)
{
    QStringList log;
    auto *thread = new ReportingThread(log, {QStringLiteral("late")});
    bool ended = false;
    thread->OnTerminate = [&](WorkerThread *) { ended = true; };
    thread->Start();
    thread->Terminate();
    thread->WaitFor();
    delete thread;
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(ended);
}
