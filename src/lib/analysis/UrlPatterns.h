#pragma once

#include <QRegularExpression>
#include <QString>

// The patterns a found file's URL must pass to be taken, as wget's --accept-regex and
// --reject-regex: each is searched for anywhere in the URL; an empty pattern is no rule.
struct TyaUrlPatterns
{
    QRegularExpression Accept;
    QRegularExpression Reject;

    // Why AUrl is refused; empty when it is taken.
    QString Refusal(const QString &AUrl) const;
};
