#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/TestHttpServer.h"

// A large file served at one steady rate that all its connections share, as a real line would
// carry it, counting the body bytes it sends. Ranges are served (206) of the version If-Range
// names; for another version, or once told to ignore ranges, the whole body comes, 200.
class PacedFile
{
public:
    // ABody at APath, ABytesPerSecond for all connections together.
    PacedFile(const std::string &APath, const QByteArray &ABody, const std::string &AContentType,
              qint64 ABytesPerSecond);

    QString Url() const;
    TestHttpServer &Server();
    // The file changes on the server: ABody, with the ETag AETag.
    void Replace(const QByteArray &ABody, const std::string &AETag);
    void IgnoreRanges();
    // Body bytes sent so far.
    qint64 Sent() const;
    // The Range header of each GET so far (empty for none), forgotten then.
    std::vector<std::string> TakeRanges();

private:
    static constexpr size_t kPieceBytes = 32 * 1024;

    void Answer(const httplib::Request &ARequest, httplib::Response &AResponse);
    // Sends up to ALength bytes of ABody from AOffset, one piece, when the rate allows it.
    bool Send(const std::string &ABody, size_t AOffset, size_t ALength, httplib::DataSink &ASink);

    const std::string FPath;
    const std::string FContentType;
    const qint64 FBytesPerSecond;
    std::mutex FLock;
    std::shared_ptr<const std::string> FBody;
    std::string FETag = "\"1\"";
    bool FIgnoreRanges = false;
    std::vector<std::string> FRanges;
    std::mutex FPaceLock;
    std::chrono::steady_clock::time_point FDue;
    std::atomic<qint64> FSent{0};
    // Last, so destroyed first: its threads end before the state they use goes.
    TestHttpServer FServer;
};
