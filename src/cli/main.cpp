/*
 * Parses the command line of trovex-cli and hands it to one command: help, version, enabling a
 * plug-in, the links of a file, the list of a crawl, or the download when none is named. Each
 * option is declared once in TCliOptions; the reading helpers fill a CrawlOptions that the list
 * and the download share, and the download's own options are read only on its path. Each helper
 * stops at the first bad value and leaves its message in the error string, which UsageError prints
 * with a hint before returning the usage exit code. Most command results pass through
 * Console::CheckedExitCode; the plug-in switch returns its code as it is.
 */
#include <QCommandLineParser>
#include <QCoreApplication>

#include "ByteCount.h"
#include "Console.h"
#include "DownloadCommand.h"
#include "FileTypeList.h"
#include "FilterOptions.h"
#include "HeaderOption.h"
#include "LinksCommand.h"
#include "ListCommand.h"
#include "PlugInSwitches.h"
#include "data/ProgramFiles.h"
#include "PoliteOptions.h"
#include "data/Settings.h"

namespace {

// Each command is one option naming what to do; its value, if any, is what to do it on.
struct TCliOptions {
    // Short and long names in one list; error messages use the last one, as IntOption and
    // SizeOption take names().constLast().
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption Version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    // A command of its own with a value: main refuses any URL beside it.
    QCommandLineOption Links{QStringLiteral("links"),
                             QStringLiteral("Print the links of an HTML file (- for standard input): "
                                            "URL, TAB, title, one a line."),
                             QStringLiteral("FILE")};
    // A plain flag: the URL stays a positional argument, as for the download.
    QCommandLineOption List{QStringLiteral("list"),
                            QStringLiteral("Analyse the site of URL and print every wanted file as it is found: "
                                           "URL, TAB, referer, TAB, tag text, TAB, why the link was taken "
                                           "(e.g. img srcset 1600w).")};
    // Read both into the crawl options and by --links, which is given it directly.
    QCommandLineOption PlainLinks{QStringLiteral("plain-links"),
                                  QStringLiteral("Take only the plain href and src links of a page: no srcset, "
                                                 "lazy-loading attributes, CSS url(), og:image, icons or video "
                                                 "posters, no base element, fragments kept (default: "
                                                 "WideLinkSearch of the settings).")};
    QCommandLineOption Render{QStringLiteral("render"),
                              QStringLiteral("Also load each page read in headless Chromium, scroll it to its end "
                                             "and take the links of the rendered page and every image it loaded "
                                             "(for pages built by JavaScript; needs the chromium package).")};
    QCommandLineOption NoRobots{QStringLiteral("no-robots"),
                                QStringLiteral("Follow pages whatever their host's robots.txt says (default: "
                                               "HonorRobotsTxt of the settings).")};
    QCommandLineOption FullSize{QStringLiteral("full-size"),
                                QStringLiteral("Full size only: take the image a thumbnail links to instead of the "
                                               "thumbnail, or the largest image of the page it links to (read "
                                               "once, not followed), and the largest candidate of a srcset "
                                               "instead of its img's src.")};
    // IntOption only checks that the text is a whole number; "-d 2" and "--depth 2" set the same
    // option.
    QCommandLineOption Depth{{QStringLiteral("d"), QStringLiteral("depth")},
                             QStringLiteral("Crawl depth, 0 to 1000; the start page is level 0 (default 1)."),
                             QStringLiteral("N")};
    QCommandLineOption Types{{QStringLiteral("t"), QStringLiteral("types")},
                             QStringLiteral("Wanted file types, separated by ';' or ',': extensions with or without "
                                            "the dot (jpg, .jpg, *.jpg), set names (image, audio, video, html, "
                                            "archive, docs, executables, graphic) or all (every link). "
                                            "Default: image, that is .jpg .jpeg .jpe .png .bmp .gif .webp .avif .svg."),
                             QStringLiteral("LIST")};
    // The range in the help text is built from the settings' own bounds, so the text follows them.
    QCommandLineOption Threads{QStringLiteral("threads"),
                               QStringLiteral("Pages fetched at once, %1 to %2 (default: AnalysisThreadCount of "
                                              "the settings).")
                                   .arg(TyaDownloadSettings::AnalysisThreadCountRange.Min)
                                   .arg(TyaDownloadSettings::AnalysisThreadCountRange.Max),
                               QStringLiteral("N")};
    QCommandLineOption TimeOut{QStringLiteral("timeout"),
                               QStringLiteral("Read time-out of a page in milliseconds, %1 to %2 "
                                              "(default: AnalyzeReadTimeOut of the settings).")
                                   .arg(TyaDownloadSettings::AnalyzeReadTimeOutRange.Min)
                                   .arg(TyaDownloadSettings::AnalyzeReadTimeOutRange.Max),
                               QStringLiteral("MS")};
    QCommandLineOption SiteRule{QStringLiteral("site-rule"),
                                QStringLiteral("Pages followed between the start page and the last level: 0 any "
                                               "site, 1 the start URL's host (default), 2 below the start URL. "
                                               "Files are found on any host."),
                                QStringLiteral("0|1|2")};
    // Read only by the download, and only when given, so DownloadOptions keeps its own Output
    // otherwise.
    QCommandLineOption Output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Save folder, relative to the current folder, ~ being the home "
                                             "(default: the current folder). Made when missing."),
                              QStringLiteral("DIR")};
    QCommandLineOption NoClobber{QStringLiteral("no-clobber"),
                                 QStringLiteral("Skip a file whose name already exists in the save folder.")};
    QCommandLineOption Overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Replace a file whose name already exists. Without either, a new "
                                                "name is chosen: x(1).png.")};
    QCommandLineOption KeepDuplicates{QStringLiteral("keep-duplicates"),
                                      QStringLiteral("Write a file whose bytes are already saved in the save "
                                                     "folder (by this run or an earlier one) all the same. Without "
                                                     "it the file is not written again: \"same as NAME\".")};
    // Read only on the download path; given with --list it is parsed and left unused.
    QCommandLineOption Jobs{{QStringLiteral("j"), QStringLiteral("jobs")},
                            QStringLiteral("Files downloaded at once, %1 to %2 (default: DownloadCount of the "
                                           "settings).")
                                .arg(TyaDownloadSettings::DownloadCountRange.Min)
                                .arg(TyaDownloadSettings::DownloadCountRange.Max),
                            QStringLiteral("N")};
    QCommandLineOption Split{{QStringLiteral("s"), QStringLiteral("split")},
                             QStringLiteral("Connections per large file, 1 to 10 (default: PerThreadCount of the "
                                            "settings, 1 unless set)."),
                             QStringLiteral("N")};
    QCommandLineOption Retries{{QStringLiteral("r"), QStringLiteral("retries")},
                               QStringLiteral("Retries of a failed file, 0 to %1 (default: RetryCount of the "
                                              "settings).")
                                   .arg(TyaDownloadSettings::RetryCountRange.Max),
                               QStringLiteral("N")};
    // Not read by IntOption, since it takes fractions: ParseWaitMs turns it into milliseconds.
    QCommandLineOption Wait{QStringLiteral("wait"),
                            QStringLiteral("Seconds between two requests to one host, 0 to 3600, fractions "
                                           "allowed (default: RequestWait of the settings, none unless set)."),
                            QStringLiteral("SECONDS")};
    // Bounded by the settings' LimitRate range through ParseRate.
    QCommandLineOption LimitRate{QStringLiteral("limit-rate"),
                                 QStringLiteral("Bytes a second all downloads together may receive, k and M for "
                                                "1024 and 1048576: 200k, 2M (default: LimitRate of the settings, "
                                                "no limit unless set)."),
                                 QStringLiteral("RATE")};
    // Checked in ReadFilterOptions to lie between 1 and kMaxPixelBound.
    QCommandLineOption MinWidth{QStringLiteral("min-width"),
                                QStringLiteral("Save only images at least W pixels wide; the width is read from "
                                               "the first bytes (at most 64 KB), and a narrower image is never "
                                               "fetched whole. Files that are no image are kept (default: "
                                               "MinImageWidth of the settings, none unless set)."),
                                QStringLiteral("W")};
    QCommandLineOption MinHeight{QStringLiteral("min-height"),
                                 QStringLiteral("Save only images at least H pixels high, as --min-width (default: "
                                                "MinImageHeight of the settings)."),
                                 QStringLiteral("H")};
    // Read by SizeOption, which takes the k and M suffixes through ParseByteCount.
    QCommandLineOption MinSize{QStringLiteral("min-size"),
                               QStringLiteral("Save only files of at least SIZE bytes, k and M for 1024 and "
                                              "1048576: 100k, 2M."),
                               QStringLiteral("SIZE")};
    QCommandLineOption MaxSize{QStringLiteral("max-size"),
                               QStringLiteral("Save only files of at most SIZE bytes (100k, 2M); a file of unknown "
                                              "size is stopped as soon as it passes SIZE."),
                               QStringLiteral("SIZE")};
    // Given more than once, value() takes the last one.
    QCommandLineOption AcceptRegex{QStringLiteral("accept-regex"),
                                   QStringLiteral("Take only the files whose URL matches this regular expression "
                                                  "(anywhere in it)."),
                                   QStringLiteral("RE")};
    QCommandLineOption RejectRegex{QStringLiteral("reject-regex"),
                                   QStringLiteral("Leave out the files whose URL matches this regular expression."),
                                   QStringLiteral("RE")};
    QCommandLineOption SaveScheme{QStringLiteral("save-scheme"),
                                  QStringLiteral("Save names: 0 the file name (default), 1 the URL's path, "
                                                 "2 a folder named by the link's title."),
                                  QStringLiteral("0|1|2")};
    QCommandLineOption CaCertificate{QStringLiteral("ca-certificate"),
                                     QStringLiteral("Trust the certificate authorities of this PEM file instead "
                                                    "of the system's."),
                                     QStringLiteral("FILE")};
    QCommandLineOption NoCheckCertificate{QStringLiteral("no-check-certificate"),
                                          QStringLiteral("Do not check certificates at all (warned on every run).")};
    QCommandLineOption Cookies{QStringLiteral("cookies"),
                               QStringLiteral("Start with the cookies of this Netscape cookie file, as curl and "
                                              "wget write it (for a site behind a log-in)."),
                               QStringLiteral("FILE")};
    QCommandLineOption UserAgent{{QStringLiteral("U"), QStringLiteral("user-agent")},
                                 QStringLiteral("The User-Agent sent (default: Trovex/VERSION)."),
                                 QStringLiteral("TEXT")};
    // May repeat: ReadCrawlOptions reads every value in order with values().
    QCommandLineOption Header{QStringLiteral("header"),
                              QStringLiteral("Send this header line ('Name: value') with every request, pages and "
                                             "files; may be given more than once."),
                              QStringLiteral("LINE")};
    QCommandLineOption Referer{QStringLiteral("referer"),
                               QStringLiteral("Send this URL as the Referer of every request (default: the page a "
                                              "link was found on)."),
                               QStringLiteral("URL")};
    // Read only by the download; --list does not look at it.
    QCommandLineOption Quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Print nothing but errors.")};
    QCommandLineOption Verbose{{QStringLiteral("v"), QStringLiteral("verbose")},
                               QStringLiteral("Also tell on standard error each request with its HTTP status or "
                                              "error, and each link skipped and why.")};
    // Part of the shared crawl options; each command writes its own kind of object.
    QCommandLineOption Json{QStringLiteral("json"),
                            QStringLiteral("Print one JSON object a line on standard output, for scripts: each "
                                           "file --list finds (url, referer, title, reason), or each file's result "
                                           "(url, state, path, bytes, status, error, reason); the rest goes to "
                                           "standard error.")};
    QCommandLineOption NoPlugIns{QStringLiteral("no-plugins"), QStringLiteral("Run without any parse plug-in.")};
    // A command: it refuses a URL and any other command beside it.
    QCommandLineOption EnablePlugIn{QStringLiteral("enable-plugin"),
                                    QStringLiteral("Use again the plug-in of this file name, disabled since it "
                                                   "crashed the program."),
                                    QStringLiteral("NAME")};
    // The download takes exactly one of this and a URL; both, or neither, is a usage error.
    QCommandLineOption Input{{QStringLiteral("i"), QStringLiteral("input")},
                             QStringLiteral("Download the URLs listed in FILE, one a line (- for standard input), "
                                            "without analysis."),
                             QStringLiteral("FILE")};
};

