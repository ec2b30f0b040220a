#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

class TyaSavedImageSizes;
struct TyaThumbnail;

// The gallery's thumbnails: made on worker threads as tiles are painted, newest request
// first, so the tiles in sight come before those scrolled past; requests beyond a few hundred
// are dropped (their tiles ask again when painted). Kept in memory up to a bound, and on disk
// in the cache folder by MakeThumbnail. Main thread only; waits for its workers when it goes.
class TyaThumbnailCache : public QObject
{
    Q_OBJECT

public:
    // AEdge: the largest width and height of a thumbnail. The pixel sizes learned while
    // decoding go to ASizes, which must outlive the cache.
    TyaThumbnailCache(TyaSavedImageSizes *ASizes, int AEdge, QObject *AParent = nullptr);
    ~TyaThumbnailCache() override;

    // The thumbnail of the saved file; a null image while it is being made (it is asked for
    // now, and Ready follows) or when the file is no image (IsImage says so).
    QImage Thumbnail(const QString &APath);
    bool IsImage(const QString &APath) const;
    // Where thumbnails are kept on disk.
    static QString Folder();

signals:
    void Ready(const QString &APath);

private:
    void StartNext();
    void Done(const QString &APath, const TyaThumbnail &AThumbnail);

    TyaSavedImageSizes *FSizes;
    int FEdge;
    QString FFolder;
    QCache<QString, QImage> FImages;
    QSet<QString> FNotImages;
    // Newest first.
    QList<QString> FPending;
    QSet<QString> FRunning;
    QThreadPool FPool;
};
