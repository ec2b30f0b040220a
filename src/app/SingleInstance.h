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
    // Listens for later copies; each one's URL and order reach AOnUrl on the main thread.
    bool Listen(std::function<void(const QString &AUrl, bool AStart)> AOnUrl);

private:
    QString FPath;
    std::unique_ptr<LocalMessagePort> FPort;
};
