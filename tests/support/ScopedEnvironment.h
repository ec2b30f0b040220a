#pragma once

#include <QByteArray>

#include <optional>

// An environment variable set for the object's life, then back as it was (set or not).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *AName, const QByteArray &AValue);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *FName;
    std::optional<QByteArray> FOld;
};
