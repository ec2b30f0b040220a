#include "download/ProgressPoll.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "download/DownloadClient.h"

namespace {

constexpr int kPollIntervalMs = 250;

std::vector<TyaDownloadClient *> gWatched;
// Owned by the application, so that it goes before the event loop it runs in.
QPointer<QTimer> gTimer;

bool IsWatched(const TyaDownloadClient *AClient)
{
    return std::find(gWatched.cbegin(), gWatched.cend(), AClient) != gWatched.cend();
}

void Poll()
{
    // A handler of a client's progress may end or free another client: each is looked up again.
    const std::vector<TyaDownloadClient *> watched = gWatched;
    for (TyaDownloadClient *client : watched) {
        if (IsWatched(client))
            client->ReadProgress();
    }
}

}

void ProgressPoll::Watch(TyaDownloadClient *AClient)
{
    if (IsWatched(AClient))
        return;
    gWatched.push_back(AClient);
    if (!gTimer) {
        gTimer = new QTimer(QCoreApplication::instance());
        gTimer->setInterval(kPollIntervalMs);
        QObject::connect(gTimer, &QTimer::timeout, &Poll);
    }
    if (!gTimer->isActive())
        gTimer->start();
}

void ProgressPoll::Forget(TyaDownloadClient *AClient)
{
    const auto it = std::find(gWatched.begin(), gWatched.end(), AClient);
    if (it == gWatched.end())
        return;
    gWatched.erase(it);
    if (gWatched.empty() && gTimer)
        gTimer->stop();
}
