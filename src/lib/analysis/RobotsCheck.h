#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "analysis/RobotsTxt.h"

class CookieStore;
class TyaRobotsThread;

// What robots.txt says of the pages a crawl follows. Each host's (scheme, host and port)
// robots.txt is fetched once per run, on a crawl worker with the run's cookies and read
// time-out and the crawler's user agent, and read up to 512 KiB. One that is missing (4xx),
// or cannot be fetched at all (5xx, a network failure), allows everything, as wget has it.
// Main thread only.
class TyaRobotsCheck
{
public:
    enum Answer : std::uint8_t {
        rcAllowed,
        rcDisallowed,
        rcWaiting, // the host's robots.txt is on its way; OnRulesArrived follows
    };

    TyaRobotsCheck();
    TyaRobotsCheck(const TyaRobotsCheck &) = delete;
    TyaRobotsCheck &operator=(const TyaRobotsCheck &) = delete;
    ~TyaRobotsCheck();

    // A new run: every host's rules are forgotten.
    void Reset(int AReadTimeOut, std::shared_ptr<CookieStore> ACookies);
    // Whether AUrl may be read; the first ask for a host starts the fetch of its robots.txt.
    Answer Check(const QString &AUrl);
    // Stops the fetches still running; their results are dropped.
    void Terminate();

    // The robots.txt of AOrigin (UrlOrigin), asked for by Check, has been read or has failed.
    std::function<void(const QString &AOrigin)> OnRulesArrived;

private:
    void Arrived(TyaRobotsThread *AThread);

    int FReadTimeOut = 60000;
    std::shared_ptr<CookieStore> FCookies;
    QString FProductToken;
    QHash<QString, RobotsRules> FRules;
    QHash<QString, TyaRobotsThread *> FFetching;
    // Expires with each run, so the end of a fetch from a run before goes nowhere.
    std::shared_ptr<TyaRobotsCheck *> FSelf;
};
