#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The rules one host's robots.txt sets for one crawler. The groups whose User-agent names the
// crawler's product token (without regard to case) count, all of them together; without
// such a group, those of "*". Of the Allow and Disallow rules that match a path, the longest
// wins, Allow on a tie; "*" in a rule stands for any text and a "$" at its end for the end of
// the path. No rule, or no robots.txt, allows everything.
class RobotsRules
{
public:
    // Allows everything.
    RobotsRules() = default;

    static RobotsRules Parse(const QByteArray &AText, const QString &AProductToken);

    // Whether a URL whose path and query (percent-encoded, as sent) are APath may be fetched.
    bool Allows(const QString &APath) const;

private:
    struct Rule
    {
        QString Pattern;
        bool Allow = false;
    };
    std::vector<Rule> FRules;
};

// The product token a user agent names first ("Trovex" of "Trovex/1.2 (X11)").
QString RobotsProductToken(const QString &AUserAgent);
