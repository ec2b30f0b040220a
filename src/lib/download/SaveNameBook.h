#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

// The save names of one run, shared by the main thread and the workers that save its files.
// Names go out in list order whichever download ends first: an entry that runs or waits for its
// retry holds the name its address gives it against every later entry of the list. Any thread;
// a save takes one lock of the whole process, so that no two saves anywhere pick a name and
// move a file there at once. Holding and releasing names take only the book's own lock: the
// main thread does not wait for a save's look at the disk and its move.
class SaveNameBook
{
public:
    // AReplaceFiles: a file on disk under a name the run saves to is replaced, except one this
    // run saved; off, every name on disk is taken.
    explicit SaveNameBook(bool AReplaceFiles);
    SaveNameBook(const SaveNameBook &) = delete;
    SaveNameBook &operator=(const SaveNameBook &) = delete;

    bool ReplaceFiles() const;
    // The entry AId holds AName from now on, in place of any name it held. Entry identities
    // grow in list order.
    void Hold(quint64 AId, const QString &AName);
    void Release(quint64 AId);

    // How ATaken tells a name in use on disk: by looking (an lstat per name tried), or not at
    // all, for a caller that creates its file exclusively and so lets the kernel tell it. A run
    // that replaces files always looks: a folder blocks a name even then.
    enum class DiskCheck { Look, ByCreate };

    // Runs ASave under the lock. ASave picks a name by asking ATaken of each it tries, stores the
    // file under it and returns it; that name is this run's from then on. An exception from
    // ASave passes through, and the name stays free.
    using TakenTest = std::function<bool(const QString &AName)>;
    QString Save(quint64 AId, const std::function<QString(const TakenTest &ATaken)> &ASave,
                 DiskCheck ACheck = DiskCheck::Look);

private:
    bool Taken(quint64 AId, const QString &AName, DiskCheck ACheck) const;
    // An entry before AId in the list holds AName.
    bool HeldBefore(quint64 AId, const QString &AName) const;

    const bool FReplaceFiles;
    // Over FHeld and FHolders; taken after the lock of the whole process, never before it.
    mutable std::mutex FHeldLock;
    QHash<quint64, QString> FHeld;
    QMultiHash<QString, quint64> FHolders;
    // The names this run saved files under, when it replaces files.
    QSet<QString> FGiven;
};
