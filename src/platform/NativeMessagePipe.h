#pragma once

#include <QByteArray>
#include <QString>

// The framing of a browser's native messaging: each message is a 4-byte length in the machine's
// byte order, then that many bytes of UTF-8 JSON. Plain file descriptors, because the browser
// hands the host its standard input and output.

// Reads one message from AFd into AMessage. The length is checked against AMaxBytes before any of
// the message is read, so a sender claiming gigabytes gets nothing allocated; a sender that stops
// mid-message is given up on after ATimeoutMs of silence. False with the reason in AError.
bool ReadNativeMessage(int AFd, qint64 AMaxBytes, int ATimeoutMs, QByteArray &AMessage, QString &AError);

// Writes AMessage, framed, to AFd. False when the other end went away.
bool WriteNativeMessage(int AFd, const QByteArray &AMessage);
