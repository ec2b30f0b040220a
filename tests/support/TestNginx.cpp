/*
 * Starts a real nginx as a daemon from a config written into a temporary folder, waits until its
 * port accepts connections, and stops it through its pid file on destruction. The config keeps the
 * pid file, the logs and the temporary files inside that folder. It serves files from the www
 * subfolder, which AddFile fills, and Requests reads its access log back.
 */
#include "support/TestNginx.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sys/socket.h>
#include <netinet/in.h>
#include <csignal>
#include <unistd.h>

namespace {

// Binds port 0 on loopback so that the system picks a free port, then closes the socket so that
// nginx can take the port. Returns 0 if binding fails.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True when a TCP connect to the port succeeds, that is, when something is listening there.
bool Accepts(int APort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(APort));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

}

TestNginx::TestNginx()
{
    const QString root = FDir.path();
    QDir().mkpath(root + QStringLiteral("/www"));
    QDir().mkpath(root + QStringLiteral("/tmp"));
    // nginx's workers run as an unprivileged user when started by root.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                    | QFileDevice::ExeGroup);
    FPort = FreePort();
    const QString config = QStringLiteral(
        "worker_processes 1;\n"
        "pid %1/nginx.pid;\n"
        "error_log %1/error.log;\n"
        "events { worker_connections 256; }\n"
        "http {\n"
        "  log_format ranges '$request_method $uri \"$http_range\" $status';\n"
        "  access_log %1/access.log ranges;\n"
        "  default_type application/octet-stream;\n"
        "  types { text/html html; image/jpeg jpg; image/png png; }\n"
        "  client_body_temp_path %1/tmp; proxy_temp_path %1/tmp; fastcgi_temp_path %1/tmp;\n"
        "  uwsgi_temp_path %1/tmp; scgi_temp_path %1/tmp;\n"
        "  server { listen 127.0.0.1:%2; root %1/www; }\n"
        "}\n").arg(root).arg(FPort);
    QFile file(root + QStringLiteral("/nginx.conf"));
    // Without a config, nginx is not run and Started stays false.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(config.toUtf8());
    file.close();
    // execute returns once the nginx command exits, while the daemon master keeps serving in the
    // background, so readiness is polled below.
    QProcess::execute(QStringLiteral("/usr/sbin/nginx"),
                      {QStringLiteral("-c"), root + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
                       root + QStringLiteral("/error.log")});
    // Polls every 10 ms for up to five seconds; the last check decides Started.
    QDeadlineTimer deadline(5000);
    while (!Accepts(FPort) && !deadline.hasExpired())
        QThread::msleep(10);
    FStarted = Accepts(FPort);
}

TestNginx::~TestNginx()
{
    QFile pid(FDir.path() + QStringLiteral("/nginx.pid"));
    if (pid.open(QIODevice::ReadOnly)) {
        // Reads the master's pid from the file nginx wrote. SIGTERM asks the master to stop, and
        // kill with signal 0 then polls until it is gone or five seconds pass.
        const pid_t master = pid_t(pid.readAll().trimmed().toInt());
        if (master > 0) {
            ::kill(master, SIGTERM);
            QDeadlineTimer deadline(5000);
            while (::kill(master, 0) == 0 && !deadline.hasExpired())
                QThread::msleep(10);
        }
    }
}

bool TestNginx::Started() const
{
    return FStarted;
}

QByteArray TestNginx::AddFile(const QString &APath, const QByteArray &AData) const
{
    const QString path = FDir.path() + QStringLiteral("/www") + APath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(AData);
    file.close();
    // Readable by group and others, so that nginx workers running as another user can read it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                    | QFileDevice::ReadGroup);
    return AData;
}

QString TestNginx::Url(const QString &APath) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort) + APath;
}

QStringList TestNginx::Requests() const
{
    QFile log(FDir.path() + QStringLiteral("/access.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Each line follows the ranges log format, for example GET /a.bin "bytes=0-99" 206. An
    // unreadable log gives an empty list.
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
