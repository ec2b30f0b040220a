#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

// A wake-up channel between processes of one user, standing where Windows sends a message to
// another process's window and waits until it is handled: the receiver listens on a Unix-domain
// socket; a sender connects, sends one line and waits for a one-byte acknowledgement, which the
// receiver writes after its handler has returned. Plain sockets and QSocketNotifier, so the
// core needs nothing beyond Qt Core.

// The socket of the message port of the window published under AWindowId:
// $XDG_RUNTIME_DIR (or else a folder "trovex-UID" of mode 0700 in the temporary folder),
// "trovex-", the user id, "-", the window id. Empty when no safe folder can be had.
QString LocalMessagePortPath(std::uint32_t AWindowId);

// Sends AMessage (one line, without line breaks) to the port at APath and waits until it has
// been handled, at most ATimeoutMs. False when nobody listens there or no answer came in time.
bool SendLocalMessage(const QString &APath, const QByteArray &AMessage, int ATimeoutMs);

// The receiving end, served by the event loop of the thread that made it.
class LocalMessagePort : public QObject
{
    Q_OBJECT

public:
    explicit LocalMessagePort(QObject *AParent = nullptr);
    ~LocalMessagePort() override;

    // Listens at APath, replacing a socket file left there by a process that crashed.
    bool Listen(const QString &APath);
    // Stops listening and removes the socket file; waiting senders get no answer.
    void Close();
    bool IsListening() const;

    // Called with each message line; the sender is released when it returns.
    std::function<void(const QByteArray &AMessage)> OnMessage;

private:
    struct Connection;

    void AcceptConnections();
    void ReadConnection(int AFd);

    int FFd = -1;
    QString FPath;
    QSocketNotifier *FNotifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> FConnections;
};
