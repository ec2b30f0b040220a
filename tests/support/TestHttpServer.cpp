#include "support/TestHttpServer.h"

#include <chrono>

TestHttpServer::TestHttpServer()
{
    FServer.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
        ++FRequests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Clients keep connections open between requests; enough threads serve them all.
    FServer.new_task_queue = [] { return new httplib::ThreadPool(96); };
    FServer.set_keep_alive_timeout(1);
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer()
{
    FServer.stop();
    FThread.join();
}

httplib::Server &TestHttpServer::Server()
{
    return FServer;
}

int TestHttpServer::Port() const
{
    return FPort;
}

QString TestHttpServer::Url(const QString &APath) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort) + APath;
}

int TestHttpServer::Requests() const
{
    return FRequests.load();
}
