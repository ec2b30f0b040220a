/*
 * Keeps the worker pool's list under a recursive lock. GetAvailable grows it through the virtual
 * CreateObject while below AMaxCount, and Terminate wraps TerminateObjects in the FOnTerminate
 * flag; the base versions create and stop nothing.
 */
#include "foundation/StatesAndPools.h"

#include <QMutexLocker>

bool IsPersistentStateEnded(TyaPersistentState AState)
{
    return AState == ypsFinished || AState == ypsFailed;
}

TyaObjectManager::TyaObjectManager() = default;

TyaObjectManager::~TyaObjectManager()
{
    Clear();
}

int TyaObjectManager::Count() const
{
    return int(FList.size());
}

QObject *TyaObjectManager::GetAvailable(int AMaxCount, void *AOwner)
{
    // Compared outside the lock: only the main thread asks a pool for workers.
    if (Count() < AMaxCount)
        return AddNewObject(AOwner);
    return nullptr;
}

QObject *TyaObjectManager::AddNewObject(void *AOwner)
{
    QMutexLocker locker(&FLock);
    // A null from CreateObject, as the base returns, leaves the list as it was, and the caller
    // gets null.
    QObject *object = CreateObject(AOwner);
    if (object)
        FList.append(object);
    return object;
}

void TyaObjectManager::Delete(QObject *AObject)
{
    QMutexLocker locker(&FLock);
    FList.removeOne(AObject);
}

void TyaObjectManager::Clear()
{
    QMutexLocker locker(&FLock);
    FList.clear();
}

void TyaObjectManager::Terminate()
{
    FOnTerminate = true;
    try {
        // The flag is reset on both paths, so a throwing subclass leaves the pool out of
        // terminating while the exception still reaches the caller.
        TerminateObjects();
    } catch (...) {
        FOnTerminate = false;
        throw;
    }
    FOnTerminate = false;
}

void TyaObjectManager::TerminateObjects()
{
}

QObject *TyaObjectManager::CreateObject(void *)
{
    return nullptr;
}

TyaComponent::TyaComponent(QObject *AOwner)
    : QObject(AOwner)
{
}

QString TyaComponent::LastError() const
{
    return FLastError.Text();
}

const TyaUrlError &TyaComponent::LastUrlError() const
{
    return FLastError;
}

QString TyaUrlError::Text() const
{
    return Url.isEmpty() ? Message : Url + u'#' + Message;
}
