#include "foundation/NetworkThread.h"

#include "platform/FileError.h"
#include "platform/NetError.h"

namespace {

std::unique_ptr<NetClient> NewNetClient()
{
    return std::make_unique<NetClient>();
}

}

QString ExceptionText(const std::exception &AError)
{
    if (const auto *net = dynamic_cast<const NetError *>(&AError))
        return net->Message();
    if (const auto *file = dynamic_cast<const FileError *>(&AError))
        return file->Message();
    return QString::fromUtf8(AError.what());
}

TyaThread::TyaThread() = default;

TyaThread::~TyaThread()
{
    // The client may still be in use by a run; it must not be freed under it.
    Terminate();
    WaitFor();
}

int TyaThread::ReadTimeOut() const
{
    return FReadTimeOut;
}

void TyaThread::SetReadTimeOut(int AMilliseconds)
{
    FReadTimeOut = AMilliseconds;
}

void TyaThread::SetCookies(std::shared_ptr<CookieStore> AStore)
{
    FCookies = std::move(AStore);
}

TyaTCPClientClass TyaThread::GetTCPClientClass() const
{
    return &NewNetClient;
}

void TyaThread::CreateTCPClient()
{
    if (!FTCPClient)
        FTCPClient = GetTCPClientClass()();
    FTCPClient->SetReadTimeOut(FReadTimeOut);
    FTCPClient->SetCookies(FCookies);
}

void TyaThread::FreeTCPClient()
{
    // Freeing hands the client's open connections to the process-wide idle handles, where the
    // next worker's run reuses them; the thread itself keeps none.
    FTCPClient.reset();
}

bool TyaThread::RunCatching(const std::function<void()> &AWork)
{
    try {
        AWork();
    } catch (const std::exception &AError) {
        CatchFailure(AError);
        return false;
    }
    return true;
}

void TyaThread::CatchFailure(const std::exception &AError)
{
    FErrMsg = ExceptionText(AError);
    if (dynamic_cast<const FileError *>(&AError))
        FFileFailed = true;
    if (const auto *net = dynamic_cast<const NetError *>(&AError)) {
        FErrorStatus = net->StatusCode();
        FErrorKind = net->ErrorKind();
        FRetryAfter = net->RetryAfter();
    }
}
