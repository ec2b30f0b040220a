#pragma once

#include <atomic>
#include <thread>

// A TCP listener on 127.0.0.1 that answers every connection with one plain HTTP status line
// and closes it, counting the connections: a peer that expects TLS or any other protocol
// fails at once.
class PlainListener
{
public:
    PlainListener();
    ~PlainListener();
    PlainListener(const PlainListener &) = delete;
    PlainListener &operator=(const PlainListener &) = delete;

    int Port() const;
    int Connections() const;

private:
    void Serve();

    int FSocket = -1;
    int FPort = 0;
    std::atomic<int> FConnections{0};
    std::atomic<bool> FStopping{false};
    std::thread FThread;
};
