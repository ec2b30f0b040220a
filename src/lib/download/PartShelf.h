#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// The part files a run may go on with, each under the address its download started from:
// those an earlier run or process left with a journal, and those this run's stopped or
// dropped downloads kept. Any thread.
class PartShelf
{
public:
    PartShelf();
    // Clears AFolder of the part files no process holds and no journal knows
    // (RemoveStalePartFiles) and shelves the others.
    explicit PartShelf(const QString &AFolder);

    // The part file kept for AUrl, taken off the shelf; empty when there is none.
    QString Take(const QString &AUrl);
    void Put(const QString &AUrl, const QString &APartFile);

private:
    std::mutex FLock;
    QHash<QString, QString> FParts;
};