// A whole-number option; a text that is not one is a usage error.
bool IntOption(const QCommandLineParser &AParser, const QCommandLineOption &AOption, std::optional<int> &AValue,
               QString &AError)
{
    // An option not given leaves AValue as it was, so a fresh std::optional stays unset.
    if (!AParser.isSet(AOption))
        return true;
    bool ok = false;
    // AValue is written even on failure, with toInt's 0, but every caller stops on the false
    // return.
    AValue = AParser.value(AOption).toInt(&ok);
    if (!ok)
        AError = QStringLiteral("--%1 takes a whole number, not '%2'").arg(AOption.names().constLast(),
                                                                           AParser.value(AOption));
    return ok;
}

// A size in bytes, as --limit-rate takes a rate; a text that is not one is a usage error.
bool SizeOption(const QCommandLineParser &AParser, const QCommandLineOption &AOption, qint64 &AValue, QString &AError)
{
    if (!AParser.isSet(AOption))
        return true;
    // ParseByteCount gives nothing for a text that is no size or lies out of range; "100k" gives
    // 102400.
    const std::optional<qint64> bytes = ParseByteCount(AParser.value(AOption), kMaxSizeBound);
    if (!bytes) {
        AError = QStringLiteral("--%1 takes bytes above 0 and up to 1048576M, such as 100k or 2M, not '%2'")
                     .arg(AOption.names().constLast(), AParser.value(AOption));
        return false;
    }
    // Written only on success, so a bad value leaves the filter's field as it was.
    AValue = *bytes;
    return true;
}

