#pragma once

#include <QLocale>
#include <QString>

#include <functional>
#include <stdexcept>

// Raised by TyaDownloadSettings::Write when Settings.ini cannot be written; the old file, if
// any, is then left as it was.
class TyaSettingsError : public std::runtime_error
{
public:
    explicit TyaSettingsError(const QString &AMessage);

    QString Message() const;
};

// The values a numeric setting may take, both ends included.
struct TyaSettingRange
{
    int Min;
    int Max;

    // AValue brought to the nearest end when it lies outside.
    int Clamp(int AValue) const;
};

// The program settings, kept in Settings.ini in the configuration folder, and the names of the
// program's other data files. One instance, owned by the client master: read when it is made,
// written when it goes. Used on the main thread only.
class TyaDownloadSettings
{
public:
    // The first-start values; the file is not read. SavePath starts as
    // GetDefSavePath gives it.
    TyaDownloadSettings();
    TyaDownloadSettings(const TyaDownloadSettings &) = delete;
    TyaDownloadSettings &operator=(const TyaDownloadSettings &) = delete;
    virtual ~TyaDownloadSettings();

    // Raises OnChange; the setters never do, so a dialog can set many values and announce once.
    void Change();

    // Full paths of the data files, each in the folder of its kind (ProgramFilePath).
    QString GetIniFileName() const;
    QString GetUISysFileName() const;
    QString GetUILayoutFileName() const;
    QString GetLogFileName() const;
    // The default save folder, without a trailing delimiter.
    QString GetDefSavePath() const;
    QString GetAUrlListFileName() const;
    QString GetMUrlListFileName() const;
    // Where the hosts' stepped-down connection limits are kept ("HostLimits.txt").
    QString GetHostLimitsFileName() const;
    // Where the record of what was saved into each save folder is kept ("Records").
    QString GetSaveRecordsFolder() const;

    // The limits of the numeric settings a user edits: the Options dialog offers these, and
    // Read brings a value outside them to the nearest limit. Time-outs are in milliseconds; one
    // of 0 or less in the file means the usual wait.
    static constexpr TyaSettingRange DownloadCountRange{1, 20};
    // A download is split into at most as many segments as a client runs workers.
    static constexpr TyaSettingRange PerThreadCountRange{1, 10};
    static constexpr TyaSettingRange AnalysisThreadCountRange{1, 20};
    static constexpr TyaSettingRange ReadTimeOutRange{1000, 600000};
    static constexpr TyaSettingRange AnalyzeReadTimeOutRange{1000, 600000};
    static constexpr TyaSettingRange RetryCountRange{-1, 99};
    // Connections to one host at a time, counting every segment of every file.
    static constexpr TyaSettingRange HostConnectionCountRange{1, 32};
    // Milliseconds between two requests to one host; 0: none.
    static constexpr TyaSettingRange RequestWaitRange{0, 3600000};
    // Bytes a second all downloads together may receive; 0: no limit.
    static constexpr TyaSettingRange LimitRateRange{0, 1 << 30};
    // The least width and height in pixels of an image the downloads save; 0: no bound.
    static constexpr TyaSettingRange MinImagePixelsRange{0, 100000};
    // A font size of 0 (and an empty font name) is the desktop's own.
    static constexpr TyaSettingRange FontSizeRange{0, 100};
    static constexpr TyaSettingRange SaveUrlListCountRange{0, 100};

    // Without a settings file nothing changes; a key missing from the file reads as its
    // missing-key value, which for some keys differs from the first-start value. The setters
    // accept any value; only what is read from the file is held to the limits above, except
    // that a font size of 0 or less keeps meaning the default size.
    void Read();
    // Writes every key; keys already in the file keep their place, other lines stay. Makes the
    // program's folder when it is missing. Throws TyaSettingsError when the file cannot be
    // written; the file on disk is then unchanged.
    void Write();

    // Each deletes its file when it exists.
    void DeleteOutputLog();
    void DeleteAUrlList();
    void DeleteMUrlList();
    // Forgets the window size and deletes both bar layout files.
    void ClearUISettings();

