#pragma once

#include <memory>

class CookieStore;

// Base of the network clients a worker thread owns for one run (HTTP, FTP).
class NetClient
{
public:
    NetClient() = default;
    NetClient(const NetClient &) = delete;
    NetClient &operator=(const NetClient &) = delete;
    virtual ~NetClient();

    // Drops any open connection; the client stays usable.
    virtual void Disconnect();

    // Milliseconds without a received byte after which a transfer fails.
    int ReadTimeOut() const;
    void SetReadTimeOut(int AMilliseconds);

    // The run's cookies, which the client's HTTP requests send and add to; none when null.
    const std::shared_ptr<CookieStore> &Cookies() const;
    void SetCookies(std::shared_ptr<CookieStore> AStore);

private:
    int FReadTimeOut = 6000;
    std::shared_ptr<CookieStore> FCookies;
};
