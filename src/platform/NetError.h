#pragma once

#include <QString>

#include <stdexcept>

// A failed network request. A failed HTTP request keeps its status code, so callers can tell
// a 404 from a broken connection.
class NetError : public std::runtime_error
{
public:
    // Unreachable: no connection could be made (refused, no TLS handshake).
    // Rejected: the peer can never be fetched as asked (untrusted certificate, endless
    // redirects, a response header too large); trying again would fail the same way.
    // Unresolved: the host's name could not be resolved to an address.
    enum Kind { Failure, HttpStatus, TimedOut, Aborted, Unreachable, Rejected, Unresolved };

    NetError(Kind AKind, const QString &AMessage, int AStatusCode = 0, int ARetryAfter = -1);

    Kind ErrorKind() const;
    QString Message() const;
    // The HTTP status code of a HttpStatus error; 0 otherwise.
    int StatusCode() const;
    // Seconds the server asked to wait before asking again (Retry-After of a 429 or 503); -1
    // when it did not.
    int RetryAfter() const;

    // Rejected and Unresolved: asking again in this run would fail the same way.
    static bool IsLasting(Kind AKind);

private:
    Kind FKind;
    QString FMessage;
    int FStatusCode;
    int FRetryAfter;
};
