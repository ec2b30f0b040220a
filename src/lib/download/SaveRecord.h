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
    // user did not change since, which Trovex may replace.
    std::optional<SavedFile> Untouched(const QString &AUrl) const;
    // A file on disk with the bytes AHash (and the size recorded), from whichever address.
    std::optional<SavedFile> SameContent(const QByteArray &AHash) const;
    // Records AFile, saved at APath, in place of what was recorded for its address.
    void Add(SavedFile AFile, const QString &APath);
    // Writes the whole record atomically and removes the journal. Best effort: a record that
    // cannot be written costs the next run its downloads again.
    void Compact();

private:
    bool IsOnDisk(const SavedFile &AFile) const;
    // True when the file ends in a torn line.
    bool Read(const QString &AFileName);
    // In place of what was known of its address; the caller holds the lock.
    void Remember(const SavedFile &AFile);
    void Append(const SavedFile &AFile);

    mutable std::mutex FLock;
    const QString FSaveFolder;
    const QString FFileName;
    const QString FJournalName;
    const bool FKeepDuplicates;
    // By UrlIdentityKey of the address.
    QHash<QString, SavedFile> FFiles;
    // Addresses by the hash of their bytes.
    QMultiHash<QByteArray, QString> FByHash;
    QFile FJournal;
    // The journal an earlier run left ends in a torn line: the first write starts a new line.
    bool FJournalTorn = false;
};
