#pragma once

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
};

void SetRequestOptions(const RequestOptions &AOptions);
const RequestOptions &GetRequestOptions();
