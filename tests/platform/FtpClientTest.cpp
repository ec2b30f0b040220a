/*
 * Tests FtpClient against TestFtpServer, a local server whose root SetUp fills with a large random
 * file and a file with a space in its name. Point aims a client at a server, and GetAll collects a
 * Get through its sink. ErrorOf catches the NetError a call throws, so each case can check its
 * kind and message. The cases cover sizes of escaped and raw names, resumed downloads and log-in.
 * They also cover failure messages, three ways to abort, and a sink that stops early.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/FtpClient.h"
#include "platform/NetError.h"
#include "support/TestFtpServer.h"

namespace {

// An odd size, large enough that a transfer arrives in many pieces and can be stopped partway
// through.
constexpr qsizetype kBigSize = 3 * 1024 * 1024 + 17;

QByteArray RandomBytes(qsizetype ASize)
{
    QByteArray data(ASize, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20111);
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

void WriteFile(const QString &APath, const QByteArray &AData)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In a void helper, a failed ASSERT_TRUE returns from the helper only; the calling test goes
    // on.
    file.write(AData);
}

// The error a call throws; a test failure when it throws none.
NetError ErrorOf(const std::function<void()> &ACall)
{
    try {
        ACall();
    } catch (const NetError &AError) {
        return AError;
    }
    ADD_FAILURE() << "no error";
    return NetError(NetError::Failure, QString());
}

// A port that accepts connections (the kernel does) and never says a word.
class SilentListener
{
public:
    // The zeroed address asks for port 0, so the kernel picks a free port, which getsockname reads
    // back.
    SilentListener()
        : FSocket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(FSocket, reinterpret_cast<sockaddr *>(&address), length);
        // With a backlog, the kernel completes connections without any accept call. The client
        // therefore connects and then waits for a greeting that never comes.
        listen(FSocket, 4);
        getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length);
        FPort = ntohs(address.sin_port);
    }
    ~SilentListener() { close(FSocket); }

    int Port() const { return FPort; }

private:
    int FSocket;
    int FPort = 0;
};

class FtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(Ftp.Root() + QStringLiteral("big.bin"), Big);
        WriteFile(Ftp.Root() + QStringLiteral("a b.txt"), QByteArray("spaced"));
    }

    // Only host and port are set, so the client logs in with an empty name and password, which
    // this server accepts.
    static void Point(FtpClient &AClient, const TestFtpServer &AServer)
    {
        AClient.SetHost(QStringLiteral("127.0.0.1"));
        AClient.SetPort(AServer.Port());
    }

    static QByteArray GetAll(FtpClient &AClient, const QString &ARemoteFile, qint64 AResumeFrom = 0)
    {
        QByteArray data;
        // Returning true keeps the transfer going.
        AClient.Get(ARemoteFile, AResumeFrom, [&data](const char *AData, qsizetype ASize) {
            data.append(AData, ASize);
            return true;
        });
        return data;
    }

    TestFtpServer Ftp;
    // Declared after Ftp, so it is built after the server; SetUp then writes it into the server's
    // root.
    const QByteArray Big = RandomBytes(kBigSize);
};

}

TEST_F(FtpClientTest, SizeIsTheServersAnswer)
{
    WriteFile(Ftp.Root() + QStringLiteral("50%.txt"), QByteArray("half"));
    WriteFile(Ftp.Root() + QStringLiteral("why?#.txt"), QByteArray("odd"));
    WriteFile(Ftp.Root() + QStringLiteral("caf\u00e9.txt"), QByteArray("utf-8"));
    // Each file is asked for both percent-encoded and as written, and both give the same size. A
    // bare name without a leading slash works too, and raw ? and # are not cut off.
    const struct {
        const char16_t *RemoteFile;
        qint64 Size;
    } cases[] = {
        {u"/big.bin", kBigSize},
        {u"big.bin", kBigSize},
        {u"/a%20b.txt", 6},
        {u"/a b.txt", 6},
        {u"/50%25.txt", 4},
        {u"/50%.txt", 4},
        {u"/why%3F%23.txt", 3},
        {u"/why?#.txt", 3},
        {u"/caf%C3%A9.txt", 5},
        {u"/caf\u00e9.txt", 5},
    };
    FtpClient client;
    Point(client, Ftp);
    for (const auto &c : cases) {
        const QString file = QString::fromUtf16(c.RemoteFile);
        EXPECT_EQ(client.Size(file), c.Size) << file.toStdString();
    }

    // From this server Size returns -1, while Get still delivers the file, so a missing size is no
    // error.
    TestFtpServer mute(false);
    WriteFile(mute.Root() + QStringLiteral("a b.txt"), QByteArray("spaced"));
    FtpClient muteClient;
    Point(muteClient, mute);
    EXPECT_EQ(muteClient.Size(QStringLiteral("/a%20b.txt")), -1);
    EXPECT_EQ(GetAll(muteClient, QStringLiteral("/a%20b.txt")), QByteArray("spaced"));
}

TEST_F(FtpClientTest, GetRetrievesTheWholeFileOrItsRest)
{
    const struct {
        qint64 ResumeFrom;
        QByteArray Expected;
    } cases[] = {
        {0, Big},
        {1234567, Big.mid(1234567)},
        {kBigSize - 1, Big.right(1)},
        {kBigSize, QByteArray()},
    };
    // One client serves every case, so it must be reusable after each transfer.
    FtpClient client;
    Point(client, Ftp);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ResumeFrom);
        qint64 lastReceived = -1;
        // OnWork gets the bytes received so far, counted from the resume point. Resuming at
        // 1234567 of 3145745, the last call reports 1911178. At the very end it reports 0, so it
        // is called even when nothing arrives.
        client.OnWork = [&](qint64 AReceived, qint64) {
            lastReceived = AReceived;
            return true;
        };
        const QByteArray data = GetAll(client, QStringLiteral("/big.bin"), c.ResumeFrom);
        EXPECT_TRUE(data == c.Expected) << data.size() << " bytes";
        EXPECT_EQ(lastReceived, c.Expected.size());
    }
}

TEST_F(FtpClientTest, LogsInAnonymouslyOrWithTheAccount)
{
    const struct {
        const char16_t *UserName;
        const char16_t *Password;
        bool Accepted;
    } cases[] = {
        {u"", u"", true},
        {u"user", u"pass", true},
        {u"user", u"wrong", false},
        {u"nobody", u"pass", false},
    };
    // A fresh client per case, so one refused log-in cannot affect the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.UserName).toStdString());
        FtpClient client;
        Point(client, Ftp);
        client.SetUserName(QString::fromUtf16(c.UserName));
        client.SetPassword(QString::fromUtf16(c.Password));
        if (c.Accepted) {
            EXPECT_EQ(GetAll(client, QStringLiteral("/a%20b.txt")), QByteArray("spaced"));
            continue;
        }
        // Size alone triggers the log-in. A refusal is a plain Failure whose message quotes the
        // server's 530 reply.
        const NetError error = ErrorOf([&] { client.Size(QStringLiteral("/a%20b.txt")); });
        EXPECT_EQ(error.ErrorKind(), NetError::Failure);
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Log-in refused"))) << error.what();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("530"))) << error.what();
    }
}

TEST_F(FtpClientTest, FailuresSayWhatWentWrong)
{
    // Kept open across all cases, so its port still accepts when the no-greeting case runs.
    SilentListener silent;
    const struct {
        const char *Name;
        const char16_t *Host;
        int Port; // 0: the test server's
        bool SizeOnly;
        const char16_t *RemoteFile;
        NetError::Kind Kind;
        const char16_t *MessageStart;
    } cases[] = {
        {"size of a missing file", u"127.0.0.1", 0, true, u"/missing.bin", NetError::Failure,
         u"File not found: /missing.bin (550 "},
        {"missing file", u"127.0.0.1", 0, false, u"/missing.bin", NetError::Failure,
         u"File not found: /missing.bin (550 "},
        {"missing folder", u"127.0.0.1", 0, false, u"/no/where.bin", NetError::Failure,
         u"Cannot enter the folder of /no/where.bin (550 "},
        {"nothing listening", u"127.0.0.1", 1, true, u"/big.bin", NetError::Failure,
         u"Cannot connect to 127.0.0.1:1: "},
        {"no greeting", u"127.0.0.1", silent.Port(), false, u"/big.bin", NetError::TimedOut, u"Read timed out."},
        // A name never smuggles a command onto the control connection.
        {"escaped line break", u"127.0.0.1", 0, false, u"/big.bin%0D%0ADELE%20big.bin", NetError::Failure, u""},
        {"raw line break", u"127.0.0.1", 0, false, u"/big.bin\r\nDELE big.bin", NetError::Failure, u""},
        {"user name in the host", u"user@127.0.0.1", 0, true, u"/big.bin", NetError::Failure,
         u"Invalid FTP server: user@127.0.0.1:"},
        {"port out of range", u"127.0.0.1", 70000, true, u"/big.bin", NetError::Failure,
         u"Invalid FTP server: 127.0.0.1:70000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FtpClient client;
        // 500 ms bounds the wait on the silent listener, so that case ends quickly as TimedOut.
        client.SetReadTimeOut(500);
        client.SetHost(QString::fromUtf16(c.Host));
        client.SetPort(c.Port ? c.Port : Ftp.Port());
        const QString file = QString::fromUtf16(c.RemoteFile);
        // SizeOnly cases call Size, the others a full Get; both paths must turn the problem into a
        // NetError.
        const NetError error = ErrorOf([&] { c.SizeOnly ? void(client.Size(file)) : void(GetAll(client, file)); });
        EXPECT_EQ(error.ErrorKind(), c.Kind);
        EXPECT_FALSE(error.Message().isEmpty());
        EXPECT_TRUE(error.Message().startsWith(QString::fromUtf16(c.MessageStart))) << error.what();
    }
}

TEST_F(FtpClientTest, TransfersAbortThroughTheFlagAbortAndOnWork)
{
    const struct {
        const char *Name;
        std::function<void(FtpClient &, std::atomic<bool> &)> Arm; // makes the transfer stop early
    } cases[] = {
        {"stop flag", [](FtpClient &, std::atomic<bool> &AFlag) { AFlag.store(true); }},
        {"Abort", [](FtpClient &AClient, std::atomic<bool> &) { AClient.Abort(); }},
        {"OnWork", [](FtpClient &AClient, std::atomic<bool> &) {
             // OnWork returning false asks for the transfer to stop.
             AClient.OnWork = [](qint64, qint64) { return false; };
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FtpClient client;
        Point(client, Ftp);
        std::atomic<bool> stop{false};
        // The client watches this atomic flag; the stop flag case sets it from inside the sink.
        client.SetAbortFlag(&stop);
        qsizetype received = 0;
        const NetError error = ErrorOf([&] {
            client.Get(QStringLiteral("/big.bin"), 0, [&](const char *, qsizetype ASize) {
                // Arming only on the first piece means some data has arrived. The checks below can
                // then tell the transfer ended early: received lies strictly between 0 and the
                // file size.
                if (received == 0)
                    c.Arm(client, stop);
                received += ASize;
                return true;
            });
        });
        // All three ways end in an Aborted error, unlike a sink that returns false.
        EXPECT_EQ(error.ErrorKind(), NetError::Aborted);
        EXPECT_GT(received, 0);
        EXPECT_LT(received, kBigSize);
    }
}

TEST_F(FtpClientTest, SinkEndsTheTransferQuietlyAndTheClientGoesOn)
{
    FtpClient client;
    Point(client, Ftp);
    QByteArray head;
    // The sink returns false after the first piece, and Get returns without throwing.
    client.Get(QStringLiteral("/big.bin"), 0, [&](const char *AData, qsizetype ASize) {
        head.append(AData, qMin<qsizetype>(ASize, 10));
        return false;
    });
    EXPECT_EQ(head, Big.left(10));
    // The same client then fetches the whole file, so ending a transfer early leaves it usable.
    EXPECT_TRUE(GetAll(client, QStringLiteral("/big.bin")) == Big);
}
