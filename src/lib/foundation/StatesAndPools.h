#pragma once

#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <cstdint>
#include <functional>

// State of one download item or download record.
enum TyaPersistentState : std::uint8_t {
    ypsNone,
    ypsPending,
    ypsStarting,
    ypsFinished,
    ypsFailed,
    ypsPaused,
};

// State of a whole run.
enum TyaObjectState : std::uint8_t {
    yosNone,
    yosStart,
    yosSuccess,
    yosEnd,
};

// Kind of the last error of a download: yetNormal may be retried, yetFinal never.
enum TyaObjectErrorType : std::uint8_t {
    yetNone,
    yetNormal,
    yetFinal,
};

// True for the end states ypsFinished and ypsFailed.
bool IsPersistentStateEnded(TyaPersistentState AState);

// A URL reported to a listener, which may set AHandled to veto it.
using TyaOnUrlNotifyEvent = std::function<void(const QString &AUrl, bool &AHandled)>;
using TyaOnGetUrlNotifyEvent =
    std::function<void(const QString &AUrl, const QString &AReferer, const QString &ATitle, bool &AHandled)>;

// The bounded, locked set of live workers. The pool does not own them.
class TyaObjectManager
{
public:
    TyaObjectManager();
    TyaObjectManager(const TyaObjectManager &) = delete;
    TyaObjectManager &operator=(const TyaObjectManager &) = delete;
    // Forgets the workers without stopping or freeing them.
    virtual ~TyaObjectManager();

    int Count() const;
    // A new worker when fewer than AMaxCount are alive, else nothing.
    QObject *GetAvailable(int AMaxCount, void *AOwner);
    void Delete(QObject *AObject);
    // Empties the list; the workers go on running.
    void Clear();
    // Stops every worker through TerminateObjects.
    void Terminate();

protected:
    virtual void TerminateObjects();
    virtual QObject *CreateObject(void *AOwner);
    QObject *AddNewObject(void *AOwner);

    bool FOnTerminate = false;
    QList<QObject *> FList;

private:
    QRecursiveMutex FLock;
};

// A failure and the URL it happened to. The two travel apart: a URL may itself hold '#'.
struct TyaUrlError
{
    QString Url;
    QString Message;

    // "URL#message", or the message alone when there is no URL: the text the log shows.
    QString Text() const;
};

// Base of the controllers: carries the last error.
class TyaComponent : public QObject
{
    Q_OBJECT

public:
    explicit TyaComponent(QObject *AOwner = nullptr);

    // The last error as text ("URL#message").
    QString LastError() const;
    const TyaUrlError &LastUrlError() const;

protected:
    TyaUrlError FLastError;
};
