#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

#include "download/SavedFile.h"

// What was saved into one save folder, kept for the next runs in the user's data folder: a
// second run asks the server whether a file changed instead of fetching it again, replaces only
// files Trovex saved itself, and writes no second copy of bytes already saved. One file per save
// folder, named by a hash of the folder's canonical path, holds one JSON object a line; files
// that finish are appended to a journal beside it (one write each, not synced), and Compact
// folds the journal into the record at the end of a run. A killed process loses no line; a
// crashed system may lose the last few, whose files the next run fetches again. A record that
// is missing or cannot be read is empty: it costs downloads, never files. Any thread; every
// call takes the record's lock.
class SaveRecord
{
public:
    // The record of ASaveFolder kept in ARecordsFolder. With AKeepDuplicates, SameContent finds
    // nothing: every file is written, whatever it holds.
    SaveRecord(const QString &ARecordsFolder, const QString &ASaveFolder, bool AKeepDuplicates);
    SaveRecord(const SaveRecord &) = delete;
    SaveRecord &operator=(const SaveRecord &) = delete;

    // The record file of ASaveFolder in ARecordsFolder.
    static QString FileNameFor(const QString &ARecordsFolder, const QString &ASaveFolder);
    // The SHA-256 of the bytes of AFileName, in hex; empty when it cannot be read.
    static QByteArray FileHash(const QString &AFileName);

    // The full path of a recorded file.
    QString PathOf(const SavedFile &AFile) const;
    // The file saved from AUrl, when it is still on disk with the size recorded.
    std::optional<SavedFile> OnDisk(const QString &AUrl) const;
    // The file saved from AUrl, when it is still on disk holding the bytes recorded: one the
    // user did not change since, which Trovex may replace. Its time on disk tells, else its hash.
    std::optional<SavedFile> Untouched(const QString &AUrl) const;
    // The file saved from the address of AVersion, when it is on disk holding AVersion's bytes,
    // which lie at ABytesAt (a part file, a cached file) until they are saved, unless AVersion
    // comes hashed. The bytes are hashed only when a file of their size is on disk (equal bytes
    // have equal sizes), and the hash is kept in AVersion. Throws FileError when they must be and cannot be read.
    std::optional<SavedFile> AlreadyThere(SavedFile &AVersion, const QString &ABytesAt);
    // The same for a file on disk from whichever address.
    std::optional<SavedFile> SameContent(SavedFile &AVersion, const QString &ABytesAt);
    // Hashes AVersion's bytes now if those two would, so that they need not under a lock the
    // caller holds.
    void HashAhead(SavedFile &AVersion, const QString &ABytesAt);
    // Records AFile, saved at APath, in place of what was recorded for its address.
    void Add(SavedFile AFile, const QString &APath);
    // Writes the whole record atomically and removes the journal. Best effort: a record that
    // cannot be written costs the next run its downloads again.
    void Compact();

private:
    // The time on disk of AFile, when it is there with the size recorded.
    std::optional<qint64> WrittenAtOnDisk(const SavedFile &AFile) const;
    // The hash of the bytes AFile holds on disk, its time there AWrittenAt. A file as Trovex
    // left it keeps the hash made; one changed since is hashed anew each time.
    QByteArray HashOnDisk(SavedFile &AFile, qint64 AWrittenAt);
    static void HashVersion(SavedFile &AVersion, const QString &ABytesAt);
    // An address of AList under ASize whose file is on disk; those found gone leave the list.
    bool AnyOnDisk(QMultiHash<qint64, QString> &AList, qint64 ASize);
    // A file of AVersion's size that AlreadyThere or SameContent would hash it for.
    bool MayHold(const SavedFile &AVersion);
    // True when the file ends in a torn line.
    bool Read(const QString &AFileName);
    // In place of what was known of its address; the caller holds the lock.
    void Remember(const SavedFile &AFile);
    void Index(const SavedFile &AFile);
    void Unindex(const SavedFile &AFile);
    void Append(const SavedFile &AFile);

    mutable std::mutex FLock;
    const QString FSaveFolder;
    const QString FFileName;
    const QString FJournalName;
    const bool FKeepDuplicates;
    // By UrlIdentityKey of the address.
    QHash<QString, SavedFile> FFiles;
    // Addresses of hashed files by their hash and by their size, and of files not hashed yet by
    // their size. An address whose file was found gone leaves the lists by size for the run.
    QMultiHash<QByteArray, QString> FByHash;
    QMultiHash<qint64, QString> FHashedBySize;
    QMultiHash<qint64, QString> FUnhashed;
    QFile FJournal;
    // The journal an earlier run left ends in a torn line: the first write starts a new line.
    bool FJournalTorn = false;
};
