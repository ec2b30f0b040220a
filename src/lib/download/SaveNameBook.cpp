#include "download/SaveNameBook.h"

#include <QFileInfo>

#include <mutex>

namespace {

std::mutex &BookLock()
{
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
    const std::lock_guard lock(BookLock());
    const auto held = FHeld.constFind(AId);
    if (held != FHeld.cend())
        FHolders.remove(*held, AId);
    FHeld.insert(AId, AName);
    FHolders.insert(AName, AId);
}

void SaveNameBook::Release(quint64 AId)
{
    const std::lock_guard lock(BookLock());
    const auto held = FHeld.constFind(AId);
    if (held == FHeld.cend())
        return;
    FHolders.remove(*held, AId);
    FHeld.erase(held);
}

QString SaveNameBook::Save(quint64 AId, const std::function<QString(const TakenTest &ATaken)> &ASave)
{
    const std::lock_guard lock(BookLock());
    const QString name = ASave([this, AId](const QString &AName) { return Taken(AId, AName); });
    if (FReplaceFiles && !name.isEmpty())
        FGiven.insert(name);
    return name;
}

bool SaveNameBook::Taken(quint64 AId, const QString &AName) const
{
    for (auto it = FHolders.constFind(AName); it != FHolders.cend() && it.key() == AName; ++it) {
        if (it.value() < AId)
            return true;
    }
    // A folder of the name blocks even a file that may be replaced.
    const QFileInfo file(AName);
    return FReplaceFiles ? FGiven.contains(AName) || (file.isDir() && !file.isSymLink())
                         : file.isSymLink() || file.exists();
}
