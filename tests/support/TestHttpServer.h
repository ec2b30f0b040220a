#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <thread>

#include <httplib.h>

// A scripted HTTP server on 127.0.0.1 and an ephemeral port, running on its own thread for
// the lifetime of the object. Register handlers on Server() before or after Start.
class TestHttpServer
{
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    httplib::Server &Server();
    int Port() const;
    // "http://127.0.0.1:PORT" followed by APath.
    QString Url(const QString &APath = QString()) const;
    // Requests received so far, counted before any handler runs.
    int Requests() const;

private:
    httplib::Server FServer;
    int FPort = 0;
    std::atomic<int> FRequests{0};
    std::thread FThread;
};
