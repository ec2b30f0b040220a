/*
 * Loads and saves the download settings in Settings.ini, names the program's other files through
 * ProgramFilePath, and formats data sizes. Read fills each field from the Manual, Default and
 * ShortCuts sections, clamping most numbers through the helpers at the top. When the file is
 * missing, Read returns before touching any field, so the values the object already holds stay.
 * Write makes the folder, writes every field back and throws TyaSettingsError when the file cannot
 * be updated. The property macros give each field a getter and a setter that only stores, without
 * calling OnChange; Change must be called to notify.
 */
#include "data/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/ProgramFiles.h"
#include "foundation/yUrlUtils.h"
#include "platform/IniFile.h"

namespace {

// Read and Write share these names, so a key is always read from the section it was written to.
const QString SectionManual = QStringLiteral("Manual");
const QString SectionDefault = QStringLiteral("Default");
const QString SectionShortCuts = QStringLiteral("ShortCuts");

// All keys come from the Default section. The default is clamped as well, so a default outside
// ARange also comes back bounded.
int ReadInRange(const IniFile &AIni, const QString &AKey, int ADefault, const TyaSettingRange &ARange)
{
    return ARange.Clamp(AIni.ReadInteger(SectionDefault, AKey, ADefault));
}

int ReadTimeOutInRange(const IniFile &AIni, const QString &AKey, int ADefault, const TyaSettingRange &ARange)
{
    const int value = AIni.ReadInteger(SectionDefault, AKey, ADefault);
    // A stored zero or negative value falls back to ADefault unclamped, not to the range's
    // minimum: ReadTimeOut=0 gives 6000, while ReadTimeOut=1 gives ReadTimeOutRange's minimum when
    // that is above 1.
    return value <= 0 ? ADefault : ARange.Clamp(value);
}

void DeleteFileIfExists(const QString &AFileName)
{
    // Only a regular file is removed; a missing file or a folder of that name is left alone, with
    // no error.
    if (QFileInfo(AFileName).isFile())
        QFile::remove(AFileName);
}

}

int TyaSettingRange::Clamp(int AValue) const
{
    // Example with Min 1 and Max 50: 0 gives 1, 80 gives 50, and 20 stays 20.
    return qBound(Min, AValue, Max);
}

// what() holds the message as UTF-8 text, and Message turns it back into a QString.
TyaSettingsError::TyaSettingsError(const QString &AMessage)
    : std::runtime_error(AMessage.toStdString())
{
}

QString TyaSettingsError::Message() const
{
    return QString::fromStdString(what());
}

// Only the save path is set here; Read replaces it only when the file holds a non-blank SavePath.
TyaDownloadSettings::TyaDownloadSettings()
    : FSavePath(GetDefSavePath())
{
}

TyaDownloadSettings::~TyaDownloadSettings() = default;

void TyaDownloadSettings::Change()
{
    // OnChange is optional; when it is empty nothing is called.
    if (OnChange)
        OnChange(this);
}

QString TyaDownloadSettings::GetIniFileName() const
{
    return ProgramFilePath(QStringLiteral("Settings.ini"));
}

QString TyaDownloadSettings::GetUISysFileName() const
{
    return ProgramFilePath(QStringLiteral("UISys.ini"));
}

QString TyaDownloadSettings::GetUILayoutFileName() const
{
    return ProgramFilePath(QStringLiteral("UILayout.ini"));
}

QString TyaDownloadSettings::GetLogFileName() const
{
    return ProgramFilePath(QStringLiteral("Logs.txt"));
}

QString TyaDownloadSettings::GetDefSavePath() const
{
    return DefaultDownloadFolder();
}

QString TyaDownloadSettings::GetAUrlListFileName() const
{
    return ProgramFilePath(QStringLiteral("AUrlList.txt"));
}

QString TyaDownloadSettings::GetMUrlListFileName() const
{
    return ProgramFilePath(QStringLiteral("MUrlList.txt"));
}

QString TyaDownloadSettings::GetSaveRecordsFolder() const
{
    // "Records" is not in the table of ProgramFiles, so it is placed in the data folder.
    return ProgramFilePath(QStringLiteral("Records"));
}

QString TyaDownloadSettings::GetHostLimitsFileName() const
{
    return ProgramFilePath(QStringLiteral("HostLimits.txt"));
}

