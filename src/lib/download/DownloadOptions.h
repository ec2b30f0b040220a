#pragma once

#include <QString>

#include <memory>

#include "download/FileFilter.h"
#include "download/PageAnswer.h"

class CookieStore;
class TyaClock;

// What one run of downloads is set to, as one plain value. The front end and the run flow fill
// the controller's value from the settings and the command line before a run starts; the run
// takes a copy of it when it starts, which the engine, each client and each worker read and
// nobody changes. A new option is a field here, the line that sets it, and the lines that read it.
struct TyaDownloadControllerInfo
{
    // Segments wanted for a large file; each client keeps within 1..its most.
    unsigned PerThreadCount = 10;
    // The most connections to one host at a time, every segment of every file counted.
    unsigned HostConnectionCount = 6;
    QString OutputPath;
    unsigned DownloadThreadCount = 0;
    // Milliseconds without a byte before a transfer gives up.
    int ReadTimeOut = 6000;
    // The bounds in bytes and pixels a file must keep to be saved.
    TyaFileFilter FileFilter;
    // Save-name scheme 0, 1 or 2 (SaveNames).
    int SaveType = 0;
    // A file on disk under a name the run saves to is replaced once the new file is whole;
    // off, it is kept and the new file gets a numbered name.
    bool ReplaceFiles = false;
    int RetryCount = 3;
    // What a web page answered for a file makes of it: by the run's wanted types.
    TyaPageAnswer PageAnswer = ypaSave;
    // The run's cookie store, which every request of the downloads shares; none when null.
    std::shared_ptr<CookieStore> Cookies;
    // The least time between two requests to one host (--wait), in milliseconds; 0: none.
    qint64 RequestWaitMs = 0;
    // Bytes a second all transfers together may receive (--limit-rate); 0: no limit.
    qint64 LimitRate = 0;
    // Where the records of what was saved into each save folder are kept (SaveRecord); none are
    // kept or asked when empty.
    QString RecordsFolder;
    // Files whose bytes are on disk already are written again all the same.
    bool KeepDuplicates = false;
    // Where the hosts' stepped-down connection limits are kept for the next runs (HostLimits);
    // none are kept when empty.
    QString HostLimitsFile;
    // What retry gaps and host pauses are timed by; the system's clock when null.
    std::shared_ptr<TyaClock> Clock;
};