// The filters of found files by their URL, size and pixels.
bool ReadFilterOptions(const QCommandLineParser &AParser, const TCliOptions &AOptions, CrawlOptions &ACrawl,
                       QString &AError)
{
    // Read into optionals so the range checks can tell an absent option from a given one; absent
    // ones end as 0 below.
    std::optional<int> width;
    std::optional<int> height;
    // The chain stops at the first failure, leaving that option's message in AError; "--min-width
    // 0" passes IntOption and is refused by the range check.
    if (!IntOption(AParser, AOptions.MinWidth, width, AError) || !IntOption(AParser, AOptions.MinHeight, height, AError)
        || !Console::CheckRange(width, {1, kMaxPixelBound}, "--min-width", AError)
        || !Console::CheckRange(height, {1, kMaxPixelBound}, "--min-height", AError)
        || !SizeOption(AParser, AOptions.MinSize, ACrawl.FileFilter.MinSize, AError)
        || !SizeOption(AParser, AOptions.MaxSize, ACrawl.FileFilter.MaxSize, AError))
        return false;
    ACrawl.FileFilter.MinWidth = width.value_or(0);
    ACrawl.FileFilter.MinHeight = height.value_or(0);
    // A regex is parsed only when given; accept is tried first, so with both bad the message is
    // about --accept-regex.
    return (!AParser.isSet(AOptions.AcceptRegex)
            || ParseUrlPattern(AParser.value(AOptions.AcceptRegex), "--accept-regex", ACrawl.UrlPatterns.Accept, AError))
           && (!AParser.isSet(AOptions.RejectRegex)
               || ParseUrlPattern(AParser.value(AOptions.RejectRegex), "--reject-regex", ACrawl.UrlPatterns.Reject,
                                  AError));
}

