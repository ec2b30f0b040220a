#include <QCommandLineParser>
#include <QCoreApplication>

#include "Console.h"
#include "LinksCommand.h"
#include "ListCommand.h"

namespace {

// Each command is one option naming what to do; its value, if any, is what to do it on.
struct TCliOptions {
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption Version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    QCommandLineOption Links{QStringLiteral("links"),
                             QStringLiteral("Print the links of an HTML file (- for standard input): "
                                            "URL, TAB, title, one a line."),
                             QStringLiteral("FILE")};
    QCommandLineOption List{QStringLiteral("list"),
                            QStringLiteral("Analyse the site of URL and print every wanted file as it is found: "
                                           "URL, TAB, referer, TAB, tag text.")};
    QCommandLineOption Depth{{QStringLiteral("d"), QStringLiteral("depth")},
                             QStringLiteral("Crawl depth; the start page is level 0 (default 1)."), QStringLiteral("N")};
    QCommandLineOption Types{{QStringLiteral("t"), QStringLiteral("types")},
                             QStringLiteral("Wanted file types, \";\"-separated (default: the image types); "
                                            "an empty list wants every link."),
                             QStringLiteral("LIST")};
    QCommandLineOption Threads{QStringLiteral("threads"),
                               QStringLiteral("Pages fetched at once (default: AnalysisThreadCount of the settings)."),
                               QStringLiteral("N")};
    QCommandLineOption TimeOut{QStringLiteral("timeout"),
                               QStringLiteral("Read time-out of a page in milliseconds "
                                              "(default: AnalyzeReadTimeOut of the settings)."),
                               QStringLiteral("MS")};
    QCommandLineOption SiteRule{QStringLiteral("site-rule"),
                                QStringLiteral("Pages between the start page and the last level: 0 any site, "
                                               "1 the start URL's host (default), 2 below the start URL."),
                                QStringLiteral("0|1|2")};
};

// A whole-number option; a text that is not one is a usage error.
bool IntOption(const QCommandLineParser &AParser, const QCommandLineOption &AOption, std::optional<int> &AValue,
               QString &AError)
{
    if (!AParser.isSet(AOption))
        return true;
    bool ok = false;
    AValue = AParser.value(AOption).toInt(&ok);
    if (!ok)
        AError = QStringLiteral("--%1 takes a whole number, not '%2'").arg(AOption.names().constLast(),
                                                                           AParser.value(AOption));
    return ok;
}

int UsageError(const QString &AMessage)
{
    Console::WriteError(AMessage);
    Console::WriteError(QStringLiteral("try '%1 --help' for usage").arg(Console::ProgramName));
    return Console::ExitUsage;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Console::ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(TROVEX_VERSION));

    TCliOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Trovex saves the files a web page links to."));
    parser.addOptions({options.Help, options.Version, options.Links, options.List, options.Depth, options.Types,
                       options.Threads, options.TimeOut, options.SiteRule});
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("The start page, with --list."));
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > (parser.isSet(options.List) ? 1 : 0))
        return UsageError(QStringLiteral("unexpected argument '%1'").arg(positional.constLast()));

    const int commands = int(parser.isSet(options.Help)) + int(parser.isSet(options.Version))
                         + int(parser.isSet(options.Links)) + int(parser.isSet(options.List));
    if (commands == 0)
        return UsageError(QStringLiteral("no command given"));
    if (commands > 1)
        return UsageError(QStringLiteral("give one command at a time"));
    if (parser.isSet(options.Help)) {
        Console::WriteOut(parser.helpText());
        return Console::ExitOk;
    }
    if (parser.isSet(options.Version)) {
        Console::WriteOut(Console::ProgramName + u' ' + QStringLiteral(TROVEX_VERSION) + u'\n');
        return Console::ExitOk;
    }
    if (parser.isSet(options.Links))
        return RunLinksCommand(parser.value(options.Links));

    ListOptions list;
    if (positional.isEmpty())
        return UsageError(QStringLiteral("--list needs a URL"));
    list.Url = positional.constFirst();
    QString error;
    if (!IntOption(parser, options.Depth, list.Depth, error) || !IntOption(parser, options.Threads, list.Threads, error)
        || !IntOption(parser, options.TimeOut, list.TimeOut, error)
        || !IntOption(parser, options.SiteRule, list.SiteRule, error))
        return UsageError(error);
    if (parser.isSet(options.Types))
        list.Types = parser.value(options.Types);
    return RunListCommand(list);
}
