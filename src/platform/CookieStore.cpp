/*
 * Keeps a run's cookies in a libcurl share and moves them in or out through a throwaway easy
 * handle. That handle attaches to the share, passes lines in as CURLOPT_COOKIELIST or reads them
 * out as CURLINFO_COOKIELIST, and detaches again. Share makes the share lazily under a once flag.
 * Its lock callbacks find the store through the share's user data and lock one mutex per kind of
 * data.
 */
#include "platform/CookieStore.h"

#include <QFile>

#include "platform/CurlTransfer.h"

CookieStore::CookieStore() = default;

CookieStore::~CookieStore()
{
    if (FShare)
        curl_share_cleanup(FShare);
}

bool CookieStore::LoadFile(const QString &AFileName, QString &AError)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AError = file.errorString();
        return false;
    }
    // A file that ends with a line feed yields a last empty line, which the tab test below skips.
    AddLines(file.readAll().split('\n'));
    return true;
}

void CookieStore::AddLines(const QList<QByteArray> &ALines)
{
    CurlHandle handle;
    CURL *easy = handle.Easy();
    curl_easy_setopt(easy, CURLOPT_SHARE, Share());
    for (const QByteArray &line : ALines) {
        // Only lines of fields: a bare word would be one of libcurl's commands ("ALL" clears
        // every cookie); comments are left out by libcurl itself.
        const QByteArray cookie = line.endsWith('\r') ? line.chopped(1) : line;
        if (cookie.contains('\t'))
            curl_easy_setopt(easy, CURLOPT_COOKIELIST, cookie.constData());
    }
    // Detached before the local handle is destroyed, so the handle's cleanup is done with the
    // share first.
    curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
}

QList<QByteArray> CookieStore::Lines() const
{
    CurlHandle handle;
    CURL *easy = handle.Easy();
    curl_easy_setopt(easy, CURLOPT_SHARE, Share());
    curl_slist *list = nullptr;
    curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list);
    QList<QByteArray> lines;
    for (const curl_slist *item = list; item; item = item->next)
        lines.append(QByteArray(item->data));
    // libcurl hands over a list of its own making, which is freed here once its lines have been
    // copied.
    curl_slist_free_all(list);
    curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
    return lines;
}

CURLSH *CookieStore::Share() const
{
    std::call_once(FShareMade, [this] {
        FShare = curl_share_init();
        curl_share_setopt(FShare, CURLSHOPT_LOCKFUNC, &CookieStore::Lock);
        curl_share_setopt(FShare, CURLSHOPT_UNLOCKFUNC, &CookieStore::Unlock);
        curl_share_setopt(FShare, CURLSHOPT_USERDATA, const_cast<CookieStore *>(this));
        curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    });
    return FShare;
}

void CookieStore::Lock(CURL *, curl_lock_data AData, curl_lock_access, void *AUser)
{
    // AData indexes FLocks, so the share's own lock and the cookie lock are separate mutexes that
    // can be held at once.
    static_cast<CookieStore *>(AUser)->FLocks[AData].lock();
}

void CookieStore::Unlock(CURL *, curl_lock_data AData, void *AUser)
{
    static_cast<CookieStore *>(AUser)->FLocks[AData].unlock();
}
