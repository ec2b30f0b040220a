#include "analysis/RobotsTxt.h"

#include <QList>
#include <QUrl>

namespace {

struct Group
{
    QStringList Agents;
    QList<std::pair<QString, bool>> Rules;
};

// Rules are written as people write paths; paths come percent-encoded. Characters beyond
// ASCII (and blanks) are encoded as a URL would carry them, escapes already there stay.
QString EncodedPattern(const QString &APattern)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(APattern, "!$&'()*+,;=:@/?%"));
}

// Whether APattern matches the start of APath: "*" matches any text, a "$" at its end the
// path's end. The positions in APath a prefix of the pattern can reach are followed at once,
// so a pattern of many "*" costs no backtracking.
bool Matches(QStringView APattern, QStringView APath)
{
    const bool anchored = APattern.endsWith(u'$');
    if (anchored)
        APattern.chop(1);
    std::vector<char> reach(size_t(APath.size()) + 1, 0);
    reach[0] = 1;
    for (const QChar c : APattern) {
        std::vector<char> next(reach.size(), 0);
        bool any = false;
        if (c == u'*') {
            size_t from = 0;
            while (from < reach.size() && !reach[from])
                ++from;
            for (size_t i = from; i < next.size(); ++i)
                next[i] = 1;
            any = from < reach.size();
        } else {
            for (size_t i = 0; i + 1 < reach.size(); ++i) {
                if (reach[i] && APath[qsizetype(i)] == c) {
                    next[i + 1] = 1;
                    any = true;
                }
            }
        }
        if (!any)
            return false;
        reach.swap(next);
    }
    return !anchored || reach.back();
}

QList<Group> ReadGroups(const QByteArray &AText)
{
    QList<Group> groups;
    bool inRules = true; // the next User-agent line starts a new group
    QString text = QString::fromUtf8(AText);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(u'\r', u'\n');
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView record = line.left(line.indexOf(u'#'));
        const qsizetype colon = record.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = record.left(colon).trimmed().toString().toLower();
        const QString value = record.mid(colon + 1).trimmed().toString();
        if (key == u"user-agent") {
            if (inRules)
                groups.append(Group());
            inRules = false;
            groups.last().Agents.append(RobotsProductToken(value).toLower());
        } else if ((key == u"allow" || key == u"disallow") && !groups.isEmpty()) {
            inRules = true;
            // An empty Disallow allows all, as no rule does.
            if (!value.isEmpty())
                groups.last().Rules.append({EncodedPattern(value), key == u"allow"});
        }
    }
    return groups;
}

}

RobotsRules RobotsRules::Parse(const QByteArray &AText, const QString &AProductToken)
{
    const QList<Group> groups = ReadGroups(AText);
    const auto rulesFor = [&groups](const QString &AAgent) {
        RobotsRules rules;
        bool named = false;
        for (const Group &group : groups) {
            if (!group.Agents.contains(AAgent))
                continue;
            named = true;
            for (const auto &[pattern, allow] : group.Rules)
                rules.FRules.push_back({pattern, allow});
        }
        return std::make_pair(rules, named);
    };
    const auto [own, named] = rulesFor(AProductToken.toLower());
    return named ? own : rulesFor(QStringLiteral("*")).first;
}

bool RobotsRules::Allows(const QString &APath) const
{
    qsizetype longest = -1;
    bool allow = true;
    for (const Rule &rule : FRules) {
        const qsizetype length = rule.Pattern.size();
        if (length < longest || (length == longest && !rule.Allow) || !Matches(rule.Pattern, APath))
            continue;
        longest = length;
        allow = rule.Allow;
    }
    return allow;
}

QString RobotsProductToken(const QString &AUserAgent)
{
    const QString text = AUserAgent.trimmed();
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'/' && !text[end].isSpace())
        ++end;
    return text.left(end);
}
