#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

// A scripted HTTP server on a loopback address (127.0.0.1 unless told another, such as
// 127.0.0.2 for a second host) and an ephemeral port. Register handlers on Server()
// before asking for the address: the server starts serving, on threads of its own, the first
// time Port or Url hands the address out, so every handler is in place before the thread that
// reads it exists and before any client can know where to connect. It serves until the object
// is destroyed.
class TestHttpServer
{
public:
    explicit TestHttpServer(const std::string &AAddress = "127.0.0.1");
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    httplib::Server &Server();
    int Port() const;
    // "http://ADDRESS:PORT" followed by APath.
    QString Url(const QString &APath = QString()) const;
    // Requests received so far, counted before any handler runs.
    int Requests() const;

private:
    // Starts serving, the first time only.
    void Serve() const;

    // Mutable: serving starts from the const accessors of the address.
    mutable httplib::Server FServer;
    std::string FAddress;
    int FPort = 0;
    std::atomic<int> FRequests{0};
    mutable std::once_flag FServing;
    mutable std::thread FThread;
};
