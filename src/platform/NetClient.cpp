#include "platform/NetClient.h"

NetClient::~NetClient() = default;

void NetClient::Disconnect()
{
}

int NetClient::ReadTimeOut() const
{
    return FReadTimeOut;
}

void NetClient::SetReadTimeOut(int AMilliseconds)
{
    FReadTimeOut = AMilliseconds;
}
