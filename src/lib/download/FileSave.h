#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "download/DownloadRecords.h"

class QIODevice;
class PartFileHold;
class SaveNameBook;
class SaveRecord;
struct SavedFile;

// A finished download stored under its unique save name, by the worker that wrote its last
// byte, on that worker's thread.

// What a download is saved by; made by its client on the main thread before the workers start,
// read-only from then on.
struct FileSavePlan
{
    // The entry as its client had it: folder, naming scheme, tag; its address is the one the
    // save record knows the file by.
    std::shared_ptr<const TyaDownloadInfo> Info;
    // The run's names; the entry's identity (Info's Id) orders it against the entries holding one.
    std::shared_ptr<SaveNameBook> Names;
    // What was saved into the folder before and in this run; none keeps no record.
    std::shared_ptr<SaveRecord> Record;
    // Offered the data (read-only) before the file is stored; on the saving worker's thread. A
    // handler that stored them itself sets ASaved and nothing is written.
    std::function<void(const QString &AFileName, QIODevice *AData, bool &ASaved)> OnSave;
};

// How a save ended: the file's name, or the text of its final failure.
struct FileSaveOutcome
{
    // The name the file was saved under, or of the file that holds its bytes already (Kept);
    // empty when it was not saved.
    QString FileName;
    // Why it could not be saved; empty when it was.
    QString Error;
    TyaKeptFile Kept = ykfNone;
};

// The final failure of a file that could not be stored: "Failed Save File: NAME; url=URL",
// a CR LF and AText.
QString SaveFailureText(const QString &AFileName, const QString &AUrl, const QString &AText);

// Makes the entry's save folder when it is not there. Throws FileError with SaveFailureText
// when it cannot be made.
void MakeSaveFolder(const TyaDownloadInfo &AInfo);

// A new part file in the entry's save folder, sized to ASize when above 0. Throws FileError
// with SaveFailureText when the folder cannot be made or the file cannot be created.
std::shared_ptr<PartFileHold> CreateDownloadPartFile(const TyaDownloadInfo &AInfo, qint64 ASize);

// Stores APart under the unique name the file's address (AUrl, after redirects) and the answer
// that brought it (AAnswer) give. With a record: bytes already on disk are not written again,
// and a new version replaces the file saved from the same address, unless the user changed it.
FileSaveOutcome SaveDownloadedFile(const FileSavePlan &APlan, const QString &AUrl, PartFileHold &APart,
                                   const TyaResponseHeaderInfo &AAnswer);

// The same for a file that came whole in one transfer and is held in memory (ABody), in a save
// folder MakeSaveFolder made: the file is created under its unique name and written, with no
// part file, no rename and no look at each name tried, unless it replaces a file (then it is
// written into a part file beside it and renamed over it). The record hashes ABody.
FileSaveOutcome SaveDownloadedBody(const FileSavePlan &APlan, const QString &AUrl, const QByteArray &ABody,
                                   const TyaResponseHeaderInfo &AAnswer);

// A file fetched earlier (ACachedFile, whose bytes and address AVersion gives) moved to
// AFileName in the save folder ARecord keeps, by the same rules: bytes saved there already are
// not moved again (the outcome names the file holding them), a file Trovex saved from the
// address is replaced, else AFileName or the first free numbered name is taken ("name(1).jpg").
// A move across file systems copies. Any thread; AId orders the entry in ANames.
FileSaveOutcome SaveCachedFile(const QString &ACachedFile, const QString &AFileName, const SavedFile &AVersion,
                               SaveNameBook &ANames, quint64 AId, SaveRecord *ARecord);
