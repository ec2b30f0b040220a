/*
 * Tells why a found URL is refused by the accept and reject patterns, or returns empty when it is
 * taken.
 */
#include "analysis/UrlPatterns.h"

QString TyaUrlPatterns::Refusal(const QString &AUrl) const
{
    if (!Accept.pattern().isEmpty() && !Accept.match(AUrl).hasMatch())
        return QStringLiteral("filter: the URL does not match the accept pattern");
    // Checked after accept: a URL that fails both is given the accept reason.
    if (!Reject.pattern().isEmpty() && Reject.match(AUrl).hasMatch())
        return QStringLiteral("filter: the URL matches the reject pattern");
    return {};
}
