#include "yTCPClient.h"

namespace {

std::unique_ptr<NetClient> NewNetClient()
{
    return std::make_unique<NetClient>();
}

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

TyaTCPClientClass TyaThread::GetTCPClientClass() const
{
    return &NewNetClient;
}

void TyaThread::CreateTCPClient()
{
    if (!FTCPClient)
        FTCPClient = GetTCPClientClass()();
}

void TyaThread::FreeTCPClient()
{
    if (!FTCPClient)
        return;
    FTCPClient.reset();
}
