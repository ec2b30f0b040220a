/*
 * Checks that the --help text and the README's command-line section name exactly the same long
 * options, and that both give the exit codes 0, 1, 2, 130 and 141.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "CliRun.h"

namespace {

QSet<QString> LongOptions(const QString &AText)
{
    // Needs at least two letters after the dashes and a letter at the end, so a bare -- or a
    // trailing dash is not counted.
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*[a-z]"));
    QSet<QString> options;
    for (const QRegularExpressionMatch &match : option.globalMatch(AText))
        options.insert(match.captured());
    return options;
}

}

TEST(Help, NamesTheOptionsAndExitCodesTheReadmeDocuments)
{
    QFile readme(QStringLiteral(TROVEX_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QString section = QString::fromUtf8(readme.readAll());
    section = section.section(QStringLiteral("## The command-line program"), 1).section(QStringLiteral("\n## "), 0, 0);
    ASSERT_FALSE(section.isEmpty());

    const TCliRun run = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(run.ExitCode, 0);
    const QString help = QString::fromUtf8(run.Out);
    EXPECT_EQ(LongOptions(help), LongOptions(section));
    // Help shows the codes indented by two spaces; the README has them as table cells.
    for (const char *code : {"  0 ", "  1 ", "  2 ", "  130 ", "  141 "})
        EXPECT_TRUE(help.contains(QLatin1StringView(code))) << code;
    for (const char *code : {"| 0 |", "| 1 |", "| 2 |", "| 130 |", "| 141 |"})
        EXPECT_TRUE(section.contains(QLatin1StringView(code))) << code;
}
