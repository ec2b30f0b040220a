#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <utility>

// The pixel sizes of saved files, read from their headers on a worker thread and kept by path.
// An invalid size means the file is no image Qt can read. Main thread only; waits for its
// worker when it goes.
class TyaSavedImageSizes : public QObject
{
    Q_OBJECT

public:
    explicit TyaSavedImageSizes(QObject *AParent = nullptr);
    ~TyaSavedImageSizes() override;

    // Whether the file's size is known: read, or learned elsewhere.
    bool IsKnown(const QString &APath) const;
    // The size, if known, without reading; invalid while it is not.
    QSize Known(const QString &APath) const;
    // Has the file's header read off this thread, unless its size is known or asked for
    // already; Learned follows.
    void Ask(const QString &APath);
    // A size learned elsewhere (by whoever decoded the file).
    void Remember(const QString &APath, QSize ASize);

signals:
    // Sizes asked for have arrived. Told once per batch, not per file: each notice may cost a
    // listener a pass over the whole list.
    void Learned();

private:
    using Batch = QList<std::pair<QString, QSize>>;

    void StartReading();
    void Arrived(const Batch &ABatch, bool ALast);

    QHash<QString, QSize> FSizes;
    // Asked for, not yet handed to the worker; and all asked for that have not arrived.
    QStringList FWanted;
    QSet<QString> FAsked;
    bool FReading = false;
    bool FStartPosted = false;
    std::atomic<bool> FStopping = false;
    QThreadPool FPool;
};