void TyaDownloadSettings::Read()
{
    const QString fileName = GetIniFileName();
    // With no file, every field keeps its current value. The defaults below apply only to keys
    // missing from an existing file.
    if (!QFileInfo(fileName).isFile())
        return;
    const IniFile ini(fileName);
    FMParamSign = ini.ReadString(SectionManual, QStringLiteral("ParamSign"), QString());
    FMStartIndex = ini.ReadInteger(SectionManual, QStringLiteral("StartIndex"), 1);
    FMEndIndex = ini.ReadInteger(SectionManual, QStringLiteral("EndIndex"), 1000);
    FSavePath = ini.ReadString(SectionDefault, QStringLiteral("SavePath"), QString());
    // A save path of only blanks counts as none and gives the default download folder.
    if (TrimBlanks(FSavePath).isEmpty())
        FSavePath = GetDefSavePath();
    FMSrcUrl = ini.ReadString(SectionManual, QStringLiteral("MSrcUrl"), QString());
    FMFileType = ini.ReadString(SectionManual, QStringLiteral("FileType"), QString());

    // A stored count outside its range is cut to the nearest bound, and a missing count takes the
    // clamped default.
    FDownloadCount = ReadInRange(ini, QStringLiteral("DownloadCount"), 10, DownloadCountRange);
    FPerThreadCount = ReadInRange(ini, QStringLiteral("PerThreadCount"), 1, PerThreadCountRange);
    FAnalysisThreadCount = ReadInRange(ini, QStringLiteral("AnalysisThreadCount"), 10, AnalysisThreadCountRange);
    // Timeouts go through ReadTimeOutInRange, so a stored 0 or negative value gives 6000 or 12000
    // rather than the range's floor.
    FReadTimeOut = ReadTimeOutInRange(ini, QStringLiteral("ReadTimeOut"), 6000, ReadTimeOutRange);
    FAnalyzeReadTimeOut = ReadTimeOutInRange(ini, QStringLiteral("AnalyzeReadTimeOut"), 12000, AnalyzeReadTimeOutRange);
    FSkinName = ini.ReadString(SectionDefault, QStringLiteral("SkinName"), QStringLiteral("System"));
    FLastTask = ini.ReadString(SectionDefault, QStringLiteral("LastTask"), QString());
    FLanguage = ini.ReadString(SectionDefault, QStringLiteral("Language"), QStringLiteral("Default"));
    FSaveUI = ini.ReadBool(SectionDefault, QStringLiteral("SaveUI"), false);
    FOutputLog = ini.ReadBool(SectionDefault, QStringLiteral("OutputLog"), false);
    FUseSiteAsDir = ini.ReadBool(SectionDefault, QStringLiteral("UseSiteAsDir"), true);
    FSetVer = ini.ReadString(SectionDefault, QStringLiteral("SetVer"), QString());
    // Window width and height default to -1 and are not clamped.
    FMainWidth = ini.ReadInteger(SectionDefault, QStringLiteral("MainWidth"), -1);
    FMainHeight = ini.ReadInteger(SectionDefault, QStringLiteral("MainHeight"), -1);
    FFontName = ini.ReadString(SectionDefault, QStringLiteral("FontName"), QString());
    // Clamped before the Tahoma check below, which compares the size as clamped.
    FFontSize = FontSizeRange.Clamp(ini.ReadInteger(SectionDefault, QStringLiteral("FontSize"), 0));
    // Every settings file written before held the old default, Tahoma 9, whether chosen or not;
    // on Linux it is hardly ever installed and stood for some other face. Read as the default,
    // it gives the desktop's font; a user who chose Tahoma at another size keeps it.
    if (FFontName.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0 && FFontSize == 9) {
        FFontName.clear();
        FFontSize = 0;
    }
    FSaveUrlListCount = ReadInRange(ini, QStringLiteral("SaveUrlListCount"), 20, SaveUrlListCountRange);
    FDisableCheckTCPParams = ini.ReadBool(SectionDefault, QStringLiteral("DisableCheckTCPParams"), false);
    FOpenFolderAfterDownload = ini.ReadBool(SectionDefault, QStringLiteral("OpenFolderAfterDownload"), true);
    FRetryCount = ReadInRange(ini, QStringLiteral("RetryCount"), 3, RetryCountRange);
    // URLCaptureDelay is taken as stored, with no range.
    FURLCaptureDelay = ini.ReadInteger(SectionDefault, QStringLiteral("URLCaptureDelay"), 1000);
    FAutoGetTag = ini.ReadBool(SectionDefault, QStringLiteral("AutoGetTag"), true);
    FWideLinkSearch = ini.ReadBool(SectionDefault, QStringLiteral("WideLinkSearch"), true);
    FRenderPages = ini.ReadBool(SectionDefault, QStringLiteral("RenderPages"), false);
    FGalleryView = ini.ReadBool(SectionDefault, QStringLiteral("GalleryView"), false);
    FHonorRobotsTxt = ini.ReadBool(SectionDefault, QStringLiteral("HonorRobotsTxt"), true);
    FHostConnectionCount = ReadInRange(ini, QStringLiteral("HostConnectionCount"), 6, HostConnectionCountRange);
    FRequestWait = ReadInRange(ini, QStringLiteral("RequestWait"), 0, RequestWaitRange);
    FLimitRate = ReadInRange(ini, QStringLiteral("LimitRate"), 0, LimitRateRange);
    // Both minimum image sides share one range and default to 0.
    FMinImageWidth = ReadInRange(ini, QStringLiteral("MinImageWidth"), 0, MinImagePixelsRange);
    FMinImageHeight = ReadInRange(ini, QStringLiteral("MinImageHeight"), 0, MinImagePixelsRange);

    // Shortcuts are kept as the stored text; nothing here checks that they parse.
    FURLCaptureShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("URLCapture"), QStringLiteral("F6"));
    FAnalyzeShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("Analyze"), QStringLiteral("F7"));
    FDownloadShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("Download"), QStringLiteral("F5"));
    FStopShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("Stop"), QStringLiteral("Shift+F5"));
    FOpenFolderShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("OpenFolder"), QStringLiteral("F8"));
    FOptionsShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("Options"), QStringLiteral("Ctrl+O"));
    FShowTaskListShortCut = ini.ReadString(SectionShortCuts, QStringLiteral("ShowTaskList"), QStringLiteral("F11"));
}

