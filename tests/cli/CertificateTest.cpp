#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "CliRun.h"
#include "support/TempHome.h"

namespace {

// An HTTPS server on 127.0.0.1 with a self-signed certificate made for the test; it serves a
// page linking one image, and keeps the User-Agent of every request.
class SelfSignedSite
{
public:
    // The paths are set in the initializer list, the files are made next, and only then does the
    // server load them.
    explicit SelfSignedSite(const QString &AFolder)
        : FCertificate(AFolder + QStringLiteral("cert.pem"))
        , FKey(AFolder + QStringLiteral("key.pem"))
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), FKey, QStringLiteral("-out"), FCertificate});
        // Key generation gets up to a minute; a validity of one day covers a certificate that
        // lives only for this test.
        EXPECT_TRUE(openssl.waitForFinished(60000));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        FServer = std::make_unique<httplib::SSLServer>(FCertificate.toLocal8Bit().constData(),
                                                       FKey.toLocal8Bit().constData());
        FServer->Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content("<img src='a.png'>", "text/html");
        });
        // Runs on the server thread, hence the lock around FAgents, which Agents copies under the
        // same lock.
        FServer->Get("/a.png", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
            std::lock_guard lock(FLock);
            FAgents.append(QString::fromStdString(ARequest.get_header_value("User-Agent")));
            AResponse.set_content("png", "image/png");
        });
        // Binds first to a port the system picks, so Url knows the port before listening starts;
        // the loop below then waits until the server is running.
        FPort = FServer->bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer->listen_after_bind(); });
        while (!FServer->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop makes listen_after_bind return, which lets the join finish.
    ~SelfSignedSite()
    {
        FServer->stop();
        FThread.join();
    }

    QString Url(const QString &APath) const { return QStringLiteral("https://127.0.0.1:%1").arg(FPort) + APath; }
    QString Certificate() const { return FCertificate; }
    QStringList Agents()
    {
        std::lock_guard lock(FLock);
        return FAgents;
    }

private:
    QString FCertificate;
    QString FKey;
    std::unique_ptr<httplib::SSLServer> FServer;
    int FPort = 0;
    std::thread FThread;
    std::mutex FLock;
    QStringList FAgents;
};

}

TEST(Certificate, SelfSignedServerNeedsItsCertificateOrNoChecking)
{
    TempHome home;
    SelfSignedSite site(home.Path());
    struct Case {
        QStringList Arguments;
        int ExitCode;
        QByteArray ErrHas;
        QString Agent; // the User-Agent of the image's request; empty when it is not fetched
    };
    // Without any option the self-signed certificate is refused and the start page cannot be
    // fetched, so the exit code is 1. With the certificate given, the default agent Trovex/ plus
    // the version is sent. With checking off, a warning is printed and -U sets the agent.
    const Case cases[] = {
        {{}, 1, "trovex-cli: cannot fetch the start page: ", {}},
        {{QStringLiteral("--ca-certificate"), site.Certificate()}, 0, {}, QStringLiteral("Trovex/" TROVEX_VERSION)},
        {{QStringLiteral("--no-check-certificate"), QStringLiteral("-U"), QStringLiteral("Fetcher/2")}, 0,
         "trovex-cli: warning: certificates are not checked", QStringLiteral("Fetcher/2")},
    };
    int index = 0;
    for (const Case &test : cases) {
        // Each case writes into its own folder, run0 to run2. The count of agents recorded so far
        // marks where this run's requests begin.
        const QString folder = home.Path() + QStringLiteral("run%1").arg(index++);
        const int fetched = int(site.Agents().size());
        const TCliRun run = RunCli(test.Arguments + QStringList{site.Url(QStringLiteral("/")), QStringLiteral("-o"), folder});
        const std::string label = test.Arguments.join(u' ').toStdString() + "\n" + run.Err.toStdString();
        EXPECT_EQ(run.ExitCode, test.ExitCode) << label;
        EXPECT_TRUE(run.Err.contains(test.ErrHas)) << label;
        // a.png holds the served bytes only when the case expects the image; otherwise no file
        // content is expected.
        EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/a.png")), test.Agent.isEmpty() ? QByteArray() : "png") << label;
        // HEAD and GET alike.
        const QStringList agents = site.Agents().mid(fetched);
        EXPECT_EQ(agents.isEmpty(), test.Agent.isEmpty()) << label;
        for (const QString &agent : agents)
            EXPECT_EQ(agent, test.Agent) << label;
    }

    // With the certificate, --list prints the image address followed by a tab; without it, nothing
    // is printed and the exit code is 1.
    TCliRun list = RunCli({QStringLiteral("--list"), QStringLiteral("--ca-certificate"), site.Certificate(),
                           site.Url(QStringLiteral("/"))});
    EXPECT_EQ(list.ExitCode, 0) << list.Err.toStdString();
    EXPECT_TRUE(list.Out.startsWith(site.Url(QStringLiteral("/a.png")).toUtf8() + '\t')) << list.Out.toStdString();
    list = RunCli({QStringLiteral("--list"), site.Url(QStringLiteral("/"))});
    EXPECT_EQ(list.ExitCode, 1);
    EXPECT_TRUE(list.Out.isEmpty());

    // A file behind a refused certificate fails for good on its first try: one message, whatever
    // the retries.
    const TCliRun run = RunCli({QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-r"), QStringLiteral("5"),
                                QStringLiteral("-o"), home.Path() + QStringLiteral("list")},
                               site.Url(QStringLiteral("/a.png")).toUtf8());
    // The address comes in on standard input through -i -. After WithoutReport strips the summary,
    // the single error line starts with the address, and the summary left in run.Err counts the
    // one failure.
    EXPECT_EQ(run.ExitCode, 1);
    const QByteArray errors = WithoutReport(run.Err);
    EXPECT_EQ(errors.count('\n'), 1) << run.Err.toStdString();
    EXPECT_TRUE(errors.startsWith(site.Url(QStringLiteral("/a.png")).toUtf8() + ": ")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("0 finished, 1 failed")) << run.Err.toStdString();
}
