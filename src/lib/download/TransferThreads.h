#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "download/DownloadRecords.h"
#include "download/FileSave.h"
#include "download/PartFile.h"
#include "download/SaveRecord.h"
#include "foundation/NetworkThread.h"

class TyaDownloadClient;
class PartJournal;

// The header probe of one download: learns the size and headers, and makes the part file the
// segments are written into.
class TyaGetHeadThread : public TyaThread
{
    Q_OBJECT

public:
    // Copies the client's header record into AHeaderInfo, which it owns from then on.
    TyaGetHeadThread(TyaDownloadClient *AClient, std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo);
    ~TyaGetHeadThread() override;

    TyaDownloadClient *Client() const;
    // Cuts the thread off from a client that is being freed; main thread only.
    void DetachClient();
    TyaResponseHeaderInfo *ResponseHeaderInfo() const;
    // Main thread, once the run ended: the headers and the part file (or the failure) to the
    // client, unless the thread was told to stop or lost its client.
    void DeliverResult();

protected:
    void Execute() override;
    // The protocol probe on the created network client.
    virtual void GetHead(NetClient *AClient) = 0;
    virtual TyaObjectErrorType GetErrorType() const;
    TyaDownloadClient *FClient;
    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;
    bool FAnswered = false;
    bool FFailed = false;

private:
    std::shared_ptr<const TyaDownloadInfo> FInfo;
    std::shared_ptr<PartFileHold> FPartFile;
};

// The worker of one segment: fetches its byte range and writes it at its offset into the
// client's temporary file through its own file handle. The first transfer of a download
// without a probe starts knowing nothing of the file: its answer decides the segments, and
// whether the bytes need the part file; a small file that comes whole in this one transfer is
// held in memory and written once under its name. The segment that ends last stores the file
// under its unique name, on its own thread, and hands the outcome over with its end.
class TyaDownloadThread : public TyaThread
{
    Q_OBJECT

public:
    // Copies segment AIndex of the client and the client's header record (into AHeaderInfo,
    // owned from then on), and shares the client's part file and save plan.
    TyaDownloadThread(TyaDownloadClient *AClient, int AIndex, std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo);
    ~TyaDownloadThread() override;

    TyaDownloadClient *Client() const;
    // Cuts the thread off from a client that is being freed; main thread only.
    void DetachClient();
    const TyaThreadItem *ThreadItem() const;
    TyaResponseHeaderInfo *ResponseHeaderInfo() const;
    // Main thread, once the run ended: the segment's end (its bytes delivered, a refused range
    // or the failure) to the client, unless the thread was told to stop or lost its client.
    void DeliverResult();
    // The segment's bytes on disk so far; any thread. The main thread reads it a few times a
    // second (TyaDownloadClient::ReadProgress) instead of hearing of every write.
    qint64 Arrived() const;
    // Main thread: hands the first transfer's answer to the client when it waits here (see
    // TakeAnswer), unless the thread was told to stop or lost its client.
    void DeliverAnswer();

protected:
    void Execute() override;
    void DoExecute();
    virtual TyaObjectErrorType GetErrorType() const;
    // The protocol transfer of the segment; every body byte goes through WriteData.
    virtual void Download(NetClient *AClient) = 0;

    // Writes body bytes at the segment's next offset. False when they reach past the
    // segment's end; nothing is written then. The first transfer writes what fits and stops
    // there instead: the other segments fetch the rest.
    bool WriteData(const char *AData, qsizetype ASize);
    // This is the first transfer, and its answer has not been taken yet.
    bool AwaitsAnswer() const;
    // The first transfer's answer, before any body byte: makes this worker segment 0 of the
    // segments that answer calls for and reports it, with the part file (none while the bytes
    // are held in memory), to the client. An answer the client will refuse (a web page where
    // none is wanted, a size the filter rejects) is never saved. An answer that leaves the file
    // to this one transfer, with no journal to keep, waits for the main thread's next look at
    // the progress or for the end, so that a small file crosses over once.
    void TakeAnswer(std::shared_ptr<const TyaResponseHeaderInfo> AAnswer, bool AAcceptRanges);
    // The first transfer was redirected to ATarget, which names the file from now on.
    void Redirected(const QString &ATarget);
    // Posted, not waited for: the transfer goes on meanwhile. Reports reach the main thread in
    // the order sent and before the end notification, through the one queue of every worker
    // (PostToMain); none reaches a client that stopped this worker or let it go.
    void Post(std::function<void(TyaDownloadClient *)> AReport);
    // The range text's bounds are only sent when the download has several segments.
    bool Ranged() const;
    // A range request was not answered with exactly that range.
    void RangeRefused();
    // The bounds in bytes and pixels the file must keep to be saved.
    const TyaFileFilter &FileFilter() const;
    // A filter keeps the file out, for AReason: nothing of it is saved, and the client is told
    // to end the download as finished (TyaDownloadClient::KeepOut).
    void KeepOut(TyaFilteredOut AWhy, const QString &AReason);
    // The file saved before from this address, still on disk as saved: the first transfer asks
    // the server whether it changed since. None without a record.
    std::optional<SavedFile> KnownFile() const;
    // The server said AFile is the version it serves: it stays as it is, nothing is fetched or
    // saved. Before the answer is taken.
    void KeepKnownFile(const SavedFile &AFile);
    bool KeepsKnownFile() const;