// The crawl's options, as both commands take them.
bool ReadCrawlOptions(const QCommandLineParser &AParser, const TCliOptions &AOptions, CrawlOptions &ACrawl,
                      QString &AError)
{
    // The four whole numbers first; a bad one ends the read before any flag below is set.
    if (!IntOption(AParser, AOptions.Depth, ACrawl.Depth, AError)
        || !IntOption(AParser, AOptions.Threads, ACrawl.Threads, AError)
        || !IntOption(AParser, AOptions.TimeOut, ACrawl.TimeOut, AError)
        || !IntOption(AParser, AOptions.SiteRule, ACrawl.SiteRule, AError))
        return false;
    ACrawl.CaCertificate = AParser.value(AOptions.CaCertificate);
    // The flags are plain isSet reads and cannot fail.
    ACrawl.NoCheckCertificate = AParser.isSet(AOptions.NoCheckCertificate);
    ACrawl.PlainLinks = AParser.isSet(AOptions.PlainLinks);
    ACrawl.NoPlugIns = AParser.isSet(AOptions.NoPlugIns);
    ACrawl.Render = AParser.isSet(AOptions.Render);
    ACrawl.NoRobots = AParser.isSet(AOptions.NoRobots);
    ACrawl.FullSize = AParser.isSet(AOptions.FullSize);
    ACrawl.Verbose = AParser.isSet(AOptions.Verbose);
    ACrawl.Json = AParser.isSet(AOptions.Json);
    // Assigned only when given, so CrawlOptions keeps its own defaults otherwise.
    if (AParser.isSet(AOptions.Cookies))
        ACrawl.CookieFile = AParser.value(AOptions.Cookies);
    if (AParser.isSet(AOptions.UserAgent))
        ACrawl.UserAgent = AParser.value(AOptions.UserAgent);
    // Each --header in the order given; ParseHeaderOption turns the line into the bytes sent, and
    // the first bad line ends the read.
    for (const QString &line : AParser.values(AOptions.Header)) {
        QByteArray header;
        if (!ParseHeaderOption(line, header, AError))
            return false;
        ACrawl.Headers.append(header);
    }
    // Stored before it is checked; a failure still ends the run as a usage error.
    if (AParser.isSet(AOptions.Referer)) {
        ACrawl.Referer = AParser.value(AOptions.Referer);
        if (!CheckRefererOption(ACrawl.Referer, AError))
            return false;
    }
    // Size, pixel and URL filters, which can fail on their own values.
    if (!ReadFilterOptions(AParser, AOptions, ACrawl, AError))
        return false;
    if (AParser.isSet(AOptions.Types)) {
        // Parsed into a local first, so Types changes only when the whole list is good.
        QString types;
        if (!ParseFileTypeList(AParser.value(AOptions.Types), types, AError))
            return false;
        ACrawl.Types = types;
    }
    return true;
}

