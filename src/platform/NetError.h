#pragma once

#include <QString>

#include <stdexcept>

// A failed network request. A failed HTTP request keeps its status code, so callers can tell
// a 404 from a broken connection.
class NetError : public std::runtime_error
{
public:
    // Certificate: the TLS peer or the trusted authorities were refused; trying again cannot help.
    enum Kind { Failure, HttpStatus, TimedOut, Aborted, Certificate };

    NetError(Kind AKind, const QString &AMessage, int AStatusCode = 0);

    Kind ErrorKind() const;
    QString Message() const;
    // The HTTP status code of a HttpStatus error; 0 otherwise.
    int StatusCode() const;

private:
    Kind FKind;
    QString FMessage;
    int FStatusCode;
};
