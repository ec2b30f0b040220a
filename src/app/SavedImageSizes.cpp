#include "app/SavedImageSizes.h"

#include <QElapsedTimer>
#include <QImageReader>

namespace {

// How long the worker reads before it hands over what it has: sizes show within a tenth of a
// second, and ten thousand files cost the window's filter a few passes, not one per file.
constexpr qint64 BatchMs = 100;

QSize ReadSize(const QString &APath)
{
    // Only the header is read: the image itself is never decoded here.
    QImageReader reader(APath);
    return reader.canRead() ? reader.size() : QSize();
}

}

TyaSavedImageSizes::TyaSavedImageSizes(QObject *AParent)
    : QObject(AParent)
{
    FPool.setMaxThreadCount(1);
}

TyaSavedImageSizes::~TyaSavedImageSizes()
{
    // The worker posts its batches to this object: it must be done before the object goes.
    FStopping = true;
    FPool.waitForDone();
}

bool TyaSavedImageSizes::IsKnown(const QString &APath) const
{
    return FSizes.contains(APath);
}

QSize TyaSavedImageSizes::Known(const QString &APath) const
{
    return FSizes.value(APath);
}

void TyaSavedImageSizes::Ask(const QString &APath)
{
    if (FSizes.contains(APath) || FAsked.contains(APath))
        return;
    FAsked.insert(APath);
    FWanted.append(APath);
    // A filter asks once per row in one pass: the worker starts after it with all of them.
    if (!FReading && !FStartPosted) {
        FStartPosted = true;
        QMetaObject::invokeMethod(this, &TyaSavedImageSizes::StartReading, Qt::QueuedConnection);
    }
}

void TyaSavedImageSizes::Remember(const QString &APath, QSize ASize)
{
    FSizes.insert(APath, ASize);
}

void TyaSavedImageSizes::StartReading()
{
    FStartPosted = false;
    if (FReading || FWanted.isEmpty())
        return;
    FReading = true;
    FPool.start([this, paths = std::exchange(FWanted, {})] {
        Batch batch;
        QElapsedTimer clock;
        clock.start();
        for (const QString &path : paths) {
            if (FStopping)
                return;
            batch.append({path, ReadSize(path)});
            if (clock.elapsed() >= BatchMs) {
                QMetaObject::invokeMethod(
                    this, [this, batch = std::exchange(batch, {})] { Arrived(batch, false); }, Qt::QueuedConnection);
                clock.restart();
            }
        }
        QMetaObject::invokeMethod(this, [this, batch] { Arrived(batch, true); }, Qt::QueuedConnection);
    });
}

void TyaSavedImageSizes::Arrived(const Batch &ABatch, bool ALast)
{
    for (const auto &[path, size] : ABatch) {
        FSizes.insert(path, size);
        FAsked.remove(path);
    }
    if (ALast) {
        FReading = false;
        StartReading();
    }
    if (!ABatch.isEmpty())
        emit Learned();
}
