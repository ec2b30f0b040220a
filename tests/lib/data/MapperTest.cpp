#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "data/yMapper.h"
#include "platform/LocalMessage.h"

using namespace Qt::StringLiterals;

namespace {

// Blocks named after this test process, so that test runs side by side never meet; the second
// process is the small program mapper_peer, started with the same names.
class MapperTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // What a crashed peer may have left.
        shm_unlink(FMainMap.toUtf8().constData());
        shm_unlink(FPlugInMap.toUtf8().constData());
    }

    std::unique_ptr<TyaMapperHandler> Make(bool ACreate) const
    {
        return std::make_unique<TyaMapperHandler>(ACreate, FMainMap, FPlugInMap);
    }

    bool Exists(const QString &AName) const
    {
        const int fd = shm_open(AName.toUtf8().constData(), O_RDONLY, 0);
        if (fd >= 0)
            close(fd);
        return fd >= 0;
    }

    // Runs the peer with the event loop turning, so that a message port of this process can
    // answer it; gives its output line ("window data"), or a description of its failure.
    QString RunPeer(const QStringList &AArguments) const
    {
        QProcess peer;
        QEventLoop loop;
        QObject::connect(&peer, &QProcess::finished, &loop, &QEventLoop::quit);
        peer.start(QStringLiteral(TROVEX_MAPPER_PEER_PATH), QStringList{FMainMap, FPlugInMap} + AArguments);
        if (!peer.waitForStarted())
            return u"not started"_s;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (peer.state() != QProcess::NotRunning)
            loop.exec();
        if (peer.state() != QProcess::NotRunning || peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0)
            return u"failed: "_s + QString::fromLocal8Bit(peer.readAllStandardError());
        return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    }

    const QString FMainMap = u"/trovex-test-main-%1"_s.arg(getpid());
    const QString FPlugInMap = u"/trovex-test-plugin-%1"_s.arg(getpid());
    // A window id of this process only, so its message port is its own.
    const std::uint32_t FWindow = 0x40000000u | std::uint32_t(getpid());
};

TEST_F(MapperTest, SecondProcessSeesAndWritesTheValues)
{
    const auto mapper = Make(true);
    mapper->SetMainInstance(0x12345678);
    mapper->SetData(7, false);
    EXPECT_EQ(RunPeer({u"read"_s}), u"305419896 7"_s);
    EXPECT_EQ(RunPeer({u"write"_s, u"77"_s}), u"305419896 77"_s);
    // Closing the peer's side left the values alone.
    EXPECT_EQ(mapper->GetData(), 77u);
    EXPECT_EQ(mapper->GetMainInstance(), 0x12345678u);
}

TEST_F(MapperTest, NotifyWaitsUntilTheWindowHandledIt)
{
    const auto mapper = Make(true);
    mapper->SetMainInstance(FWindow);
    LocalMessagePort port;
    ASSERT_TRUE(port.Listen(LocalMessagePortPath(FWindow)));
    QByteArrayList messages;
    std::uint32_t seen = 0;
    port.OnMessage = [&](const QByteArray &AMessage) {
        messages.append(AMessage);
        seen = mapper->GetData();
        // The peer prints the data after SetData returns: it must see this.
        mapper->SetData(99, false);
    };
    EXPECT_EQ(RunPeer({u"notify"_s, u"5"_s}), u"%1 99"_s.arg(FWindow));
    EXPECT_EQ(messages, QByteArrayList{MapperMessageSign});
    EXPECT_EQ(seen, 5u);
}

TEST_F(MapperTest, NotifyWithoutWindowOnlyStores)
{
    const auto mapper = Make(true);
    EXPECT_EQ(RunPeer({u"notify"_s, u"5"_s}), u"0 5"_s);
    EXPECT_EQ(mapper->GetData(), 5u);
}

TEST_F(MapperTest, SecondCreatorJoinsTheSameBlocks)
{
    const auto first = Make(true);
    const auto second = Make(true);
    first->SetMainInstance(1);
    second->SetMainInstance(2);
    EXPECT_EQ(first->GetMainInstance(), 2u);
}

TEST_F(MapperTest, BlocksGoWithTheirLastHolder)
{
    auto mapper = Make(true);
    const auto opened = Make(false);
    mapper->SetMainInstance(3);
    EXPECT_EQ(opened->GetMainInstance(), 3u);
    mapper.reset();
    EXPECT_TRUE(Exists(FMainMap));
    EXPECT_EQ(opened->GetMainInstance(), 0u); // cleared by the creating side
    opened->CloseMappedFiles();
    EXPECT_FALSE(Exists(FMainMap));
    EXPECT_FALSE(Exists(FPlugInMap));

    const auto late = Make(false);
    EXPECT_EQ(late->GetMainInstance(), 0u);
    late->SetData(4, false);
    EXPECT_EQ(late->GetData(), 0u);
    EXPECT_EQ(RunPeer({u"read"_s}), u"0 0"_s);
}

TEST_F(MapperTest, BlocksLeftByACrashedProcessAreReused)
{
    ASSERT_EQ(RunPeer({u"crash"_s, u"123"_s}), QString());
    ASSERT_TRUE(Exists(FMainMap));
    // Nobody holds them any more: an opener finds nothing and the names go.
    EXPECT_EQ(RunPeer({u"read"_s}), u"0 0"_s);
    EXPECT_FALSE(Exists(FMainMap));

    ASSERT_EQ(RunPeer({u"crash"_s, u"123"_s}), QString());
    const auto mapper = Make(true);
    EXPECT_EQ(mapper->GetMainInstance(), 0u); // a taken-over block starts empty
    mapper->SetMainInstance(9);
    EXPECT_EQ(RunPeer({u"read"_s}), u"9 0"_s);

    // A block cut short by a crash between its creation and its sizing is sized again.
    mapper->CloseMappedFiles();
    const int fd = shm_open(FMainMap.toUtf8().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto again = Make(true);
    again->SetMainInstance(10);
    EXPECT_EQ(again->GetMainInstance(), 10u);
}

}
