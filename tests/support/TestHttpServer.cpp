#include "support/TestHttpServer.h"

#include <chrono>

TestHttpServer::TestHttpServer(const std::string &AAddress)
    : FAddress(AAddress)
{
    FServer.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
        ++FRequests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    FServer.set_keep_alive_timeout(1);
    // Bound and listening from now on: a client that connects early waits in the backlog.
    FPort = FServer.bind_to_any_port(FAddress);
}

TestHttpServer::~TestHttpServer()
{
    // A server never addressed still holds its socket, which only a running server closes.
    Serve();
    FServer.stop();
    FThread.join();
}

void TestHttpServer::Serve() const
{
    std::call_once(FServing, [this] {
        // Clients keep connections open between requests; enough threads serve them all. They
        // start here, before the address is out, as their start on the serving thread would
        // hold up the first request; the serving thread takes them over.
        auto *threads = new httplib::ThreadPool(96);
        FServer.new_task_queue = [threads] { return threads; };
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        while (!FServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

httplib::Server &TestHttpServer::Server()
{
    return FServer;
}

int TestHttpServer::Port() const
{
    Serve();
    return FPort;
}

QString TestHttpServer::Url(const QString &APath) const
{
    return QStringLiteral("http://%1:%2").arg(QString::fromStdString(FAddress)).arg(Port()) + APath;
}

int TestHttpServer::Requests() const
{
    return FRequests.load();
}
