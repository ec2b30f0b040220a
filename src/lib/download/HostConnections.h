#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// The connections a run's downloads hold to each host, against a cap per host: a browser opens
// at most 6 to one host, and a server that limits its clients refuses the rest. A file holds
// one while its download runs and one more for each further segment it is split into, which
// its worker asks for once the size is known. Each run counts anew, so that workers of a
// stopped run give theirs back to their own. Any thread.
class TyaHostConnections
{
public:
    // No host may have more than ACap (at least 1).
    explicit TyaHostConnections(int ACap);
    // AHost may have at most ALimit (at least 1) from now on, where that is below the cap.
    void SetLimit(const QString &AHost, int ALimit);
    // The most connections AHost may have: the cap, or its own limit when lower.
    int Limit(const QString &AHost) const;
    // How many more connections AHost may have now; 0 or less when it has its fill.
    int Free(const QString &AHost) const;
    // Takes up to ACount connections of AHost, as many as are free; how many it took.
    int Take(const QString &AHost, int ACount);
    void Give(const QString &AHost, int ACount);

private:
    mutable std::mutex FLock;
    const int FCap;
    QHash<QString, int> FCounts;
    QHash<QString, int> FLimits;
    int LimitLocked(const QString &AHost) const;
};