void TyaDownloadSettings::Write()
{
    const QString fileName = GetIniFileName();
    // The program's folder may be a fresh per-user configuration folder that nothing has made yet.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    IniFile ini(fileName);
    ini.WriteString(SectionManual, QStringLiteral("ParamSign"), FMParamSign);
    ini.WriteInteger(SectionManual, QStringLiteral("StartIndex"), FMStartIndex);
    ini.WriteInteger(SectionManual, QStringLiteral("EndIndex"), FMEndIndex);
    ini.WriteString(SectionManual, QStringLiteral("MSrcUrl"), FMSrcUrl);
    ini.WriteString(SectionManual, QStringLiteral("FileType"), FMFileType);

    // Every field is written whether it changed or not, so the file always ends up holding the
    // full set of keys.
    ini.WriteString(SectionDefault, QStringLiteral("SavePath"), FSavePath);
    ini.WriteInteger(SectionDefault, QStringLiteral("DownloadCount"), FDownloadCount);
    ini.WriteInteger(SectionDefault, QStringLiteral("PerThreadCount"), FPerThreadCount);
    ini.WriteInteger(SectionDefault, QStringLiteral("AnalysisThreadCount"), FAnalysisThreadCount);
    ini.WriteString(SectionDefault, QStringLiteral("SkinName"), FSkinName);
    ini.WriteString(SectionDefault, QStringLiteral("LastTask"), FLastTask);
    ini.WriteString(SectionDefault, QStringLiteral("SetVer"), FSetVer);
    ini.WriteString(SectionDefault, QStringLiteral("Language"), FLanguage);
    ini.WriteBool(SectionDefault, QStringLiteral("SaveUI"), FSaveUI);
    ini.WriteBool(SectionDefault, QStringLiteral("OutputLog"), FOutputLog);
    ini.WriteBool(SectionDefault, QStringLiteral("UseSiteAsDir"), FUseSiteAsDir);
    // Timeouts are written as stored; a value of 0 or below here comes back as the default on the
    // next Read.
    ini.WriteInteger(SectionDefault, QStringLiteral("ReadTimeOut"), FReadTimeOut);
    ini.WriteInteger(SectionDefault, QStringLiteral("AnalyzeReadTimeOut"), FAnalyzeReadTimeOut);
    ini.WriteInteger(SectionDefault, QStringLiteral("MainHeight"), FMainHeight);
    ini.WriteInteger(SectionDefault, QStringLiteral("MainWidth"), FMainWidth);
    ini.WriteString(SectionDefault, QStringLiteral("FontName"), FFontName);
    ini.WriteInteger(SectionDefault, QStringLiteral("FontSize"), FFontSize);
    ini.WriteInteger(SectionDefault, QStringLiteral("SaveUrlListCount"), FSaveUrlListCount);
    ini.WriteBool(SectionDefault, QStringLiteral("DisableCheckTCPParams"), FDisableCheckTCPParams);
    ini.WriteBool(SectionDefault, QStringLiteral("OpenFolderAfterDownload"), FOpenFolderAfterDownload);
    ini.WriteInteger(SectionDefault, QStringLiteral("RetryCount"), FRetryCount);
    ini.WriteInteger(SectionDefault, QStringLiteral("URLCaptureDelay"), FURLCaptureDelay);
    ini.WriteBool(SectionDefault, QStringLiteral("AutoGetTag"), FAutoGetTag);
    ini.WriteBool(SectionDefault, QStringLiteral("WideLinkSearch"), FWideLinkSearch);
    ini.WriteBool(SectionDefault, QStringLiteral("RenderPages"), FRenderPages);
    ini.WriteBool(SectionDefault, QStringLiteral("GalleryView"), FGalleryView);
    ini.WriteBool(SectionDefault, QStringLiteral("HonorRobotsTxt"), FHonorRobotsTxt);
    ini.WriteInteger(SectionDefault, QStringLiteral("HostConnectionCount"), FHostConnectionCount);
    ini.WriteInteger(SectionDefault, QStringLiteral("RequestWait"), FRequestWait);
    ini.WriteInteger(SectionDefault, QStringLiteral("LimitRate"), FLimitRate);
    ini.WriteInteger(SectionDefault, QStringLiteral("MinImageWidth"), FMinImageWidth);
    ini.WriteInteger(SectionDefault, QStringLiteral("MinImageHeight"), FMinImageHeight);

    ini.WriteString(SectionShortCuts, QStringLiteral("URLCapture"), FURLCaptureShortCut);
    ini.WriteString(SectionShortCuts, QStringLiteral("Analyze"), FAnalyzeShortCut);
    ini.WriteString(SectionShortCuts, QStringLiteral("Download"), FDownloadShortCut);
    ini.WriteString(SectionShortCuts, QStringLiteral("Stop"), FStopShortCut);
    ini.WriteString(SectionShortCuts, QStringLiteral("OpenFolder"), FOpenFolderShortCut);
    ini.WriteString(SectionShortCuts, QStringLiteral("ShowTaskList"), FShowTaskListShortCut);
    ini.WriteString(SectionShortCuts, QStringLiteral("Options"), FOptionsShortCut);

    // The file is written by UpdateFile only after all keys are set. On failure the exception
    // carries the file name and IniFile's error text, and the fields keep their values.
    if (!ini.UpdateFile())
        throw TyaSettingsError(QStringLiteral("Cannot write %1: %2").arg(fileName, ini.ErrorString()));
}

