/*
 * Counts connections per host under one mutex. Take grants as many as fit under the smaller of the
 * cap and the host's own limit; Give returns them and drops the host's entry once its count falls
 * to zero.
 */
#include "download/HostConnections.h"

TyaHostConnections::TyaHostConnections(int ACap)
    : FCap(qMax(1, ACap))
{
}

void TyaHostConnections::SetLimit(const QString &AHost, int ALimit)
{
    const std::lock_guard lock(FLock);
    FLimits.insert(AHost, qMax(1, ALimit));
}

int TyaHostConnections::Limit(const QString &AHost) const
{
    const std::lock_guard lock(FLock);
    return LimitLocked(AHost);
}

int TyaHostConnections::LimitLocked(const QString &AHost) const
{
    // A host with no limit of its own gets the cap, and a limit set above the cap is cut down to
    // it.
    return qMin(FCap, FLimits.value(AHost, FCap));
}

int TyaHostConnections::Free(const QString &AHost) const
{
    const std::lock_guard lock(FLock);
    return LimitLocked(AHost) - FCounts.value(AHost);
}

int TyaHostConnections::Take(const QString &AHost, int ACount)
{
    const std::lock_guard lock(FLock);
    int &count = FCounts[AHost];
    // Example: with limit 4, 3 held and 2 asked, 1 is taken. If a lowered limit leaves more held
    // than allowed, the negative room is bounded to 0.
    const int taken = qBound(0, LimitLocked(AHost) - count, ACount);
    count += taken;
    return taken;
}

void TyaHostConnections::Give(const QString &AHost, int ACount)
{
    const std::lock_guard lock(FLock);
    const auto it = FCounts.find(AHost);
    if (it == FCounts.end())
        return;
    *it -= ACount;
    if (*it <= 0)
        FCounts.erase(it);
}
