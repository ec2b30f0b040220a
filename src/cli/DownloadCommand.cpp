/*
 * Runs the download command. It checks the options, builds the cookie store, and reads either the
 * URL list or the start URL. It then makes the save folder, applies the options over freshly read
 * settings and hands everything to DownloadRun. Every failure before the run writes one error line
 * and returns ExitUsage. Otherwise the run's own code is returned, after the empty save folder is
 * removed.
 */
#include "DownloadCommand.h"

#include "Console.h"
#include "DownloadRun.h"
#include "PlugInSwitches.h"
#include "SaveFolder.h"
#include "data/Settings.h"
#include "run/StartUrl.h"

namespace {

bool CheckOptions(const DownloadOptions &AOptions, QString &AError)
{
    // --retries takes only the upper bound of the settings' range, with 0 as its lower bound.
    if (!CheckCrawlOptions(AOptions.Crawl, AError)
        || !Console::CheckRange(AOptions.Jobs, TyaDownloadSettings::DownloadCountRange, "--jobs", AError)
        || !Console::CheckRange(AOptions.Split, {1, 10}, "--split", AError)
        || !Console::CheckRange(AOptions.Retries, {0, TyaDownloadSettings::RetryCountRange.Max}, "--retries", AError)
        || !Console::CheckRange(AOptions.SaveScheme, {0, 2}, "--save-scheme", AError))
        return false;
    if (AOptions.NoClobber && AOptions.Overwrite) {
        AError = QStringLiteral("--no-clobber and --overwrite exclude each other");
        return false;
    }
    return true;
}

}

int RunDownloadCommand(const DownloadOptions &AOptions)
{
    QString error;
    if (!CheckOptions(AOptions, error)) {
        Console::WriteError(error);
        return Console::ExitUsage;
    }
    const std::shared_ptr<CookieStore> cookies = MakeRunCookies(AOptions.Crawl, error);
    if (!cookies) {
        Console::WriteError(error);
        return Console::ExitUsage;
    }
    QStringList inputUrls;
    QString url;
    if (!AOptions.InputFile.isEmpty()) {
        QByteArray data;
        if (!Console::ReadInput(AOptions.InputFile, data, error)) {
            Console::WriteError(QStringLiteral("cannot read %1: %2").arg(AOptions.InputFile, error));
            return Console::ExitUsage;
        }
        // The input is split on \n only, so lines may keep a trailing \r and empty lines reach
        // DownloadRun as they are.
        inputUrls = QString::fromUtf8(data).split(u'\n');
    } else {
        // An empty result means the URL was rejected, with the reason in error.
        url = NormalizeStartUrl(AOptions.Url, error);
        if (url.isEmpty()) {
            Console::WriteError(error);
            return Console::ExitUsage;
        }
    }
    // An unset --output hands SaveFolder an empty path.
    SaveFolder folder(AOptions.Output.value_or(QString()));
    QString folderError;
    if (!folder.Make(folderError)) {
        Console::WriteError(folderError);
        return Console::ExitUsage;
    }

    // Request options apply to the whole process, so they are set for a URL and for a list alike.
    ApplyRequestOptions(AOptions.Crawl);
    // A list of URLs is downloaded without a crawl, and so without plug-ins.
    if (!url.isEmpty())
        PreparePlugIns(AOptions.Crawl);

    // The settings are read as the window reads them, and never written from here.
    TyaDownloadSettings settings;
    settings.Read();
    const CrawlOptions &crawl = AOptions.Crawl;
    if (AOptions.Jobs)
        settings.SetDownloadCount(*AOptions.Jobs);
    if (AOptions.Split)
        settings.SetPerThreadCount(*AOptions.Split);
    if (AOptions.Retries)
        settings.SetRetryCount(*AOptions.Retries);
    if (AOptions.WaitMs)
        settings.SetRequestWait(*AOptions.WaitMs);
    if (AOptions.LimitRate)
        settings.SetLimitRate(*AOptions.LimitRate);
    // Only positive minimums from the file filter replace the settings' minimum image sizes.
    if (crawl.FileFilter.MinWidth > 0)
        settings.SetMinImageWidth(crawl.FileFilter.MinWidth);
    if (crawl.FileFilter.MinHeight > 0)
        settings.SetMinImageHeight(crawl.FileFilter.MinHeight);
    ApplyCrawlSettings(crawl, settings);
    // The folder is never opened after a command-line download, whatever the settings say.
    settings.SetOpenFolderAfterDownload(false);

    // url is empty exactly when the URLs came from -i, which is how DownloadRun learns which mode
    // to run.
    const int code = DownloadRun(AOptions, settings, folder.Path(), cookies).Exec(url, inputUrls);
    // The folder is cleaned up after the run, whatever its exit code.
    folder.RemoveIfEmpty();
    return code;
}
