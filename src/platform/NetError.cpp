/*
 * Holds what a failed request reported and returns it unchanged; the message also becomes what()
 * of the runtime_error base.
 */
#include "platform/NetError.h"

NetError::NetError(Kind AKind, const QString &AMessage, int AStatusCode, int ARetryAfter)
    : std::runtime_error(AMessage.toStdString())
    , FKind(AKind)
    , FMessage(AMessage)
    , FStatusCode(AStatusCode)
    , FRetryAfter(ARetryAfter)
{
}

NetError::Kind NetError::ErrorKind() const
{
    return FKind;
}

QString NetError::Message() const
{
    return FMessage;
}

int NetError::StatusCode() const
{
    return FStatusCode;
}

int NetError::RetryAfter() const
{
    return FRetryAfter;
}

bool NetError::IsLasting(Kind AKind)
{
    // Every other kind, HttpStatus and TimedOut included, gives false.
    return AKind == Rejected || AKind == Unresolved;
}
