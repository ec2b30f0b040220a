/*
 * Remembers the old value only if the variable was set, so the destructor can tell unset from
 * empty.
 */
#include "support/ScopedEnvironment.h"

ScopedEnvironment::ScopedEnvironment(const char *AName, const QByteArray &AValue)
    : FName(AName)
{
    if (qEnvironmentVariableIsSet(AName))
        FOld = qgetenv(AName);
    qputenv(AName, AValue);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (FOld)
        qputenv(FName, *FOld);
    else
        qunsetenv(FName);
}
