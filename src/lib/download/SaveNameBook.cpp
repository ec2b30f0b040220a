/*
 * Tracks the names a run's entries hold in two maps: each entry's name, and each name's holders.
 * Save runs the caller's picker under one lock for the whole process. The picker tests each name
 * it tries with Taken: a name held by an earlier entry is taken; when replacing, so is one given
 * earlier or a folder on disk; otherwise any entry on disk counts, when looking.
 */
#include "download/SaveNameBook.h"

#include <QFile>

#include <mutex>

#include <sys/stat.h>

namespace {

enum class Entry { None, Folder, Other };

// What AName is on disk, in one look that follows no link: a link, dangling or not, is Other.
Entry EntryAt(const QString &AName)
{
    struct stat info;
    if (::lstat(QFile::encodeName(AName).constData(), &info) != 0)
        return Entry::None;
    return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
}

std::mutex &BookLock()
{
    // Static, so every book in the process shares it. It is taken before FHeldLock, which
    // HeldBefore takes inside the picker.
    static std::mutex lock;
    return lock;
}

}

SaveNameBook::SaveNameBook(bool AReplaceFiles)
    : FReplaceFiles(AReplaceFiles)
{
}

bool SaveNameBook::ReplaceFiles() const
{
    return FReplaceFiles;
}

void SaveNameBook::Hold(quint64 AId, const QString &AName)
{
    const std::lock_guard lock(FHeldLock);
    const auto held = FHeld.constFind(AId);
    // Drops the old name first, so FHolders never lists an entry under a name it no longer holds.
    if (held != FHeld.cend())
        FHolders.remove(*held, AId);
    FHeld.insert(AId, AName);
    FHolders.insert(AName, AId);
}

void SaveNameBook::Release(quint64 AId)
{
    const std::lock_guard lock(FHeldLock);
    const auto held = FHeld.constFind(AId);
    if (held == FHeld.cend())
        return;
    FHolders.remove(*held, AId);
    FHeld.erase(held);
}

QString SaveNameBook::Save(quint64 AId, const std::function<QString(const TakenTest &ATaken)> &ASave,
                          DiskCheck ACheck)
{
    const std::lock_guard lock(BookLock());
    const QString name = ASave([this, AId, ACheck](const QString &AName) { return Taken(AId, AName, ACheck); });
    // Lets a later entry of this run never replace a file this run already saved.
    if (FReplaceFiles && !name.isEmpty())
        FGiven.insert(name);
    return name;
}

bool SaveNameBook::Taken(quint64 AId, const QString &AName, DiskCheck ACheck) const
{
    if (HeldBefore(AId, AName))
        return true;
    // A folder of the name blocks even a file that may be replaced.
    if (FReplaceFiles)
        return FGiven.contains(AName) || EntryAt(AName) == Entry::Folder;
    // With ByCreate and no replacing, only held names count as taken. The exclusive create finds
    // the rest.
    return ACheck == DiskCheck::Look && EntryAt(AName) != Entry::None;
}

bool SaveNameBook::HeldBefore(quint64 AId, const QString &AName) const
{
    const std::lock_guard lock(FHeldLock);
    for (auto it = FHolders.constFind(AName); it != FHolders.cend() && it.key() == AName; ++it) {
        // Only a smaller id blocks, so an entry never blocks itself, and a later entry never takes
        // a name from an earlier one.
        if (it.value() < AId)
            return true;
    }
    return false;
}