// What the option list cannot say.
const QString kHelpEnd = QStringLiteral(
    "\nFiles are saved into the current folder unless -o names another. Large files are split into\n"
    "several connections only with -s or the setting PerThreadCount.\n"
    "\nWhat is saved into a folder is recorded in Records/ of the data folder ($XDG_DATA_HOME/trovex,\n"
    "or TROVEX_HOME): the same command run again fetches only files that changed on the server, and a\n"
    "file Trovex did not save is never replaced. Delete the record to start afresh.\n"
    "\n--render runs the chromium program (TROVEX_CHROMIUM names another); TROVEX_CHROMIUM_FLAGS adds\n"
    "flags of yours to it. As root, Chromium needs TROVEX_CHROMIUM_FLAGS=--no-sandbox.\n"
    "\nExit codes:\n"
    "  0    every wanted file was saved (warnings allowed)\n"
    "  1    some file or the start page failed, or standard output could not be written\n"
    "  2    bad arguments, or a save folder that cannot be made or written into\n"
    "  130  stopped (Ctrl-C, SIGTERM, or the terminal closed)\n"
    "  141  stopped because the reader of the output went away\n");

// Every usage failure ends here: the message, a hint naming --help, and ExitUsage, which the help
// text gives as 2.
int UsageError(const QString &AMessage)
{
    Console::WriteError(AMessage);
    Console::WriteError(QStringLiteral("try '%1 --help' for usage").arg(Console::ProgramName));
    return Console::ExitUsage;
}

}

