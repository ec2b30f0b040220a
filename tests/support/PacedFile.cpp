/*
 * Serves one body at one path, paced so that all connections together share FBytesPerSecond.
 * Answer logs the Range header and chooses either a whole 200 body or a range that httplib serves.
 * Every provider call then goes through Send, which books the next slot on the shared schedule
 * under FPaceLock, sleeps until that slot, writes one piece and adds to FSent.
 */
#include "support/PacedFile.h"

#include <algorithm>
#include <thread>
#include <utility>

PacedFile::PacedFile(const std::string &APath, const QByteArray &ABody, const std::string &AContentType,
                     qint64 ABytesPerSecond)
    : FPath(APath)
    , FContentType(AContentType)
    , FBytesPerSecond(ABytesPerSecond)
    , FBody(std::make_shared<const std::string>(ABody.toStdString()))
{
    FServer.Server().Get(APath, [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
        Answer(ARequest, AResponse);
    });
}

QString PacedFile::Url() const
{
    return FServer.Url(QString::fromStdString(FPath));
}

TestHttpServer &PacedFile::Server()
{
    return FServer;
}

void PacedFile::Replace(const QByteArray &ABody, const std::string &AETag)
{
    const std::lock_guard lock(FLock);
    // Answers already under way keep the body they captured; only later requests get this one.
    FBody = std::make_shared<const std::string>(ABody.toStdString());
    FETag = AETag;
}

void PacedFile::IgnoreRanges()
{
    const std::lock_guard lock(FLock);
    FIgnoreRanges = true;
}

qint64 PacedFile::Sent() const
{
    return FSent;
}

std::vector<std::string> PacedFile::TakeRanges()
{
    const std::lock_guard lock(FLock);
    return std::exchange(FRanges, {});
}

void PacedFile::Answer(const httplib::Request &ARequest, httplib::Response &AResponse)
{
    std::shared_ptr<const std::string> body;
    bool whole = false;
    {
        const std::lock_guard lock(FLock);
        FRanges.push_back(ARequest.get_header_value("Range"));
        body = FBody;
        // The body is whole only when a range was asked and either ranges are ignored or If-Range
        // names another ETag. With no Range at all, the sized provider below sends the whole body
        // anyway.
        whole = !ARequest.ranges.empty()
                && (FIgnoreRanges || (ARequest.has_header("If-Range") && ARequest.get_header_value("If-Range") != FETag));
        AResponse.set_header("ETag", FETag);
    }
    AResponse.set_header("Accept-Ranges", "bytes");
    if (whole) {
        // Streamed, so the library applies no range.
        AResponse.status = 200;
        AResponse.set_chunked_content_provider(FContentType, [this, body](size_t AOffset, httplib::DataSink &ASink) {
            if (!Send(*body, AOffset, body->size() - AOffset, ASink))
                return false;
            // The answer ends after the piece that reaches the end: with an 80 KiB body, offset 64
            // KiB sends 16 KiB, and 64 + 32 >= 80 finishes it.
            if (AOffset + kPieceBytes >= body->size())
                ASink.done();
            return true;
        });
        return;
    }
    AResponse.set_content_provider(body->size(), FContentType,
                                   [this, body](size_t AOffset, size_t ALength, httplib::DataSink &ASink) {
                                       return Send(*body, AOffset, ALength, ASink);
                                   });
}

bool PacedFile::Send(const std::string &ABody, size_t AOffset, size_t ALength, httplib::DataSink &ASink)
{
    const size_t size = std::min(ALength, kPieceBytes);
    std::chrono::steady_clock::time_point due;
    {
        const std::lock_guard lock(FPaceLock);
        // Taking the later of the schedule and now keeps idle time from turning into a burst. At
        // 65536 bytes per second, a 32 KiB piece moves the schedule on by 500000 microseconds.
        FDue = std::max(FDue, std::chrono::steady_clock::now())
               + std::chrono::microseconds(qint64(size) * 1000000 / FBytesPerSecond);
        due = FDue;
    }
    std::this_thread::sleep_until(due);
    if (!ASink.write(ABody.data() + AOffset, size))
        return false;
    FSent += qint64(size);
    return true;
}
