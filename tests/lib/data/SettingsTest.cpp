/*
 * Checks TyaDownloadSettings: the values held with no file, the exact INI bytes Write produces,
 * round trips, how missing, non-numeric and out-of-range values are read, keeping foreign lines
 * when writing, write failures, data file paths, deletion, clearing UI settings, change
 * notification and size text. Dump turns every getter into a string map, so a whole object
 * compares in one assertion and gtest shows each key that differs. FirstStartValues gives the
 * expected values, and With changes some of them. Each test makes its own TempHome, so
 * Settings.ini is read from and written to a fresh folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <string>

#include "data/Settings.h"
#include "support/TempHome.h"

namespace {

using Values = std::map<std::string, std::string>;

std::string Text(const QString &AValue)
{
    return AValue.toStdString();
}

std::string Text(int AValue)
{
    return std::to_string(AValue);
}

// Booleans show as "true" and "false" in the map, unlike the "1" and "0" the INI file holds, so a
// failing comparison reads clearly.
std::string Text(bool AValue)
{
    return AValue ? "true" : "false";
}

// Every property by name, so that whole settings objects compare in one assertion.
Values Dump(const TyaDownloadSettings &S)
{
    return {
        {"MStartIndex", Text(S.MStartIndex())},
        {"SavePath", Text(S.SavePath())},
        {"MEndIndex", Text(S.MEndIndex())},
        {"MSrcUrl", Text(S.MSrcUrl())},
        {"MParamSign", Text(S.MParamSign())},
        {"MFileType", Text(S.MFileType())},
        {"DownloadCount", Text(S.DownloadCount())},
        {"PerThreadCount", Text(S.PerThreadCount())},
        {"SkinName", Text(S.SkinName())},
        {"AnalysisThreadCount", Text(S.AnalysisThreadCount())},
        {"ReadTimeOut", Text(S.ReadTimeOut())},
        {"MainHeight", Text(S.MainHeight())},
        {"MainWidth", Text(S.MainWidth())},
        {"SetVer", Text(S.SetVer())},
        {"SaveUI", Text(S.SaveUI())},
        {"OutputLog", Text(S.OutputLog())},
        {"UseSiteAsDir", Text(S.UseSiteAsDir())},
        {"LastTask", Text(S.LastTask())},
        {"Language", Text(S.Language())},
        {"FontSize", Text(S.FontSize())},
        {"FontName", Text(S.FontName())},
        {"SaveUrlListCount", Text(S.SaveUrlListCount())},
        {"DisableCheckTCPParams", Text(S.DisableCheckTCPParams())},
        {"OpenFolderAfterDownload", Text(S.OpenFolderAfterDownload())},
        {"RetryCount", Text(S.RetryCount())},
        {"AnalyzeReadTimeOut", Text(S.AnalyzeReadTimeOut())},
        {"URLCaptureShortCut", Text(S.URLCaptureShortCut())},
        {"DownloadShortCut", Text(S.DownloadShortCut())},
        {"StopShortCut", Text(S.StopShortCut())},
        {"OpenFolderShortCut", Text(S.OpenFolderShortCut())},
        {"ShowTaskListShortCut", Text(S.ShowTaskListShortCut())},
        {"OptionsShortCut", Text(S.OptionsShortCut())},
        {"AnalyzeShortCut", Text(S.AnalyzeShortCut())},
        {"URLCaptureDelay", Text(S.URLCaptureDelay())},
        {"AutoGetTag", Text(S.AutoGetTag())},
        {"WideLinkSearch", Text(S.WideLinkSearch())},
        {"RenderPages", Text(S.RenderPages())},
        {"GalleryView", Text(S.GalleryView())},
        {"HonorRobotsTxt", Text(S.HonorRobotsTxt())},
        {"HostConnectionCount", Text(S.HostConnectionCount())},
        {"RequestWait", Text(S.RequestWait())},
        {"LimitRate", Text(S.LimitRate())},
        {"MinImageWidth", Text(S.MinImageWidth())},
        {"MinImageHeight", Text(S.MinImageHeight())},
    };
}

// SavePath depends on the home folder: home.Path() followed by "Downloads".
Values FirstStartValues(const TempHome &AHome)
{
    return {
        {"MStartIndex", "0"},
        {"SavePath", Text(AHome.Path() + QStringLiteral("Downloads"))},
        {"MEndIndex", "0"},
        {"MSrcUrl", ""},
        {"MParamSign", ""},
        {"MFileType", ""},
        {"DownloadCount", "10"},
        {"PerThreadCount", "1"},
        {"SkinName", "System"},
        {"AnalysisThreadCount", "10"},
        {"ReadTimeOut", "6000"},
        {"MainHeight", "0"},
        {"MainWidth", "0"},
        {"SetVer", ""},
        {"SaveUI", "false"},
        {"OutputLog", "false"},
        {"UseSiteAsDir", "true"},
        {"LastTask", ""},
        {"Language", ""},
        {"FontSize", "0"},
        {"FontName", ""},
        {"SaveUrlListCount", "20"},
        {"DisableCheckTCPParams", "false"},
        {"OpenFolderAfterDownload", "true"},
        {"RetryCount", "3"},
        {"AnalyzeReadTimeOut", "12000"},
        {"URLCaptureShortCut", "F6"},
        {"DownloadShortCut", "F5"},
        {"StopShortCut", "Shift+F5"},
        {"OpenFolderShortCut", "F8"},
        {"ShowTaskListShortCut", "F11"},
        {"OptionsShortCut", "Ctrl+O"},
        {"AnalyzeShortCut", "F7"},
        {"URLCaptureDelay", "1000"},
        {"AutoGetTag", "true"},
        {"WideLinkSearch", "true"},
        {"RenderPages", "false"},
        {"GalleryView", "false"},
        {"HonorRobotsTxt", "true"},
        {"HostConnectionCount", "6"},
        {"RequestWait", "0"},
        {"LimitRate", "0"},
        {"MinImageWidth", "0"},
        {"MinImageHeight", "0"},
    };
}

// at() throws std::out_of_range for a misspelt key, so a typo in a change list fails the test
// instead of adding a key that is never compared. AValues is a copy, changed and returned.
Values With(Values AValues, const Values &AChanges)
{
    for (const auto &[key, value] : AChanges)
        AValues.at(key) = value;
    return AValues;
}


QStringList Entries(const QString &AFolder)
{
    // Hidden entries are counted too, so a stray file whose name starts with a dot still shows;
    // "." and ".." are left out.
    return QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each value set here differs from its first-start value. They include a negative start index,
// zero counts and non-ASCII text to check UTF-8 storage.
void SetEveryValue(TyaDownloadSettings &S)
{
    S.SetMStartIndex(-7);
    S.SetSavePath(QStringLiteral("/data/b\u00fcder"));
    S.SetMEndIndex(99);
    S.SetMSrcUrl(QStringLiteral("http://h/p(*).jpg"));
    S.SetMParamSign(QStringLiteral("(*)"));
    S.SetMFileType(QStringLiteral(".jpg"));
    S.SetDownloadCount(3);
    S.SetPerThreadCount(4);
    S.SetSkinName(QStringLiteral("Blue"));
    S.SetAnalysisThreadCount(5);
    S.SetReadTimeOut(7000);
    S.SetMainHeight(480);
    S.SetMainWidth(640);
    S.SetSetVer(QStringLiteral("2.1"));
    S.SetSaveUI(true);
    S.SetOutputLog(true);
    S.SetUseSiteAsDir(false);
    S.SetLastTask(QStringLiteral("Aufgabe \u00dc"));
    S.SetLanguage(QStringLiteral("Deutsch"));
    S.SetFontSize(11);
    S.SetFontName(QStringLiteral("DejaVu Sans"));
    S.SetSaveUrlListCount(0);
    S.SetDisableCheckTCPParams(true);
    S.SetOpenFolderAfterDownload(false);
    S.SetRetryCount(0);
    S.SetAnalyzeReadTimeOut(8000);
    S.SetURLCaptureShortCut(QStringLiteral("Ctrl+1"));
    S.SetDownloadShortCut(QStringLiteral("Ctrl+2"));
    S.SetStopShortCut(QStringLiteral("Ctrl+3"));
    S.SetOpenFolderShortCut(QStringLiteral("Ctrl+4"));
    S.SetShowTaskListShortCut(QStringLiteral("Ctrl+5"));
    S.SetOptionsShortCut(QStringLiteral("Ctrl+6"));
    S.SetAnalyzeShortCut(QStringLiteral("Ctrl+7"));
    S.SetURLCaptureDelay(250);
    S.SetAutoGetTag(false);
    S.SetWideLinkSearch(false);
    S.SetRenderPages(true);
    S.SetGalleryView(true);
    S.SetHonorRobotsTxt(false);
}

}

TEST(Settings, WithoutFileKeepsFirstStartValuesAndWritesEveryKey)
{
    TempHome home;
    TyaDownloadSettings settings;
    // With no Settings.ini, Read keeps the first-start values.
    settings.Read();
    EXPECT_EQ(Dump(settings), FirstStartValues(home));

    settings.Write();
    // The file has three sections in a fixed order, with CRLF line ends and booleans as 0 and 1.
    // Some INI keys differ from property names: MStartIndex is StartIndex, MParamSign is ParamSign
    // and MFileType is FileType, all under [Manual].
    const QByteArray expected = "[Manual]\r\nParamSign=\r\nStartIndex=0\r\nEndIndex=0\r\nMSrcUrl=\r\nFileType=\r\n"
                                "[Default]\r\nSavePath=" + home.Path().toUtf8() + "Downloads\r\n"
                                "DownloadCount=10\r\nPerThreadCount=1\r\nAnalysisThreadCount=10\r\nSkinName=System\r\n"
                                "LastTask=\r\nSetVer=\r\nLanguage=\r\nSaveUI=0\r\nOutputLog=0\r\nUseSiteAsDir=1\r\n"
                                "ReadTimeOut=6000\r\nAnalyzeReadTimeOut=12000\r\nMainHeight=0\r\nMainWidth=0\r\n"
                                "FontName=\r\nFontSize=0\r\nSaveUrlListCount=20\r\nDisableCheckTCPParams=0\r\n"
                                "OpenFolderAfterDownload=1\r\nRetryCount=3\r\nURLCaptureDelay=1000\r\nAutoGetTag=1\r\n"
                                "WideLinkSearch=1\r\nRenderPages=0\r\nGalleryView=0\r\nHonorRobotsTxt=1\r\n"
                                "HostConnectionCount=6\r\nRequestWait=0\r\nLimitRate=0\r\nMinImageWidth=0\r\n"
                                "MinImageHeight=0\r\n"
                                "[ShortCuts]\r\nURLCapture=F6\r\nAnalyze=F7\r\nDownload=F5\r\nStop=Shift+F5\r\n"
                                "OpenFolder=F8\r\nShowTaskList=F11\r\nOptions=Ctrl+O\r\n";
    // The bytes are compared, so line ends, section order and key order must all match exactly.
    EXPECT_EQ(ReadFileBytes(settings.GetIniFileName()), expected);

    // Read back from the file just written, the first-start values stay.
    TyaDownloadSettings again;
    // A second object reads, so its values come from the file and not from memory.
    again.Read();
    EXPECT_EQ(Dump(again), FirstStartValues(home));
}

TEST(Settings, RoundTripsEveryValue)
{
    TempHome home;
    TyaDownloadSettings settings;
    SetEveryValue(settings);
    settings.Write();
    const QByteArray file = ReadFileBytes(settings.GetIniFileName());
    // The bytes C3 9C are the UTF-8 form of the Ü set in SetEveryValue, so text is stored as UTF-8
    // and not escaped.
    EXPECT_TRUE(file.contains("\r\nLastTask=Aufgabe \xC3\x9C\r\n"));
    EXPECT_TRUE(file.contains("\r\nSaveUI=1\r\n"));

    TyaDownloadSettings read;
    read.Read();
    // Comparing whole dumps covers the non-ASCII save path, the negative start index and the zero
    // counts.
    EXPECT_EQ(Dump(read), Dump(settings));
}

TEST(Settings, MissingKeysReadAsTheirMissingKeyValues)
{
    TempHome home;
    // With only a SavePath line, every other key is missing. Five of them read differently from
    // first start: start index 1, end index 1000, Language "Default", and width and height -1. A
    // SavePath of one control character reads as the usual save path, as its unchanged entry in
    // the expectation shows.
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\nSavePath=\x01\n");
    TyaDownloadSettings settings;
    settings.Read();
    EXPECT_EQ(Dump(settings), With(FirstStartValues(home), {{"MStartIndex", "1"},
                                                            {"MEndIndex", "1000"},
                                                            {"Language", "Default"},
                                                            {"MainWidth", "-1"},
                                                            {"MainHeight", "-1"}}));
}

TEST(Settings, ValuesThatAreNotNumbersReadAsMissing)
{
    TempHome home;
    // [DEFAULT] is matched without regard to case, as the values read from it show. Traces:
    // DownloadCount=abc gives 10; MainWidth=12px reads as missing, -1; SaveUI=yes gives false;
    // OutputLog=7 gives true, since a number other than 0 counts as true; " 5 " is trimmed to 5;
    // FontSize=-3 gives 0; SavePath is trimmed to /srv/x. An empty EndIndex reads as missing,
    // 1000, while an empty Stop shortcut stays empty.
    home.WriteFile(QStringLiteral("Settings.ini"),
                   "[manual]\nstartindex=x1\nEndIndex=\n"
                   "[DEFAULT]\nDownloadCount=abc\nMainWidth=12px\nSaveUI=yes\nUseSiteAsDir=abc\nOutputLog=7\n"
                   "RetryCount= 5 \nFontSize=-3\nOpenFolderAfterDownload=0\nSavePath= /srv/x \n"
                   "[ShortCuts]\nStop=\n");
    TyaDownloadSettings settings;
    settings.Read();
    EXPECT_EQ(Dump(settings), With(FirstStartValues(home), {{"MStartIndex", "1"},
                                                            {"MEndIndex", "1000"},
                                                            {"Language", "Default"},
                                                            {"MainWidth", "-1"},
                                                            {"MainHeight", "-1"},
                                                            {"DownloadCount", "10"},
                                                            {"SaveUI", "false"},
                                                            {"UseSiteAsDir", "true"},
                                                            {"OutputLog", "true"},
                                                            {"RetryCount", "5"},
                                                            {"FontSize", "0"},
                                                            {"OpenFolderAfterDownload", "false"},
                                                            {"SavePath", "/srv/x"},
                                                            {"StopShortCut", ""}}));
}

TEST(Settings, NumbersOutsideTheirLimitsReadAsTheNearestLimit)
{
    // BelowMin is what a value one under the range's Min reads as. Depending on the key it is Min
    // itself or another value given by the table.
    struct Case
    {
        const char *Key;
        // A pointer to a const getter, called below as (settings.*c.Get)().
        int (TyaDownloadSettings::*Get)() const;
        TyaSettingRange Range;
        int BelowMin;
    };
    // A font size of 0 or less has always meant the default size, now the desktop's.
    const Case cases[] = {
        {"DownloadCount", &TyaDownloadSettings::DownloadCount, TyaDownloadSettings::DownloadCountRange, 1},
        {"PerThreadCount", &TyaDownloadSettings::PerThreadCount, TyaDownloadSettings::PerThreadCountRange, 1},
        {"AnalysisThreadCount", &TyaDownloadSettings::AnalysisThreadCount, TyaDownloadSettings::AnalysisThreadCountRange, 1},
        {"ReadTimeOut", &TyaDownloadSettings::ReadTimeOut, TyaDownloadSettings::ReadTimeOutRange, 1000},
        {"AnalyzeReadTimeOut", &TyaDownloadSettings::AnalyzeReadTimeOut, TyaDownloadSettings::AnalyzeReadTimeOutRange, 1000},
        {"RetryCount", &TyaDownloadSettings::RetryCount, TyaDownloadSettings::RetryCountRange, -1},
        {"FontSize", &TyaDownloadSettings::FontSize, TyaDownloadSettings::FontSizeRange, 0},
        {"SaveUrlListCount", &TyaDownloadSettings::SaveUrlListCount, TyaDownloadSettings::SaveUrlListCountRange, 0},
        {"HostConnectionCount", &TyaDownloadSettings::HostConnectionCount, TyaDownloadSettings::HostConnectionCountRange, 1},
        {"RequestWait", &TyaDownloadSettings::RequestWait, TyaDownloadSettings::RequestWaitRange, 0},
        {"LimitRate", &TyaDownloadSettings::LimitRate, TyaDownloadSettings::LimitRateRange, 0},
        {"MinImageWidth", &TyaDownloadSettings::MinImageWidth, TyaDownloadSettings::MinImagePixelsRange, 0},
        {"MinImageHeight", &TyaDownloadSettings::MinImageHeight, TyaDownloadSettings::MinImagePixelsRange, 0},
    };
    for (const Case &c : cases) {
        // For a range Min..Max the four reads are Min-1 to BelowMin, Min to Min, Max to Max and
        // Max+1 to Max.
        const std::pair<int, int> reads[] = {{c.Range.Min - 1, c.BelowMin}, {c.Range.Min, c.Range.Min},
                                             {c.Range.Max, c.Range.Max}, {c.Range.Max + 1, c.Range.Max}};
        for (const auto &[value, expected] : reads) {
            // A fresh home for each value, so every read sees one key alone.
            TempHome home;
            home.WriteFile(QStringLiteral("Settings.ini"),
                           "[Default]\n" + QByteArray(c.Key) + "=" + QByteArray::number(value) + "\n");
            TyaDownloadSettings settings;
            settings.Read();
            EXPECT_EQ((settings.*c.Get)(), expected) << c.Key << "=" << value;
        }
    }
}

// The old default font, Tahoma 9, was written by every settings file whether chosen or not: it
// reads as the desktop's font. Any other font, Tahoma at another size too, is the user's.
TEST(Settings, TheOldDefaultFontReadsAsTheDesktopsFont)
{
    const struct {
        const char *Stored;
        const char *Name;
        int Size;
    } cases[] = {
        {"FontName=Tahoma\nFontSize=9\n", "", 0},
        {"FontName=tahoma\nFontSize=9\n", "", 0},
        {"FontName=Tahoma\nFontSize=11\n", "Tahoma", 11},
        {"FontName=DejaVu Serif\nFontSize=9\n", "DejaVu Serif", 9},
        {"FontName=\nFontSize=0\n", "", 0},
        {"", "", 0},
    };
    // Tahoma is matched without regard to case but only at size 9. An empty name with size 0, or
    // no font lines at all, also reads as the desktop font.
    for (const auto &c : cases) {
        TempHome home;
        home.WriteFile(QStringLiteral("Settings.ini"), QByteArray("[Default]\n") + c.Stored);
        TyaDownloadSettings settings;
        settings.Read();
        EXPECT_EQ(settings.FontName(), QString::fromLatin1(c.Name)) << c.Stored;
        EXPECT_EQ(settings.FontSize(), c.Size) << c.Stored;
    }
}

// A time-out of 0 (or less) never meant "give up at once": it asks for the usual wait.
TEST(Settings, ATimeOutOfZeroReadsAsTheDefault)
{
    TempHome home;
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\nReadTimeOut=0\nAnalyzeReadTimeOut=-5\n");
    TyaDownloadSettings settings;
    settings.Read();
    // 0 and -5 read as 6000 and 12000, the first-start time-outs, and not as the low end of their
    // ranges.
    EXPECT_EQ(settings.ReadTimeOut(), 6000);
    EXPECT_EQ(settings.AnalyzeReadTimeOut(), 12000);
}

TEST(Settings, WritingKeepsForeignLinesAndKeyPlaces)
{
    TempHome home;
    // The file has a comment line, [ShortCuts] before [Default], a blank line between sections,
    // and a key the settings do not know.
    const QString path = home.WriteFile(QStringLiteral("Settings.ini"),
                                        "; my settings\r\n[ShortCuts]\r\nStop=Ctrl+S\r\n\r\n"
                                        "[Default]\r\nLanguage=Deutsch\r\nCustom=keep me\r\nDownloadCount=4\r\n");
    TyaDownloadSettings settings;
    settings.Read();
    settings.SetDownloadCount(6);
    settings.Write();

    const QStringList lines = QString::fromUtf8(ReadFileBytes(path)).split(QStringLiteral("\r\n"));
    // Known lines keep their place. Keys missing from an existing section are added after the keys
    // it already holds, so URLCapture and Analyze follow Stop.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QStringLiteral("; my settings"), QStringLiteral("[ShortCuts]"),
                                            QStringLiteral("Stop=Ctrl+S"), QStringLiteral("URLCapture=F6"),
                                            QStringLiteral("Analyze=F7")}));
    const qsizetype defaults = lines.indexOf(QStringLiteral("[Default]"));
    ASSERT_GT(defaults, 0);
    // The blank line before [Default] is kept. The ASSERT above makes sure defaults - 1 is a valid
    // index.
    EXPECT_EQ(lines[defaults - 1], QString());
    // DownloadCount is changed in place, Custom is kept, and the missing SavePath follows the
    // section's last existing key.
    EXPECT_EQ(lines.mid(defaults + 1, 4),
              (QStringList{QStringLiteral("Language=Deutsch"), QStringLiteral("Custom=keep me"),
                           QStringLiteral("DownloadCount=6"), QStringLiteral("SavePath=") + settings.SavePath()}));
    // [Manual], absent from the file, is added as the last section.
    EXPECT_EQ(lines.lastIndexOf(QRegularExpression(QStringLiteral("^\\[.*\\]$"))), lines.indexOf(QStringLiteral("[Manual]")));
    // Options appears once, so keys are not written twice.
    EXPECT_EQ(lines.count(QStringLiteral("Options=Ctrl+O")), 1);
}

namespace {

// Write must fail with an error naming the file, and leave the program folder as it was.
void ExpectWriteFails(const QString &AFolderToCheck, const QStringList &AEntries)
{
    TyaDownloadSettings settings;
    try {
        settings.Write();
        ADD_FAILURE() << "Write did not fail";
    } catch (const TyaSettingsError &e) {
        EXPECT_TRUE(e.Message().contains(settings.GetIniFileName())) << e.what();
    }
    EXPECT_EQ(Entries(AFolderToCheck), AEntries);
}

}

TEST(Settings, WriteUnderAFileThrowsAndLeavesNothingBehind)
{
    TempHome home;
    const QString blocker = home.WriteFile(QStringLiteral("blocker"), "a file, not a folder");
    // This TROVEX_HOME, set after TempHome, names a folder under a regular file, which cannot be
    // made.
    qputenv("TROVEX_HOME", (blocker + QStringLiteral("/sub")).toLocal8Bit());
    ExpectWriteFails(home.Path(), {QStringLiteral("blocker")});
    EXPECT_EQ(ReadFileBytes(blocker), QByteArray("a file, not a folder"));
}

TEST(Settings, WriteOverAFolderThrowsAndLeavesNothingBehind)
{
    TempHome home;
    // Settings.ini is a folder with content, so the file cannot be written over it, and its
    // content "keep" stays.
    QDir().mkpath(home.Path() + QStringLiteral("Settings.ini/keep"));
    ExpectWriteFails(home.Path(), {QStringLiteral("Settings.ini")});
    EXPECT_EQ(Entries(home.Path() + QStringLiteral("Settings.ini")), QStringList{QStringLiteral("keep")});
}

TEST(Settings, WriteMakesAMissingProgramFolder)
{
    TempHome home;
    // Both missing folder levels, new and home, are made by Write.
    qputenv("TROVEX_HOME", (home.Path() + QStringLiteral("new/home")).toLocal8Bit());
    TyaDownloadSettings settings;
    settings.Write();
    EXPECT_TRUE(QFileInfo(home.Path() + QStringLiteral("new/home/Settings.ini")).isFile());
}

// Each path is home.Path() joined with the name, and the default save path is the Downloads folder
// there.
TEST(Settings, DataFilesLieInTheProgramFolder)
{
    TempHome home;
    const TyaDownloadSettings settings;
    struct {
        QString (TyaDownloadSettings::*Operation)() const;
        const char *Name;
    } const cases[] = {
        {&TyaDownloadSettings::GetIniFileName, "Settings.ini"},
        {&TyaDownloadSettings::GetUISysFileName, "UISys.ini"},
        {&TyaDownloadSettings::GetUILayoutFileName, "UILayout.ini"},
        {&TyaDownloadSettings::GetLogFileName, "Logs.txt"},
        {&TyaDownloadSettings::GetDefSavePath, "Downloads"},
        {&TyaDownloadSettings::GetAUrlListFileName, "AUrlList.txt"},
        {&TyaDownloadSettings::GetMUrlListFileName, "MUrlList.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ((settings.*c.Operation)(), home.Path() + QString::fromLatin1(c.Name));
}

TEST(Settings, DeletesDataFilesThatExist)
{
    TempHome home;
    TyaDownloadSettings settings;
    struct {
        void (TyaDownloadSettings::*Operation)();
        const char *Name;
    } const cases[] = {
        {&TyaDownloadSettings::DeleteOutputLog, "Logs.txt"},
        {&TyaDownloadSettings::DeleteAUrlList, "AUrlList.txt"},
        {&TyaDownloadSettings::DeleteMUrlList, "MUrlList.txt"},
    };
    home.WriteFile(QStringLiteral("Other.txt"), "x");
    // Each delete is called once with no file present and must not throw, then once on a real
    // file. Other.txt remaining at the end shows only their own files are removed.
    for (const auto &c : cases) {
        (settings.*c.Operation)();  // a missing file is no error
        const QString path = home.WriteFile(QString::fromLatin1(c.Name), "x");
        (settings.*c.Operation)();
        EXPECT_FALSE(QFileInfo::exists(path)) << c.Name;
    }
    EXPECT_EQ(Entries(home.Path()), QStringList{QStringLiteral("Other.txt")});
}

TEST(Settings, ClearUISettingsForgetsWindowSizeAndLayouts)
{
    // Runs with and without the UI files. Either way, width and height become 0, the first-start
    // value rather than the missing-key -1, and UISys.ini and UILayout.ini are gone, leaving only
    // Settings.ini.
    for (const bool withFiles : {false, true}) {
        TempHome home;
        if (withFiles) {
            home.WriteFile(QStringLiteral("UISys.ini"), "x");
            home.WriteFile(QStringLiteral("UILayout.ini"), "x");
        }
        home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nMainWidth=800\r\nMainHeight=600\r\n");
        TyaDownloadSettings settings;
        settings.Read();
        settings.ClearUISettings();
        EXPECT_EQ(settings.MainWidth(), 0);
        EXPECT_EQ(settings.MainHeight(), 0);
        EXPECT_EQ(Entries(home.Path()), QStringList{QStringLiteral("Settings.ini")});
    }
}

TEST(Settings, OnlyChangeRaisesOnChange)
{
    TempHome home;
    TyaDownloadSettings settings;
    // Calling Change with no handler set does nothing and must not fail.
    settings.Change();  // no handler: nothing happens
    int calls = 0;
    TyaDownloadSettings *sender = nullptr;
    settings.OnChange = [&](TyaDownloadSettings *ASender) {
        ++calls;
        sender = ASender;
    };
    // Setters do not raise OnChange. Only Change does, passing the settings object as sender.
    SetEveryValue(settings);
    EXPECT_EQ(calls, 0);
    settings.Change();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &settings);
}

// Zero and negative sizes give empty text. Below 1024 the count is shown in bytes with the
// locale's grouping, for example 1023 as "1,023 B" or "1.023 B". From 1024 on, binary units are
// used with one decimal and the locale's decimal mark: 1536 = 1.5 × 1024 gives "1.5 KiB", and 3 ×
// 2^30 / 2 gives "1.5 GiB".
TEST(Settings, FileSizeText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct {
        qint64 Size;
        const char *English;
        const char *German;
    } const cases[] = {
        {0, "", ""},
        {-5, "", ""},
        {1, "1 B", "1 B"},
        {275, "275 B", "275 B"},
        {1023, "1,023 B", "1.023 B"},
        {1024, "1.0 KiB", "1,0 KiB"},
        {1536, "1.5 KiB", "1,5 KiB"},
        {50LL * 1024 * 1024, "50.0 MiB", "50,0 MiB"},
        {3LL * 1024 * 1024 * 1024 / 2, "1.5 GiB", "1,5 GiB"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5.0 TiB", "5,0 TiB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetFileSizeText(c.Size, english), QString::fromUtf8(c.English)) << c.Size;
        EXPECT_EQ(GetFileSizeText(c.Size, german), QString::fromUtf8(c.German)) << c.Size;
    }
    // Unlike GetFileSizeText, GetDataSizeText gives "0 B" for zero and not empty text.
    EXPECT_EQ(GetDataSizeText(0, english), QStringLiteral("0 B"));
}
