#include "platform/LocalMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A message is one short line; anything longer is not ours.
constexpr qsizetype MaxMessageSize = 256;
const char Acknowledgement = '\x06';

bool MakeAddress(const QString &APath, sockaddr_un &AAddress)
{
    const QByteArray path = QFile::encodeName(APath);
    std::memset(&AAddress, 0, sizeof AAddress);
    AAddress.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof AAddress.sun_path)
        return false;
    std::memcpy(AAddress.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Waits until AFd is ready for AEvents, at most ATimeoutMs.
bool WaitFor(int AFd, short AEvents, int ATimeoutMs)
{
    pollfd entry{AFd, AEvents, 0};
    int result = 0;
    do {
        result = poll(&entry, 1, ATimeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

// Without a runtime folder the sockets go to a folder of our own in the shared temporary folder,
// which only this user may enter: another user must not be able to take the name first.
QString PrivateTempFolder()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("trovex-%1").arg(getuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat info{};
    if (lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & 077) != 0)
        return QString();
    return folder;
}

}

QString LocalMessagePortPath(std::uint32_t AWindowId)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = PrivateTempFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("trovex-%1-%2").arg(getuid()).arg(AWindowId));
}

bool SendLocalMessage(const QString &APath, const QByteArray &AMessage, int ATimeoutMs)
{
    sockaddr_un address{};
    if (!MakeAddress(APath, address) || AMessage.contains('\n') || AMessage.size() >= MaxMessageSize)
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const QByteArray line = AMessage + '\n';
    char answer = 0;
    // A line this short fits the socket buffer at once, so only the answer is waited for.
    const bool handled = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                         && send(fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL) == line.size()
                         && WaitFor(fd, POLLIN, ATimeoutMs) && recv(fd, &answer, 1, 0) == 1
                         && answer == Acknowledgement;
    ::close(fd);
    return handled;
}

struct LocalMessagePort::Connection
{
    explicit Connection(int AFd)
        : Notifier(new QSocketNotifier(qintptr(AFd), QSocketNotifier::Read))
    {
    }
    // Later, because a connection usually ends inside its notifier's own signal.
    ~Connection()
    {
        Notifier->setEnabled(false);
        Notifier->deleteLater();
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QSocketNotifier *Notifier;
    QByteArray Buffer;
};

LocalMessagePort::LocalMessagePort(QObject *AParent)
    : QObject(AParent)
{
}

LocalMessagePort::~LocalMessagePort()
{
    Close();
}

bool LocalMessagePort::Listen(const QString &APath)
{
    Close();
    sockaddr_un address{};
    if (!MakeAddress(APath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The path carries this window's id, so a socket file already there is a crashed run's.
    unlink(address.sun_path);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || chmod(address.sun_path, 0600) != 0
        || listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FPath = APath;
    FNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &LocalMessagePort::AcceptConnections);
    return true;
}

void LocalMessagePort::Close()
{
    for (auto &[fd, connection] : FConnections)
        ::close(fd);
    FConnections.clear();
    if (FFd < 0)
        return;
    delete FNotifier;
    FNotifier = nullptr;
    ::close(FFd);
    FFd = -1;
    QFile::remove(FPath);
    FPath.clear();
}

bool LocalMessagePort::IsListening() const
{
    return FFd >= 0;
}

void LocalMessagePort::AcceptConnections()
{
    while (true) {
        const int fd = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto connection = std::make_unique<Connection>(fd);
        connect(connection->Notifier, &QSocketNotifier::activated, this, [this, fd] { ReadConnection(fd); });
        FConnections[fd] = std::move(connection);
    }
}

void LocalMessagePort::ReadConnection(int AFd)
{
    const auto it = FConnections.find(AFd);
    if (it == FConnections.end())
        return;
    QByteArray &buffer = it->second->Buffer;
    char chunk[MaxMessageSize];
    const ssize_t got = recv(AFd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got > 0)
        buffer.append(chunk, got);
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && got > 0 && buffer.size() < MaxMessageSize)
        return;
    // A whole line, or a sender that went away or sent too much: this connection is done, and
    // only a handled line is acknowledged. Nothing of this port is touched after the handler,
    // which may close or free it.
    const QByteArray message = end >= 0 ? buffer.left(end) : QByteArray();
    FConnections.erase(it);
    if (end >= 0) {
        if (OnMessage)
            OnMessage(message);
        send(AFd, &Acknowledgement, 1, MSG_NOSIGNAL);
    }
    ::close(AFd);
}
