/*
 * Guards a map from starting address to part file with a mutex. The folder constructor fills it
 * from the sweep of stale part files.
 */
#include "download/PartShelf.h"

#include "download/PartFile.h"

PartShelf::PartShelf() = default;

PartShelf::PartShelf(const QString &AFolder)
    : FParts(RemoveStalePartFiles(AFolder))
{
}

QString PartShelf::Take(const QString &AUrl)
{
    const std::lock_guard lock(FLock);
    // Take removes the entry, so two downloads cannot both resume one part file.
    return FParts.take(AUrl);
}

void PartShelf::Put(const QString &AUrl, const QString &APartFile)
{
    const std::lock_guard lock(FLock);
    FParts.insert(AUrl, APartFile);
}
