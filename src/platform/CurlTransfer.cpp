#include "platform/CurlTransfer.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/NetError.h"
#include "platform/RateLimit.h"

using Clock = std::chrono::steady_clock;

namespace {

// libcurl (7.88) at times leaves a transfer waiting for an event that never comes, after an
// FTP passive-mode reply for one, until its one-second poll ends; waking this often keeps
// that from stalling every transfer.
constexpr int kPollMilliseconds = 20;

// More idle handles than workers ever run at once would only hold sockets open.
constexpr size_t kMaxIdleHandles = 64;

std::mutex gIdleLock;
std::vector<std::unique_ptr<CurlHandle>> gIdleHandles;

}

CurlHandle::CurlHandle()
{
    FEasy = curl_easy_init();
    FMulti = curl_multi_init();
}

CurlHandle::~CurlHandle()
{
    curl_multi_cleanup(FMulti);
    curl_easy_cleanup(FEasy);
}

std::unique_ptr<CurlHandle> TakeCurlHandle()
{
    {
        std::lock_guard lock(gIdleLock);
        if (!gIdleHandles.empty()) {
            std::unique_ptr<CurlHandle> handle = std::move(gIdleHandles.back());
            gIdleHandles.pop_back();
            return handle;
        }
    }
    return std::make_unique<CurlHandle>();
}

void GiveBackCurlHandle(std::unique_ptr<CurlHandle> AHandle)
{
    if (!AHandle)
        return;
    // Options go, connections and the DNS cache stay. A reset keeps the cookie store the
    // handle shared, which may end with its run: the handle lets it go first. libcurl 7.88
    // also loses its list of cookie file names in a reset without freeing it: emptied here.
    curl_easy_setopt(AHandle->Easy(), CURLOPT_COOKIEFILE, nullptr);
    curl_easy_setopt(AHandle->Easy(), CURLOPT_SHARE, nullptr);
    curl_easy_reset(AHandle->Easy());
    std::lock_guard lock(gIdleLock);
    if (gIdleHandles.size() < kMaxIdleHandles)
        gIdleHandles.push_back(std::move(AHandle));
}

void DropIdleCurlHandles()
{
    std::vector<std::unique_ptr<CurlHandle>> idle;
    {
        std::lock_guard lock(gIdleLock);
        idle.swap(gIdleHandles);
    }
}

long LowSpeedSeconds(int AReadTimeOut)
{
    return (3L * AReadTimeOut + 999) / 1000;
}

CURL *CurlHandle::Easy() const
{
    return FEasy;
}

CURLM *CurlHandle::Multi() const
{
    return FMulti;
}

CurlTransfer::CurlTransfer(const std::atomic<bool> &AAbort, const std::atomic<bool> *AAbortFlag, int AReadTimeOut,
                           const std::function<bool(qint64, qint64)> &AOnWork)
    : FAbort(AAbort)
    , FAbortFlag(AAbortFlag)
    , FReadTimeOut(AReadTimeOut)
    , FOnWork(AOnWork)
{
}

void CurlTransfer::SetTimeLimit(int AMilliseconds)
{
    FTimeLimit = AMilliseconds;
}

void CurlTransfer::Touch()
{
    FLastActivity = Clock::now();
}

void CurlTransfer::SetReporting(bool AReporting)
{
    FReporting = AReporting;
}

void CurlTransfer::StopQuietly()
{
    FSinkStopped = true;
}

bool CurlTransfer::Hold(qint64 AMs)
{
    if (AMs <= 0)
        return true;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(AMs);
    // In slices, so that a stop is not kept waiting.
    while (Clock::now() < until) {
        if (Aborted())
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(50)));
    }
    // The wait was ours, not the server's silence.
    FLastActivity = Clock::now();
    return true;
}

bool CurlTransfer::Aborted() const
{
    return FAbort.load() || (FAbortFlag && FAbortFlag->load());
}

