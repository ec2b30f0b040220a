/*
 * Listens on a loopback port that the system picks. On its own thread it answers each accepted
 * connection with a 400 and closes it, until the destructor stops that thread and joins it.
 */
#include "support/PlainListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

PlainListener::PlainListener()
{
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    listen(FSocket, 16);
    socklen_t length = sizeof(address);
    getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length);
    FPort = ntohs(address.sin_port);
    // The thread is started last, once the socket listens and FPort is known.
    FThread = std::thread([this] { Serve(); });
}

PlainListener::~PlainListener()
{
    FStopping = true;
    FThread.join();
    close(FSocket);
}

int PlainListener::Port() const
{
    return FPort;
}

int PlainListener::Connections() const
{
    return FConnections.load();
}

void PlainListener::Serve()
{
    static const char Answer[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
    while (!FStopping) {
        pollfd waiting{FSocket, POLLIN, 0};
        // The 50 ms poll timeout bounds how long the destructor's join waits before the loop sees
        // FStopping.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = accept(FSocket, nullptr, nullptr);
        if (connection < 0)
            continue;
        ++FConnections;
        (void)!write(connection, Answer, sizeof(Answer) - 1);
        close(connection);
    }
}
