/*
 * Checks how RobotsRules decides whether a path may be fetched: each row gives robots.txt text, a
 * path and the expected verdict, parsed for the agent "Trovex" and asked through Allows. The rows
 * cover prefix matching, the longer rule winning with Allow taking a tie, the * and $ patterns,
 * choosing a group by agent name regardless of letter case or version, and comments, CRLF line
 * ends and a byte order mark. A last test checks the product token taken from a user-agent string.
 */
#include <gtest/gtest.h>

#include "analysis/RobotsTxt.h"

namespace {

// Name becomes the test's name through the instantiation's name generator, so it must be unique
// and hold only letters, digits and underscores.
struct RobotsCase
{
    const char *Name;
    // Handed to Parse as raw bytes, so a byte order mark or non-ASCII bytes reach the parser as
    // they stand.
    const char *Text;
    // Read as UTF-8; a query belongs to the path that rules match.
    const char *Path;
    bool Allowed;
};

// Some rows show one rule from both sides: in OwnGroupBeforeStar and OwnGroupRules the Trovex
// group replaces the * group's "Disallow: /", so /yes.html is allowed while /no.html is not.
const RobotsCase RobotsCases[] = {
    {"EmptyFileAllows", "", "/a.html", true},
    {"DisallowPrefix", "User-agent: *\nDisallow: /private", "/private/a.html", false},
    {"DisallowPrefixOfName", "User-agent: *\nDisallow: /private", "/private.html", false},
    {"OtherPathAllowed", "User-agent: *\nDisallow: /private/", "/public/a.html", true},
    {"EmptyDisallowAllowsAll", "User-agent: *\nDisallow:", "/a.html", true},
    {"DisallowAll", "User-agent: *\nDisallow: /", "/", false},
    {"LongerAllowWins", "User-agent: *\nDisallow: /shop\nAllow: /shop/open", "/shop/open/a.html", true},
    {"LongerDisallowWins", "User-agent: *\nAllow: /shop\nDisallow: /shop/closed", "/shop/closed/a", false},
    {"AllowWinsATie", "User-agent: *\nDisallow: /page\nAllow: /page", "/page", true},
    {"StarMatchesAnyText", "User-agent: *\nDisallow: /*/secret", "/a/b/secret.html", false},
    {"StarNeedsTheRest", "User-agent: *\nDisallow: /*/secret", "/a/b/public.html", true},
    {"DollarEndsThePath", "User-agent: *\nDisallow: /*.php$", "/index.php", false},
    {"DollarRefusesMore", "User-agent: *\nDisallow: /*.php$", "/index.php?x=1", true},
    {"QueryIsPartOfThePath", "User-agent: *\nDisallow: /list?page=", "/list?page=2", false},
    {"OwnGroupBeforeStar", "User-agent: *\nDisallow: /\n\nUser-agent: Trovex\nDisallow: /no", "/yes.html", true},
    {"OwnGroupRules", "User-agent: *\nDisallow: /\n\nUser-agent: Trovex\nDisallow: /no", "/no.html", false},
    {"AgentWithoutRegardToCase", "User-agent: trovex\nDisallow: /x", "/x", false},
    {"AgentWithVersion", "User-agent: Trovex/2.0\nDisallow: /x", "/x", false},
    {"OtherAgentIgnored", "User-agent: OtherBot\nDisallow: /", "/a.html", true},
    {"SharedGroup", "User-agent: OtherBot\nUser-agent: Trovex\nDisallow: /x", "/x/y", false},
    {"GroupsOfOneAgentJoin", "User-agent: Trovex\nDisallow: /a\n\nUser-agent: Trovex\nDisallow: /b", "/b", false},
    {"CommentsAndCase", "# site rules\nUSER-AGENT: * # all\nDISALLOW: /tmp # temporary\n", "/tmp/x", false},
    {"CrLfLines", "User-agent: *\r\nDisallow: /tmp\r\n", "/tmp/x", false},
    {"RuleWithoutGroupIgnored", "Disallow: /\nUser-agent: *\nDisallow: /x", "/a", true},
    {"OtherRecordsKeepTheGroup", "User-agent: *\nCrawl-delay: 5\nDisallow: /x\nSitemap: /s.xml", "/x", false},
    {"NonAsciiRuleEncoded", "User-agent: *\nDisallow: /caf\xc3\xa9", "/caf%C3%A9/menu", false},
    {"ByteOrderMark", "\xef\xbb\xbfUser-agent: *\nDisallow: /x", "/x", false},
};

class RobotsTxtTable : public testing::TestWithParam<RobotsCase>
{
};

}

TEST_P(RobotsTxtTable, DecidesThePath)
{
    const RobotsCase &row = GetParam();
    // User-agent lines are matched against the agent name given here.
    const RobotsRules rules = RobotsRules::Parse(QByteArray(row.Text), QStringLiteral("Trovex"));
    EXPECT_EQ(rules.Allows(QString::fromUtf8(row.Path)), row.Allowed) << row.Text;
}

// A failing row shows as Rules/RobotsTxtTable.DecidesThePath/ followed by its Name.
INSTANTIATE_TEST_SUITE_P(Rules, RobotsTxtTable, testing::ValuesIn(RobotsCases),
                         [](const testing::TestParamInfo<RobotsCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST(RobotsTxt, ProductTokenIsTheFirstProduct)
{
    // Only the first product's name is kept: its version after the slash and the comment go, and
    // leading spaces are dropped.
    EXPECT_EQ(RobotsProductToken(QStringLiteral("Trovex/1.2 (X11)")), QStringLiteral("Trovex"));
    EXPECT_EQ(RobotsProductToken(QStringLiteral(" MyBot")), QStringLiteral("MyBot"));
}
