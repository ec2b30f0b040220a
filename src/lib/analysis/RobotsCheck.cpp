#include "analysis/RobotsCheck.h"

#include <QUrl>

#include "analysis/CrawlTree.h"
#include "download/yHTTP.h"
#include "foundation/NetworkThread.h"
#include "foundation/UrlReference.h"
#include "platform/HttpClient.h"
#include "platform/RequestOptions.h"

namespace {

// The most of a robots.txt that is read; what follows is left out, as crawlers do.
constexpr qsizetype kMaxRobotsBytes = 512 * 1024;

// The path and query of AUrl as a request sends them ("/a/b?c"), "/" at least.
QString RequestPath(const QString &AUrl)
{
    QString path = QString::fromLatin1(
        QUrl(AUrl).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path;
}

// The group a robots.txt names Trovex by: the product of the user agent the user chose, else
// Trovex's own, as the window sends a browser's.
QString ProductToken()
{
    const QString chosen = RobotsProductToken(GetRequestOptions().UserAgent);
    return chosen.isEmpty() ? QStringLiteral("Trovex") : chosen;
}

}

// Fetches one robots.txt; its text, or nothing when it could not be had.
class TyaRobotsThread : public TyaThread
{
public:
    TyaRobotsThread(const QString &AOrigin)
        : FOrigin(AOrigin)
    {
    }

    QString Origin() const
    {
        return FOrigin;
    }

    // Main thread, once the fetch ended: the text, when robots.txt was read.
    bool Read(QByteArray &AText) const
    {
        AText = FText;
        return FRead;
    }

protected:
    TyaTCPClientClass GetTCPClientClass() const override
    {
        return &NewHttpClient;
    }

    void Execute() override
    {
        CreateTCPClient();
        auto *http = static_cast<HttpClient *>(FTCPClient.get());
        http->SetUserAgent(UserAgentText());
        http->SetAcceptCompressed(true);
        http->SetAbortFlag(TerminatedFlag());
        http->SetTimeLimit(kPageTimeLimitInReadTimeOuts * ReadTimeOut());
        // Any failure (a 4xx or 5xx, the network) leaves it unread: nothing is disallowed.
        RunCatching([this, http] {
            http->Get(FOrigin + QStringLiteral("/robots.txt"), [this](const char *AData, qsizetype ASize) {
                FText.append(AData, qMin(ASize, kMaxRobotsBytes - FText.size()));
                return FText.size() < kMaxRobotsBytes;
            });
            FRead = !Terminated();
        });
        FreeTCPClient();
    }

private:
    const QString FOrigin;
    QByteArray FText;
    bool FRead = false;
};

TyaRobotsCheck::TyaRobotsCheck()
    : FSelf(std::make_shared<TyaRobotsCheck *>(this))
{
}

TyaRobotsCheck::~TyaRobotsCheck()
{
    Terminate();
}

void TyaRobotsCheck::Reset(int AReadTimeOut, std::shared_ptr<CookieStore> ACookies)
{
    Terminate();
    FRules.clear();
    FReadTimeOut = AReadTimeOut;
    FCookies = std::move(ACookies);
    FProductToken = ProductToken();
}

TyaRobotsCheck::Answer TyaRobotsCheck::Check(const QString &AUrl)
{
    const QString origin = UrlOrigin(AUrl);
    if (const auto rules = FRules.constFind(origin); rules != FRules.cend())
        return rules->Allows(RequestPath(AUrl)) ? rcAllowed : rcDisallowed;
    if (!FFetching.contains(origin)) {
        auto *thread = new TyaRobotsThread(origin);
        thread->SetFreeOnTerminate(true);
        thread->SetReadTimeOut(FReadTimeOut);
        thread->SetCookies(FCookies);
        std::weak_ptr<TyaRobotsCheck *> check = FSelf;
        thread->OnTerminate = [check](WorkerThread *AThread) {
            if (auto self = check.lock())
                (*self)->Arrived(static_cast<TyaRobotsThread *>(AThread));
        };
        FFetching.insert(origin, thread);
        thread->Start();
    }
    return rcWaiting;
}

void TyaRobotsCheck::Terminate()
{
    for (TyaRobotsThread *thread : std::as_const(FFetching))
        thread->Terminate();
    FFetching.clear();
    FSelf = std::make_shared<TyaRobotsCheck *>(this);
}

void TyaRobotsCheck::Arrived(TyaRobotsThread *AThread)
{
    const QString origin = AThread->Origin();
    FFetching.remove(origin);
    QByteArray text;
    FRules.insert(origin, AThread->Read(text) ? RobotsRules::Parse(text, FProductToken) : RobotsRules());
    if (OnRulesArrived)
        OnRulesArrived(origin);
}