    int MStartIndex() const;
    void SetMStartIndex(int AValue);
    QString SavePath() const;
    void SetSavePath(const QString &AValue);
    int MEndIndex() const;
    void SetMEndIndex(int AValue);
    QString MSrcUrl() const;
    void SetMSrcUrl(const QString &AValue);
    QString MParamSign() const;
    void SetMParamSign(const QString &AValue);
    QString MFileType() const;
    void SetMFileType(const QString &AValue);
    int DownloadCount() const;
    void SetDownloadCount(int AValue);
    int PerThreadCount() const;
    void SetPerThreadCount(int AValue);
    QString SkinName() const;
    void SetSkinName(const QString &AValue);
    int AnalysisThreadCount() const;
    void SetAnalysisThreadCount(int AValue);
    int ReadTimeOut() const;
    void SetReadTimeOut(int AValue);
    int MainHeight() const;
    void SetMainHeight(int AValue);
    int MainWidth() const;
    void SetMainWidth(int AValue);
    QString SetVer() const;
    void SetSetVer(const QString &AValue);
    bool SaveUI() const;
    void SetSaveUI(bool AValue);
    bool OutputLog() const;
    void SetOutputLog(bool AValue);
    bool UseSiteAsDir() const;
    void SetUseSiteAsDir(bool AValue);
    QString LastTask() const;
    void SetLastTask(const QString &AValue);
    QString Language() const;
    void SetLanguage(const QString &AValue);
    int FontSize() const;
    void SetFontSize(int AValue);
    QString FontName() const;
    void SetFontName(const QString &AValue);
    int SaveUrlListCount() const;
    void SetSaveUrlListCount(int AValue);
    bool DisableCheckTCPParams() const;
    void SetDisableCheckTCPParams(bool AValue);
    bool OpenFolderAfterDownload() const;
    void SetOpenFolderAfterDownload(bool AValue);
    int RetryCount() const;
    void SetRetryCount(int AValue);
    int AnalyzeReadTimeOut() const;
    void SetAnalyzeReadTimeOut(int AValue);
    QString URLCaptureShortCut() const;
    void SetURLCaptureShortCut(const QString &AValue);
    QString DownloadShortCut() const;
    void SetDownloadShortCut(const QString &AValue);
    QString StopShortCut() const;
    void SetStopShortCut(const QString &AValue);
    QString OpenFolderShortCut() const;
    void SetOpenFolderShortCut(const QString &AValue);
    QString ShowTaskListShortCut() const;
    void SetShowTaskListShortCut(const QString &AValue);
    QString OptionsShortCut() const;
    void SetOptionsShortCut(const QString &AValue);
    QString AnalyzeShortCut() const;
    void SetAnalyzeShortCut(const QString &AValue);
    int URLCaptureDelay() const;
    void SetURLCaptureDelay(int AValue);
    bool AutoGetTag() const;
    void SetAutoGetTag(bool AValue);
    // Pages are searched for links the wider way (TyaUrlParser::WideLinkSearch).
    bool WideLinkSearch() const;
    void SetWideLinkSearch(bool AValue);
    // The window's runs also render pages in headless Chromium (TyaAnalysisInfo::Render).
    bool RenderPages() const;
    void SetRenderPages(bool AValue);
    // The window shows its download list as a gallery of tiles instead of a table.
    bool GalleryView() const;
    void SetGalleryView(bool AValue);
    // The pages a run follows beyond its start page are read only where robots.txt allows it
    // (TyaAnalysisInfo::HonorRobots).
    bool HonorRobotsTxt() const;
    void SetHonorRobotsTxt(bool AValue);
    // The most connections the downloads hold to one host at a time (browsers use 6).
    int HostConnectionCount() const;
    void SetHostConnectionCount(int AValue);
    // The least time between two requests to one host, in milliseconds (--wait).
    int RequestWait() const;
    void SetRequestWait(int AValue);
    // Bytes a second all downloads together may receive, 0 for no limit (--limit-rate).
    int LimitRate() const;
    void SetLimitRate(int AValue);
    // An image narrower or lower than these pixels is never saved, nor fetched whole (--min-width,
    // --min-height); 0 for no bound.
    int MinImageWidth() const;
    void SetMinImageWidth(int AValue);
    int MinImageHeight() const;
    void SetMinImageHeight(int AValue);

    std::function<void(TyaDownloadSettings *ASender)> OnChange;

private:
    int FMStartIndex = 0;
    QString FSavePath;
    int FMEndIndex = 0;
    QString FMSrcUrl;
    QString FMParamSign;
    QString FMFileType;
    int FDownloadCount = 10;
    int FPerThreadCount = 1;
    QString FSkinName = QStringLiteral("System");
    int FAnalysisThreadCount = 10;
    int FReadTimeOut = 6000;
    int FMainHeight = 0;
    int FMainWidth = 0;
    QString FSetVer;
    bool FSaveUI = false;
    bool FOutputLog = false;
    bool FUseSiteAsDir = true;
    QString FLastTask;
    QString FLanguage;
    int FFontSize = 0;
    QString FFontName;
    int FSaveUrlListCount = 20;
    bool FDisableCheckTCPParams = false;
    bool FOpenFolderAfterDownload = true;
    int FRetryCount = 3;
    int FAnalyzeReadTimeOut = 12000;
    QString FURLCaptureShortCut = QStringLiteral("F6");
    QString FDownloadShortCut = QStringLiteral("F5");
    QString FStopShortCut = QStringLiteral("Shift+F5");
    QString FOpenFolderShortCut = QStringLiteral("F8");
    QString FShowTaskListShortCut = QStringLiteral("F11");
    QString FOptionsShortCut = QStringLiteral("Ctrl+O");
    QString FAnalyzeShortCut = QStringLiteral("F7");
    int FURLCaptureDelay = 1000;
    bool FAutoGetTag = true;
    bool FWideLinkSearch = true;
    bool FRenderPages = false;
    bool FGalleryView = false;
    bool FHonorRobotsTxt = true;
    int FHostConnectionCount = 6;
    int FRequestWait = 0;
    int FLimitRate = 0;
    int FMinImageWidth = 0;
    int FMinImageHeight = 0;
};

// A byte count as the desktop shows it, in binary units: "0 B", "275 B", "50.0 MiB", "1.5 GiB",
// with the locale's decimal separator. Only for display: no stored file holds this text.
QString GetDataSizeText(qint64 ABytes, const QLocale &ALocale = QLocale());
// A file's size in a list: as GetDataSizeText, but empty for 0 or less (not known yet).
QString GetFileSizeText(qint64 ASize, const QLocale &ALocale = QLocale());
