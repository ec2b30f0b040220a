#include "platform/WorkerThread.h"

#include <QCoreApplication>

namespace {

std::atomic<int> gLiveCount{0};

}

WorkerThread::WorkerThread()
{
    ++gLiveCount;
    // Queued to this object's thread, the main thread, whatever thread emits finished.
    connect(this, &QThread::finished, this, &WorkerThread::DoTerminate, Qt::QueuedConnection);
}

WorkerThread::~WorkerThread()
{
    // A thread object is only destroyed after its run ended (self-freeing threads) or by an
    // owner that stopped it; waiting here keeps a running thread from touching freed memory.
    Terminate();
    wait();
    --gLiveCount;
}

int WorkerThread::LiveCount()
{
    return gLiveCount.load();
}

void WorkerThread::Start()
{
    start();
}

void WorkerThread::Terminate()
{
    FTerminated.store(true);
}

bool WorkerThread::Terminated() const
{
    return FTerminated.load();
}

const std::atomic<bool> *WorkerThread::TerminatedFlag() const
{
    return &FTerminated;
}

bool WorkerThread::FreeOnTerminate() const
{
    return FFreeOnTerminate;
}

void WorkerThread::SetFreeOnTerminate(bool AValue)
{
    FFreeOnTerminate = AValue;
}

void WorkerThread::Synchronize(const std::function<void()> &AMethod)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        AMethod();
        return;
    }
    QMetaObject::invokeMethod(app, AMethod, Qt::BlockingQueuedConnection);
}

void WorkerThread::run()
{
    try {
        Execute();
    } catch (...) {
        // Workers report their own failures; nothing may escape the thread.
    }
}

void WorkerThread::DoTerminate()
{
    if (OnTerminate)
        OnTerminate(this);
    if (FFreeOnTerminate)
        deleteLater();
}
