#include "app/ThumbnailCache.h"

#include <QThread>

#include "app/SavedImageSizes.h"
#include "app/Thumbnail.h"
#include "platform/ProgramFolder.h"

namespace {

// Thumbnails kept in memory, in KiB: about 600 tiles of 160 pixels.
constexpr int MemoryBudgetKiB = 64 * 1024;
// Requests waiting beyond this many are the oldest, for tiles long scrolled past.
constexpr qsizetype MaxPending = 300;
// Decoding is disk and CPU work: at most two workers, and a core left for the window's thread.
int Workers()
{
    return qBound(1, QThread::idealThreadCount() - 1, 2);
}

}

TyaThumbnailCache::TyaThumbnailCache(TyaSavedImageSizes *ASizes, int AEdge, QObject *AParent)
    : QObject(AParent)
    , FSizes(ASizes)
    , FEdge(AEdge)
    , FFolder(Folder())
    , FImages(MemoryBudgetKiB)
{
    FPool.setMaxThreadCount(Workers());
}

TyaThumbnailCache::~TyaThumbnailCache()
{
    // A worker posts its result to this object: none may run once it is gone.
    FPool.clear();
    FPool.waitForDone();
}

QString TyaThumbnailCache::Folder()
{
    return ProgramFolder(ProgramFileKind::Cache) + QStringLiteral("thumbnails");
}

bool TyaThumbnailCache::IsImage(const QString &APath) const
{
    return !FNotImages.contains(APath);
}

QImage TyaThumbnailCache::Thumbnail(const QString &APath)
{
    if (const QImage *image = FImages.object(APath))
        return *image;
    if (FNotImages.contains(APath) || FRunning.contains(APath))
        return {};
    FPending.removeOne(APath);
    FPending.prepend(APath);
    if (FPending.size() > MaxPending)
        FPending.resize(MaxPending);
    StartNext();
    return {};
}

void TyaThumbnailCache::StartNext()
{
    while (!FPending.isEmpty() && FRunning.size() < FPool.maxThreadCount()) {
        const QString path = FPending.takeFirst();
        FRunning.insert(path);
        FPool.start([this, path, edge = FEdge, folder = FFolder] {
            const TyaThumbnail thumbnail = MakeThumbnail(path, edge, folder);
            QMetaObject::invokeMethod(this, [this, path, thumbnail] { Done(path, thumbnail); }, Qt::QueuedConnection);
        });
    }
}

void TyaThumbnailCache::Done(const QString &APath, const TyaThumbnail &AThumbnail)
{
    FRunning.remove(APath);
    FSizes->Remember(APath, AThumbnail.PixelSize);
    if (AThumbnail.Image.isNull())
        FNotImages.insert(APath);
    else
        FImages.insert(APath, new QImage(AThumbnail.Image), int(AThumbnail.Image.sizeInBytes() / 1024) + 1);
    emit Ready(APath);
    StartNext();
}
