#include <QCommandLineParser>
#include <QCoreApplication>

#include "Console.h"
#include "DownloadCommand.h"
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
    QCommandLineOption Output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Save folder, relative to the setting SavePath (default: SavePath)."),
                              QStringLiteral("DIR")};
    QCommandLineOption Jobs{{QStringLiteral("j"), QStringLiteral("jobs")},
                            QStringLiteral("Files downloaded at once (default: DownloadCount of the settings)."),
                            QStringLiteral("N")};
    QCommandLineOption Split{{QStringLiteral("s"), QStringLiteral("split")},
                             QStringLiteral("Connections per large file, 1 to 10 (default: PerThreadCount)."),
                             QStringLiteral("N")};
    QCommandLineOption Retries{{QStringLiteral("r"), QStringLiteral("retries")},
                               QStringLiteral("Retries of a failed file (default: RetryCount of the settings)."),
                               QStringLiteral("N")};
    QCommandLineOption SaveScheme{QStringLiteral("save-scheme"),
                                  QStringLiteral("Save names: 0 the file name (default), 1 the URL's path, "
                                                 "2 a folder named by the link's title."),
                                  QStringLiteral("0|1|2")};
    QCommandLineOption Quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Print nothing but errors.")};
    QCommandLineOption Input{{QStringLiteral("i"), QStringLiteral("input")},
                             QStringLiteral("Download the URLs listed in FILE, one a line (- for standard input), "
                                            "without analysis."),
                             QStringLiteral("FILE")};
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

// The crawl's options, as both commands take them.
bool ReadCrawlOptions(const QCommandLineParser &AParser, const TCliOptions &AOptions, CrawlOptions &ACrawl,
                      QString &AError)
{
    if (!IntOption(AParser, AOptions.Depth, ACrawl.Depth, AError)
        || !IntOption(AParser, AOptions.Threads, ACrawl.Threads, AError)
        || !IntOption(AParser, AOptions.TimeOut, ACrawl.TimeOut, AError)
        || !IntOption(AParser, AOptions.SiteRule, ACrawl.SiteRule, AError))
        return false;
    if (AParser.isSet(AOptions.Types))
        ACrawl.Types = AParser.value(AOptions.Types);
    return true;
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
                       options.Threads, options.TimeOut, options.SiteRule, options.Output, options.Jobs,
                       options.Split, options.Retries, options.SaveScheme, options.Quiet, options.Input});
    parser.addPositionalArgument(QStringLiteral("URL"),
                                 QStringLiteral("The page whose files are downloaded (or analysed, with --list)."));
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    const bool takesUrl = !parser.isSet(options.Links) && !parser.isSet(options.Help) && !parser.isSet(options.Version);
    if (positional.size() > (takesUrl ? 1 : 0))
        return UsageError(QStringLiteral("unexpected argument '%1'").arg(positional.constLast()));

    const int commands = int(parser.isSet(options.Help)) + int(parser.isSet(options.Version))
                         + int(parser.isSet(options.Links)) + int(parser.isSet(options.List));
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
    QString error;
    if (!parser.isSet(options.List)) {
        DownloadOptions download;
        if (parser.isSet(options.Input) == !positional.isEmpty())
            return UsageError(QStringLiteral("give either a URL or --input FILE"));
        download.Url = positional.value(0);
        download.InputFile = parser.value(options.Input);
        if (parser.isSet(options.Output))
            download.Output = parser.value(options.Output);
        download.Quiet = parser.isSet(options.Quiet);
        if (!ReadCrawlOptions(parser, options, download.Crawl, error)
            || !IntOption(parser, options.Jobs, download.Jobs, error)
            || !IntOption(parser, options.Split, download.Split, error)
            || !IntOption(parser, options.Retries, download.Retries, error)
            || !IntOption(parser, options.SaveScheme, download.SaveScheme, error))
            return UsageError(error);
        return RunDownloadCommand(download);
    }

    ListOptions list;
    if (positional.isEmpty())
        return UsageError(QStringLiteral("--list needs a URL"));
    list.Url = positional.constFirst();
    if (!ReadCrawlOptions(parser, options, list.Crawl, error))
        return UsageError(error);
    return RunListCommand(list);
}
