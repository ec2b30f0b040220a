/*
 * Holds what every client shares: the read time-out, 6000 ms unless set, and the run's cookie
 * store, which may be null. The base Disconnect does nothing.
 */
#include "platform/NetClient.h"

#include "platform/CookieStore.h"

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

const std::shared_ptr<CookieStore> &NetClient::Cookies() const
{
    return FCookies;
}

void NetClient::SetCookies(std::shared_ptr<CookieStore> AStore)
{
    FCookies = std::move(AStore);
}
