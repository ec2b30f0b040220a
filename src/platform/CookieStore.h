#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <mutex>

#include "platform/CurlLibrary.h"

// The cookies of one run, in memory, shared by every HTTP transfer of the run on any thread:
// what a server sets, on a redirect too, goes with the following requests to it. Nothing is
// written to disk. Clients hold the store by shared pointer, so it outlives their transfers.
class CookieStore
{
public:
    CookieStore();
    ~CookieStore();
    CookieStore(const CookieStore &) = delete;
    CookieStore &operator=(const CookieStore &) = delete;

    // Adds the cookies of a Netscape cookie file, as curl, wget and browser add-ons write it
    // ("#HttpOnly_" lines included). False, with the reason in AError, when it cannot be read.
    bool LoadFile(const QString &AFileName, QString &AError);
    // Adds cookies given as lines of such a file.
    void AddLines(const QList<QByteArray> &ALines);
    // Every cookie held now, one Netscape cookie-file line each, for a browser that renders
    // the run's pages.
    QList<QByteArray> Lines() const;

    // The libcurl share a transfer attaches to; the store's locks guard it. Made on the first
    // call, from any thread: making it loads libcurl, which a window that fetches nothing yet
    // does not need.
    CURLSH *Share() const;

private:
    static void Lock(CURL *AHandle, curl_lock_data AData, curl_lock_access AAccess, void *AUser);
    static void Unlock(CURL *AHandle, curl_lock_data AData, void *AUser);

    mutable std::once_flag FShareMade;
    mutable CURLSH *FShare = nullptr;
    // One lock per kind of shared data: libcurl holds the share's own lock and the cookies'
    // lock at once.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> FLocks;
};
