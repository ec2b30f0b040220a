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

    // True when another copy took AUrl (possibly empty): this copy should end.
    bool HandOverToRunning(const QString &AUrl);
    // Listens for later copies; each one's URL reaches AOnUrl on the main thread.
    bool Listen(std::function<void(const QString &AUrl)> AOnUrl);

private:
    QString FPath;
    std::unique_ptr<LocalMessagePort> FPort;
};
