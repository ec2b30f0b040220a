#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What every HTTP(S) request of the process sends and trusts, for a front end that sets it
// once, before the first request; the workers only read it.
struct RequestOptions
{
    // Replaces the user agent a client was given; empty keeps it.
    QString UserAgent;
    // A PEM file of the certificate authorities to trust instead of the system's.
    QString CaCertificate;
    // Off: TLS peers are not verified at all.
    bool VerifyPeer = true;
    // Header lines sent with every request as libcurl takes them ("Name: value"), after the
    // client's own; a header of the same name replaces the client's. Never Range or If-Range:
    // a client's byte ranges stay its own.
    QList<QByteArray> Headers;
    // Replaces the referer a client was given; empty keeps it.
    QString Referer;
};

void SetRequestOptions(const RequestOptions &AOptions);
const RequestOptions &GetRequestOptions();
