/*
 * Frames native-messaging traffic on raw descriptors. ReadNativeMessage reads the 4-byte length,
 * checks it, then reads the body, both through ReadExactly, which loops over poll and read until
 * every byte is in. WriteNativeMessage sends the prefix and body as one buffer and loops over
 * partial writes.
 */
#include "platform/NativeMessagePipe.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Reads exactly ASize bytes; what went wrong otherwise.
QString ReadExactly(int AFd, char *ABuffer, qint64 ASize, int ATimeoutMs)
{
    qint64 done = 0;
    while (done < ASize) {
        pollfd entry{AFd, POLLIN, 0};
        // ATimeoutMs bounds each wait for more data, not the whole message, so a sender that keeps
        // trickling bytes is never cut off.
        const int ready = poll(&entry, 1, ATimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return QStringLiteral("the browser sent nothing for %1 ms").arg(ATimeoutMs);
        const ssize_t got = ready < 0 ? -1 : read(AFd, ABuffer + done, std::size_t(ASize - done));
        if (got < 0 && errno == EINTR)
            continue;
        // An end of stream before any byte of a length prefix is reported as "no message", a close
        // between messages; anywhere later it is an early end.
        if (got <= 0)
            return done == 0 && ASize == 4 ? QStringLiteral("no message") : QStringLiteral("the message ended early");
        done += got;
    }
    return {};
}

}

bool ReadNativeMessage(int AFd, qint64 AMaxBytes, int ATimeoutMs, QByteArray &AMessage, QString &AError)
{
    AMessage.clear();
    char prefix[4];
    AError = ReadExactly(AFd, prefix, sizeof prefix, ATimeoutMs);
    if (!AError.isEmpty())
        return false;
    std::uint32_t length = 0;
    // Copied rather than assembled byte by byte, so the prefix is read in this machine's byte
    // order.
    std::memcpy(&length, prefix, sizeof length);
    if (qint64(length) > AMaxBytes) {
        AError = QStringLiteral("the message claims %1 bytes, more than %2").arg(length).arg(AMaxBytes);
        return false;
    }
    // A zero length gives an empty message without reading anything.
    AMessage.resize(qsizetype(length));
    AError = ReadExactly(AFd, AMessage.data(), length, ATimeoutMs);
    if (AError.isEmpty())
        return true;
    AMessage.clear();
    return false;
}

bool WriteNativeMessage(int AFd, const QByteArray &AMessage)
{
    const std::uint32_t length = std::uint32_t(AMessage.size());
    QByteArray framed(sizeof length, '\0');
    std::memcpy(framed.data(), &length, sizeof length);
    framed += AMessage;
    qsizetype done = 0;
    while (done < framed.size()) {
        const ssize_t wrote = write(AFd, framed.constData() + done, std::size_t(framed.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}