int CurlTransfer::ProgressCallback(void *AUser, curl_off_t ATotal, curl_off_t ANow, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<CurlTransfer *>(AUser);
    if (transfer->Aborted())
        return 1;
    if (ANow > transfer->FSpent) {
        const qint64 wait = SpendTransferBudget(ANow - transfer->FSpent);
        transfer->FSpent = ANow;
        if (!transfer->Hold(wait))
            return 1;
    }
    const Clock::time_point now = Clock::now();
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->FLastActivity);
    if (idle.count() > transfer->FReadTimeOut) {
        transfer->FTimedOut = true;
        return 1;
    }
    const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->FStartTime);
    if (transfer->FTimeLimit > 0 && taken.count() > transfer->FTimeLimit) {
        transfer->FOverTime = true;
        return 1;
    }
    if (transfer->FOnWork && transfer->FReporting && ANow != transfer->FLastReported) {
        transfer->FLastReported = ANow;
        if (!transfer->FOnWork(ANow, ATotal)) {
            transfer->FStopped = true;
            return 1;
        }
    }
    return 0;
}

CURLcode CurlTransfer::Perform(const CurlHandle &AHandle)
{
    if (Aborted())
        throw NetError(NetError::Aborted, QStringLiteral("Aborted"));
    CURL *easy = AHandle.Easy();
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(FReadTimeOut));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, LowSpeedSeconds(FReadTimeOut));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, FErrorBuffer);
    // Log-ins from ~/.netrc ($NETRC names another file), as wget and aria2 take them; a URL's own
    // user and password win.
    curl_easy_setopt(easy, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
    const QByteArray netrc = qgetenv("NETRC");
    curl_easy_setopt(easy, CURLOPT_NETRC_FILE, netrc.isEmpty() ? nullptr : netrc.constData());
    FStartTime = Clock::now();
    FSpent = 0;
    Touch();
    const CURLcode code = Run(AHandle);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && FSinkStopped))
        return CURLE_OK;
    if (FOverTime)
        throw NetError(NetError::TimedOut, QStringLiteral("Not complete after %1 seconds.").arg(FTimeLimit / 1000.0));
    // libcurl's low-speed rule ends only a transfer that ran that long and whose bytes still
    // came; its other time-outs (connecting, an FTP reply) follow a silence of a read time-out.
    const Clock::time_point end = Clock::now();
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(end - FStartTime);
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(end - FLastActivity);
    if (!FTimedOut && code == CURLE_OPERATION_TIMEDOUT && ran.count() >= LowSpeedSeconds(FReadTimeOut) * 1000
        && idle.count() < FReadTimeOut)
        throw NetError(NetError::TimedOut, QStringLiteral("Too slow: less than %1 bytes a second for %2 seconds.")
                                               .arg(kLowSpeedBytes)
                                               .arg(LowSpeedSeconds(FReadTimeOut)));
    if (FTimedOut || code == CURLE_OPERATION_TIMEDOUT)
        throw NetError(NetError::TimedOut, QStringLiteral("Read timed out."));
    if (Aborted() || FStopped)
        throw NetError(NetError::Aborted, QStringLiteral("Aborted"));
    return code;
}

// What curl_easy_perform does, with a shorter wait between rounds.
CURLcode CurlTransfer::Run(const CurlHandle &AHandle)
{
    CURLM *multi = AHandle.Multi();
    CURLMcode status = curl_multi_add_handle(multi, AHandle.Easy());
    if (status != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    for (int running = 1; running && status == CURLM_OK;) {
        status = curl_multi_perform(multi, &running);
        if (running && status == CURLM_OK)
            status = curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE)
            code = message->data.result;
    }
    curl_multi_remove_handle(multi, AHandle.Easy());
    if (status != CURLM_OK)
        return status == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    return code;
}

QString CurlTransfer::Detail(CURLcode ACode) const
{
    const QString detail = QString::fromUtf8(FErrorBuffer);
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(ACode)) : detail;
}

NetError CurlTransfer::Error(CURLcode ACode) const
{
    switch (ACode) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return NetError(NetError::Unresolved, Detail(ACode));
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
        return NetError(NetError::Unreachable, Detail(ACode));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return NetError(NetError::Rejected, Detail(ACode));
    default:
        return NetError(NetError::Failure, Detail(ACode));
    }
}
