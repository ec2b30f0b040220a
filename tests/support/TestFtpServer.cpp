#include "support/TestFtpServer.h"

#include <stdexcept>

namespace {

// The port is printed once the server listens, so connections are accepted from then on.
// Only warnings reach stderr: pyftpdlib logs every command otherwise. A refused log-in is
// answered at once, not after pyftpdlib's usual pause of three seconds.
const char *const kScript = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, answer_size = sys.argv[1], sys.argv[2] == '1'
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
authorizer.add_user('user', 'pass', root, perm='elr')
handler = type('Handler', (FTPHandler,), {'authorizer': authorizer, 'auth_failed_timeout': 0})
if not answer_size:
    handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != 'SIZE'}
log = logging.StreamHandler()
log.setLevel(logging.WARNING)
logging.getLogger('pyftpdlib').addHandler(log)
server = FTPServer(('127.0.0.1', 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

constexpr int kStartTimeOut = 20000;

}

TestFtpServer::TestFtpServer(bool AAnswerSize)
{
    // Debian's interpreter: the one holding the python3-pyftpdlib package.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(kScript), FRoot.path(),
                    AAnswerSize ? QStringLiteral("1") : QStringLiteral("0")});
    while (!FProcess.canReadLine() && FProcess.waitForReadyRead(kStartTimeOut)) {
    }
    bool ok = false;
    FPort = QString::fromLatin1(FProcess.readLine()).trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error("the test FTP server did not start (is python3-pyftpdlib installed?)");
}

TestFtpServer::~TestFtpServer()
{
    FProcess.kill();
    FProcess.waitForFinished();
}

QString TestFtpServer::Root() const
{
    return FRoot.path() + u'/';
}

int TestFtpServer::Port() const
{
    return FPort;
}

QString TestFtpServer::Url(const QString &APath, bool AWithUser) const
{
    const QString user = AWithUser ? QStringLiteral("user:pass@") : QString();
    return QStringLiteral("ftp://") + user + QStringLiteral("127.0.0.1:") + QString::number(FPort) + APath;
}