void TyaDownloadSettings::DeleteOutputLog()
{
    DeleteFileIfExists(GetLogFileName());
}

void TyaDownloadSettings::DeleteAUrlList()
{
    DeleteFileIfExists(GetAUrlListFileName());
}

void TyaDownloadSettings::DeleteMUrlList()
{
    DeleteFileIfExists(GetMUrlListFileName());
}

// Width and height become 0, not the -1 Read gives for missing keys. The two layout files are
// deleted at once, while the new size reaches Settings.ini only at the next Write.
void TyaDownloadSettings::ClearUISettings()
{
    FMainHeight = 0;
    FMainWidth = 0;
    DeleteFileIfExists(GetUISysFileName());
    DeleteFileIfExists(GetUILayoutFileName());
}

// Every property reads its field and its setter only stores.
#define TYA_SETTINGS_PROPERTY(Type, Name)                           \
    Type TyaDownloadSettings::Name() const { return F##Name; }      \
    void TyaDownloadSettings::Set##Name(Type AValue) { F##Name = AValue; }
// The text form differs only in taking the new value by const reference.
#define TYA_SETTINGS_TEXT_PROPERTY(Name)                            \
    QString TyaDownloadSettings::Name() const { return F##Name; }   \
    void TyaDownloadSettings::Set##Name(const QString &AValue) { F##Name = AValue; }

// Each line defines Name() and SetName() over the field FName. A field added to Read and Write
// also needs its line here and its declaration in the header.
TYA_SETTINGS_PROPERTY(int, MStartIndex)
TYA_SETTINGS_TEXT_PROPERTY(SavePath)
TYA_SETTINGS_PROPERTY(int, MEndIndex)
TYA_SETTINGS_TEXT_PROPERTY(MSrcUrl)
TYA_SETTINGS_TEXT_PROPERTY(MParamSign)
TYA_SETTINGS_TEXT_PROPERTY(MFileType)
TYA_SETTINGS_PROPERTY(int, DownloadCount)
TYA_SETTINGS_PROPERTY(int, PerThreadCount)
TYA_SETTINGS_TEXT_PROPERTY(SkinName)
TYA_SETTINGS_PROPERTY(int, AnalysisThreadCount)
TYA_SETTINGS_PROPERTY(int, ReadTimeOut)
TYA_SETTINGS_PROPERTY(int, MainHeight)
TYA_SETTINGS_PROPERTY(int, MainWidth)
TYA_SETTINGS_TEXT_PROPERTY(SetVer)
TYA_SETTINGS_PROPERTY(bool, SaveUI)
TYA_SETTINGS_PROPERTY(bool, OutputLog)
TYA_SETTINGS_PROPERTY(bool, UseSiteAsDir)
TYA_SETTINGS_TEXT_PROPERTY(LastTask)
TYA_SETTINGS_TEXT_PROPERTY(Language)
TYA_SETTINGS_PROPERTY(int, FontSize)
TYA_SETTINGS_TEXT_PROPERTY(FontName)
TYA_SETTINGS_PROPERTY(int, SaveUrlListCount)
TYA_SETTINGS_PROPERTY(bool, DisableCheckTCPParams)
TYA_SETTINGS_PROPERTY(bool, OpenFolderAfterDownload)
TYA_SETTINGS_PROPERTY(int, RetryCount)
TYA_SETTINGS_PROPERTY(int, AnalyzeReadTimeOut)
TYA_SETTINGS_TEXT_PROPERTY(URLCaptureShortCut)
TYA_SETTINGS_TEXT_PROPERTY(DownloadShortCut)
TYA_SETTINGS_TEXT_PROPERTY(StopShortCut)
TYA_SETTINGS_TEXT_PROPERTY(OpenFolderShortCut)
TYA_SETTINGS_TEXT_PROPERTY(ShowTaskListShortCut)
TYA_SETTINGS_TEXT_PROPERTY(OptionsShortCut)
TYA_SETTINGS_TEXT_PROPERTY(AnalyzeShortCut)
TYA_SETTINGS_PROPERTY(int, URLCaptureDelay)
TYA_SETTINGS_PROPERTY(bool, AutoGetTag)
TYA_SETTINGS_PROPERTY(bool, WideLinkSearch)
TYA_SETTINGS_PROPERTY(bool, RenderPages)
TYA_SETTINGS_PROPERTY(bool, GalleryView)
TYA_SETTINGS_PROPERTY(bool, HonorRobotsTxt)
TYA_SETTINGS_PROPERTY(int, HostConnectionCount)
TYA_SETTINGS_PROPERTY(int, RequestWait)
TYA_SETTINGS_PROPERTY(int, LimitRate)
TYA_SETTINGS_PROPERTY(int, MinImageWidth)
TYA_SETTINGS_PROPERTY(int, MinImageHeight)

#undef TYA_SETTINGS_PROPERTY
#undef TYA_SETTINGS_TEXT_PROPERTY

QString GetDataSizeText(qint64 ABytes, const QLocale &ALocale)
{
    // Qt names plain bytes by a word ("275 bytes"); the desktop writes the unit's symbol.
    if (ABytes < 1024)
        return ALocale.toString(ABytes) + QStringLiteral(" B");
    // From 1024 bytes up, Qt's IEC units with one decimal are used: 1536 gives "1.5 KiB" in an
    // English locale, and 1023 stays "1023 B".
    return ALocale.formattedDataSize(ABytes, 1, QLocale::DataSizeIecFormat);
}

QString GetFileSizeText(qint64 ASize, const QLocale &ALocale)
{
    // Zero or a negative size gives an empty text, so an unknown size of -1 shows nothing, and 1
    // gives "1 B".
    return ASize > 0 ? GetDataSizeText(ASize, ALocale) : QString();
}
