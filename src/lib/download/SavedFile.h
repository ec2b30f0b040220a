#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file Trovex saved from one address into a save folder, and the version it was.
struct SavedFile
{
    QString Url;
    // The file's path, relative to the save folder.
    QString Name;
    qint64 Size = 0;
    QString ETag;
    QString LastModified;
    // SHA-256 of the file's bytes, in hex; empty until the record needed it. Equal bytes have
    // equal sizes, so a file is hashed only when a file of its size is recorded.
    QByteArray Hash;
    // The file's modification time on disk when it was recorded, in ms since the epoch; 0 when
    // not known (lines of earlier versions, which always hold a hash). A file that still shows
    // it holds the bytes Trovex saved, and its hash need not be made to tell.
    qint64 WrittenAt = 0;
};

// AFile as one line of a save record: a JSON object and a line feed; a hash or time not known
// is left out.
QByteArray SavedFileLine(const SavedFile &AFile);
// The line naming the save folder a record is of, which opens the record.
QByteArray SaveFolderLine(const QString &AFolder);
// The file a line of a record names; none for a line that is not a whole record of a file (the
// folder's line, a torn last line).
std::optional<SavedFile> ReadSavedFileLine(const QByteArray &ALine);