    qint64 FWorkCount = 0;
    TyaThreadItem FThreadItem;
    TyaDownloadClient *FClient;
    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;

private:
    void CheckReceivedSize() const;
    // A file whose size nobody announced is judged by the bytes that came, once they all came.
    void JudgeArrivedSize();
    // Stores the file when this is the last of its segments to end.
    void SaveWhenLast();
    // The bytes go to the part file from now on (made when the download has none yet), with
    // those held in memory so far.
    void OpenPartFile();
    // Writes body bytes at the segment's next offset, or holds them in memory while the file is
    // small and comes in this one transfer.
    void KeepBytes(const char *AData, qsizetype ASize);
    // Puts the segment's first AWorkCount bytes on the disk, then records them in the journal.
    void RecordReceived(qint64 AWorkCount);
    // The same at the worker's end, however it ended; the journal's failure is not the file's.
    void KeepReceived();

    std::shared_ptr<PartFileHold> FPartFile;
    FileSavePlan FSavePlan;
    // The address the file is named by.
    QString FSaveUrl;
    // Segments of the download still to end, shared by its workers.
    std::shared_ptr<std::atomic<int>> FSegmentsLeft;
    // The client will refuse the first transfer's answer, or a filter kept the file out.
    bool FUnwanted = false;
    std::optional<FileSaveOutcome> FSaved;
    bool FRanged = false;
    // Segments the first transfer may split the file into; 0 for every other worker, and once
    // the answer was taken.
    int FSplitInto = 0;
    // Asks the host's cap for the segments beyond this one (TyaDownloadClient::SetSegmentGrant).
    std::function<int(int AWanted)> FSegmentGrant;
    bool FCutAtEnd = false;
    bool FRangeRefused = false;
    std::optional<SavedFile> FKeptFile;
    // Body bytes offered when they reached past the segment's end; 0 while they did not.
    qint64 FOverrun = 0;
    // Null while the bytes are held in FBody.
    std::unique_ptr<PartFileWriter> FFile;
    // The body of a new download that comes whole in this transfer, while it is small; saved
    // from here when no part file was made (SaveDownloadedBody).
    QByteArray FBody;
    // The part file's journal, when one is kept.
    PartJournal *FJournal = nullptr;
    qint64 FLastJournal = 0;
    // FWorkCount as the main thread may read it.
    std::atomic<qint64> FArrived{0};
    // The answer waiting for the main thread, with its part file; published by FAnswerWaits.
    std::shared_ptr<const TyaResponseHeaderInfo> FWaitingAnswer;
    std::shared_ptr<PartFileHold> FWaitingPartFile;
    std::atomic<bool> FAnswerWaits{false};
    enum Outcome { OutcomeNone, OutcomeData, OutcomeRangeRefused, OutcomeFailed } FOutcome = OutcomeNone;
};

// What a segment worker of one scheme has only to name: its header record (THeaderInfo), the
// client it makes (ANewClient) and its factory for the scheme's class table. TSelf, the
// scheme's worker, derives from it and adds the transfer itself (Download).
template <class TSelf, class THeaderInfo, TyaTCPClientClass ANewClient>
class TyaSchemeDownloadThread : public TyaDownloadThread
{
public:
    TyaSchemeDownloadThread(TyaDownloadClient *AClient, int AIndex)
        : TyaDownloadThread(AClient, AIndex, THeaderInfo::Create())
    {
    }

    static TyaDownloadThread *Create(TyaDownloadClient *AClient, int AIndex)
    {
        return new TSelf(AClient, AIndex);
    }

    THeaderInfo *ResponseHeaderInfo() const
    {
        return static_cast<THeaderInfo *>(FResponseHeaderInfo.get());
    }

protected:
    TyaTCPClientClass GetTCPClientClass() const override
    {
        return ANewClient;
    }
};