int main(int argc, char **argv)
{
    // Made first: the parser reads QCoreApplication::arguments(), and the list command runs an
    // event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Console::ProgramName);
    // TROVEX_VERSION must be a string literal, as QStringLiteral needs one; it comes from the
    // build.
    QCoreApplication::setApplicationVersion(QStringLiteral(TROVEX_VERSION));

    // Runs before parsing, so even --help or a usage error moves the old files; each failure is
    // only a warning.
    for (const QString &failure : MoveOldProgramFiles())
        Console::WriteWarning(failure);

    TCliOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Trovex saves the files a web page links to."));
    // An option declared in TCliOptions but left out of this list is unknown to the parser, and
    // parse() then fails on it.
    parser.addOptions({options.Help, options.Version, options.Links, options.List, options.Depth, options.Types,
                       options.Threads, options.TimeOut, options.SiteRule, options.Output, options.NoClobber,
                       options.Overwrite, options.KeepDuplicates, options.Jobs, options.Split, options.Retries,
                       options.Wait, options.LimitRate, options.MinWidth, options.MinHeight, options.MinSize,
                       options.MaxSize, options.AcceptRegex, options.RejectRegex, options.SaveScheme,
                       options.CaCertificate, options.NoCheckCertificate, options.Cookies, options.UserAgent,
                       options.Quiet, options.Input, options.PlainLinks, options.NoPlugIns, options.EnablePlugIn,
                       options.Render, options.Header, options.Referer, options.NoRobots, options.FullSize,
                       options.Verbose, options.Json});
    parser.addPositionalArgument(QStringLiteral("URL"),
                                 QStringLiteral("The page whose files are downloaded (or analysed, with --list)."));
    // parse(), not process(): process() would answer --help and --version itself and exit,
    // bypassing CheckedExitCode and UsageError.
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    // Help, version, --links and --enable-plugin take no URL; the list and the download take at
    // most one.
    const bool takesUrl = !parser.isSet(options.Links) && !parser.isSet(options.Help) && !parser.isSet(options.Version)
                          && !parser.isSet(options.EnablePlugIn);
    // The last extra argument is named: "trovex-cli a b" reports 'b'.
    if (positional.size() > (takesUrl ? 1 : 0))
        return UsageError(QStringLiteral("unexpected argument '%1'").arg(positional.constLast()));

    // Counted so that two commands, such as --list with --links, are refused instead of one of
    // them being picked by the order below.
    const int commands = int(parser.isSet(options.Help)) + int(parser.isSet(options.Version))
                         + int(parser.isSet(options.Links)) + int(parser.isSet(options.List))
                         + int(parser.isSet(options.EnablePlugIn));
    if (commands > 1)
        return UsageError(QStringLiteral("give one command at a time"));
    if (parser.isSet(options.Help)) {
        // kHelpEnd follows the parser's own option list.
        Console::WriteOut(parser.helpText() + kHelpEnd);
        return Console::CheckedExitCode(Console::ExitOk);
    }
    if (parser.isSet(options.Version)) {
        Console::WriteOut(Console::ProgramName + u' ' + QStringLiteral(TROVEX_VERSION) + u'\n');
        return Console::CheckedExitCode(Console::ExitOk);
    }
    // Returned as it is: this command writes only to standard error.
    if (parser.isSet(options.EnablePlugIn))
        return RunEnablePlugInCommand(parser.value(options.EnablePlugIn));
    // Of the crawl options, --links reads only --plain-links; the rest are accepted and left
    // unused.
    if (parser.isSet(options.Links))
        return Console::CheckedExitCode(
            RunLinksCommand(parser.value(options.Links), parser.isSet(options.PlainLinks)));
    QString error;
    // No command named: the download, from a URL or an input file.
    if (!parser.isSet(options.List)) {
        DownloadOptions download;
        // True on both sides means both were given, false on both means neither; either way the
        // same usage error.
        if (parser.isSet(options.Input) == !positional.isEmpty())
            return UsageError(QStringLiteral("give either a URL or --input FILE"));
        // value(0) gives an empty URL when only --input is given, and value() of Input an empty
        // name when only a URL is.
        download.Url = positional.value(0);
        download.InputFile = parser.value(options.Input);
        if (parser.isSet(options.Output))
            download.Output = parser.value(options.Output);
        download.Quiet = parser.isSet(options.Quiet);
        download.NoClobber = parser.isSet(options.NoClobber);
        download.Overwrite = parser.isSet(options.Overwrite);
        download.KeepDuplicates = parser.isSet(options.KeepDuplicates);
        // The shared crawl options first, then the download's own numbers; the message shown is
        // that of the first failure.
        if (!ReadCrawlOptions(parser, options, download.Crawl, error)
            || !IntOption(parser, options.Jobs, download.Jobs, error)
            || !IntOption(parser, options.Split, download.Split, error)
            || !IntOption(parser, options.Retries, download.Retries, error)
            || !IntOption(parser, options.SaveScheme, download.SaveScheme, error))
            return UsageError(error);
        // The assignment inside the test stores the parsed value, and an empty one fails it: "0.5"
        // stores 500, while "abc" stores nothing and is refused.
        if (parser.isSet(options.Wait) && !(download.WaitMs = ParseWaitMs(parser.value(options.Wait))))
            return UsageError(QStringLiteral("--wait takes seconds from 0 to 3600 (0.5 is half a second), not '%1'")
                                  .arg(parser.value(options.Wait)));
        // The same pattern: "200k" stores 204800 bytes a second.
        if (parser.isSet(options.LimitRate) && !(download.LimitRate = ParseRate(parser.value(options.LimitRate))))
            return UsageError(
                QStringLiteral("--limit-rate takes bytes a second above 0 and up to 1024M, such as 200k or 2M, not '%1'")
                    .arg(parser.value(options.LimitRate)));
        return Console::CheckedExitCode(RunDownloadCommand(download));
    }

    ListOptions list;
    // The list needs a URL, and --input is not read on this path.
    if (positional.isEmpty())
        return UsageError(QStringLiteral("--list needs a URL"));
    list.Url = positional.constFirst();
    // Only the shared crawl options are read; options that only the download reads are accepted
    // and left unused.
    if (!ReadCrawlOptions(parser, options, list.Crawl, error))
        return UsageError(error);
    return Console::CheckedExitCode(RunListCommand(list));
}
