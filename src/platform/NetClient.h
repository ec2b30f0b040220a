#pragma once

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

private:
    int FReadTimeOut = 6000;
};
