/*
 * Checks the installed documentation against the installed programs. The first test reads each
 * program's --help, takes out every option it names, unpacks the installed gzip manual page, and
 * requires each option to appear in a heading of the page's OPTIONS section. The second test loads
 * bash-completion and the installed completion script into bash and calls the registered function
 * as bash does on TAB. It then compares the offers with the long options of --help and with the
 * folders offered after -o. Both tests rely on InstalledProgram's SetUp to install the build
 * first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "InstalledProgram.h"

namespace {

// The options a --help lists: "  -o, --output <DIR>   ..." gives -o and --output.
QStringList HelpOptions(const QStringList &AHelpLines)
{
    // Matches an indented line that starts with a dash word, which may be followed by ", --long".
    // For example, "  -o, --output <DIR>" captures -o and --output, while "  --list  ..." captures
    // only --list.
    static const QRegularExpression option(QStringLiteral("^ +(-[^ ,]+)(?:, (--[^ ]+))?"));
    QStringList result;
    for (const QString &line : AHelpLines) {
        const QRegularExpressionMatch match = option.match(line);
        if (match.hasMatch())
            result.append(match.capturedTexts().mid(1));
    }
    // A line without a long form leaves its second capture empty, and that empty capture is
    // dropped here.
    result.removeAll(QString());
    return result;
}

// The headings of a manual page's OPTIONS paragraphs (the line after each .TP), font changes
// dropped and "\-" a plain hyphen: an option named only in some other text is not described.
QString OptionHeadings(const QStringList &ARoffLines)
{
    QStringList headings;
    bool inOptions = false;
    // The loop starts at 1 because each line is checked against the one before it. Each .SH
    // switches the section on or off, so headings under later sections are not collected.
    for (qsizetype i = 1; i < ARoffLines.size(); ++i) {
        if (ARoffLines.at(i).startsWith(QStringLiteral(".SH")))
            inOptions = ARoffLines.at(i) == QStringLiteral(".SH OPTIONS");
        else if (inOptions && ARoffLines.at(i - 1) == QStringLiteral(".TP"))
            headings.append(ARoffLines.at(i));
    }
    QString text = headings.join(u'\n');
    // Removes the roff font changes \fB, \fI, \fR and \fP so that the headings read as plain
    // option names.
    text.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    return text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

bool Mentions(const QString &AText, const QString &AOption)
{
    // The look-arounds forbid a word character or hyphen on either side. So -o is not found inside
    // --output or -of, and only a whole option counts.
    return AText.contains(QRegularExpression(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(AOption)
                                             + QStringLiteral("(?![\\w-])")));
}

}

// Every option --help names has its paragraph in the program's manual page.
TEST_F(InstalledProgram, ManualPagesDescribeEveryOptionOfHelp)
{
    for (const char *program : {"trovex-cli", "trovex"}) {
        const ProgramRun help = Start(QString::fromUtf8(program), {QStringLiteral("--help")});
        ASSERT_EQ(help.ExitCode, 0) << program << help.Err.constData();
        const QStringList options = HelpOptions(help.Lines);
        // Requires at least three options, so a help format the pattern no longer matches fails
        // here instead of passing with nothing to check.
        ASSERT_GE(options.size(), 3) << program;

        const QString page = Installed(QStringLiteral("share/man/man1/%1.1.gz").arg(QString::fromUtf8(program)));
        // Unpacks the manual page to standard output, and Start splits it into lines.
        const ProgramRun unpacked = Start(QStringLiteral("/bin/gzip"), {QStringLiteral("-dc"), page});
        ASSERT_EQ(unpacked.ExitCode, 0) << unpacked.Err.constData();
        const QString text = OptionHeadings(unpacked.Lines);
        QStringList missing;
        for (const QString &option : options)
            if (!Mentions(text, option))
                missing.append(option);
        // Comparing against an empty list makes a failure print the missing options themselves.
        EXPECT_EQ(missing, QStringList()) << "options of " << program << " --help missing from its manual page";
    }
}

// Bash completes the installed trovex-cli's options, and a folder after -o.
TEST_F(InstalledProgram, BashCompletesTheOptionsOfTheCli)
{
    const QString bashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");
    if (!QFile::exists(bashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    // Adds a folder and a plain file to the home, which is Start's working directory. Completion
    // after -o must offer only the folder.
    ASSERT_TRUE(QDir(FUser.path()).mkdir(QStringLiteral("pictures")));
    QFile file(FUser.path() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // As bash does on TAB: the function "complete -p" names, called with the words so far.
    const QString script = QStringLiteral(R"(
        source "$1"; source "$2"
        function=$(complete -p trovex-cli | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
        for line in 'trovex-cli --' 'trovex-cli -o '; do
            read -ra COMP_WORDS <<<"$line"
            [[ $line == *' ' ]] && COMP_WORDS+=('')
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
            "$function" trovex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            echo "$line:" "${COMPREPLY[@]}"
        done)");
    // "bash" becomes $0 of the script, so bash_completion is $1 and the installed completion file
    // is $2, matching the two source commands.
    const ProgramRun run = Start(QStringLiteral("/bin/bash"),
                                 {QStringLiteral("-c"), script, QStringLiteral("bash"), bashCompletion,
                                  Installed(QStringLiteral("share/bash-completion/completions/trovex-cli"))});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    ASSERT_EQ(run.Lines.size(), 2) << run.Err.constData();

    const ProgramRun help = Start(QStringLiteral("trovex-cli"), {QStringLiteral("--help")});
    QStringList longOptions = HelpOptions(help.Lines).filter(QRegularExpression(QStringLiteral("^--")));
    // Each script line echoes "<line>: offers". Splitting "trovex-cli --: ..." on spaces and
    // dropping the first two words leaves only the offers.
    QStringList offered = run.Lines.at(0).split(u' ', Qt::SkipEmptyParts).mid(2);
    longOptions.sort();
    offered.sort();
    EXPECT_EQ(offered, longOptions);
    // notes.txt must be missing from the offers, so only folders are completed after -o.
    EXPECT_EQ(run.Lines.at(1), QStringLiteral("trovex-cli -o : pictures"));
}
