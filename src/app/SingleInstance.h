#pragma once

#include <QString>

#include <functional>
#include <memory>

class LocalMessagePort;

// One running copy per program folder: two copies would overwrite each other's settings and
// download lists. The first copy listens; a later one hands its URL over and ends.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();

    // True when another copy took AUrl (possibly empty), and with AStart the order to download
    // it at once: this copy should end.
    bool HandOverToRunning(const QString &AUrl, bool AStart = false);
    // True when the running copy took the browser hand-over file AName (BrowserHandOverFile).
    bool HandOverFromBrowser(const QString &AName);
    // Listens for later copies; each one's URL and order reach AOnUrl, each browser hand-over's
    // file name AOnBrowser, on the main thread.
    bool Listen(std::function<void(const QString &AUrl, bool AStart)> AOnUrl,
                std::function<void(const QString &AName)> AOnBrowser = {});

private:
    QString FPath;
    std::unique_ptr<LocalMessagePort> FPort;
};
