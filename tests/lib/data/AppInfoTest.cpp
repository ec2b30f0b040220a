/*
 * Tests TyaAppInfo, which reads one named entry of App.xml in the home folder plus its Language
 * entry, and writes them back on Save. The fixture writes and reads that file through TempHome;
 * each test writes the file first and constructs TyaAppInfo after, because the constructor reads
 * it and throws TyaInvalidXMLException on bad input. The tests cover reading in any element order
 * and letter case, defaults for a missing file, saves that leave unknown elements and attributes
 * as they were, a failed save keeping the old file, languages from the Languages folder, URL
 * checks and mutated input.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <random>

#include "data/yApp.h"
#include "data/yXML.h"
#include "platform/FileError.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// Every written sample starts with this declaration, and a new file written by Save starts with it
// too.
const QByteArray Header = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";

// An App.xml as the updater leaves it, with attributes and an element this program does not know.
const QByteArray Sample = Header + "\r\n<Application>\r\n"
                                   "  <Trovex Name=\"Trovex\" Extra=\"keep &#34;me&#34;\" Version=\"1.2\" Mail=\"m@x\"/>\r\n"
                                   "  <Other a=\"1\">\r\n    <Deep b=\"2\"/>\r\n  </Other>\r\n"
                                   "  <Updater Name=\"Upd\" UpdatePeriod=\"x\" UpdateUrl=\"http://u/?a=1&#38;b=2\"/>\r\n"
                                   "  <Language Name=\"Deutsch\" DisplayName=\"Deutsch (Schweiz)\" Encoding=\"utf-8\" More=\"m\"/>\r\n"
                                   "</Application>\r\n";

class AppInfoTest : public ::testing::Test
{
protected:
    QString AppFile() const
    {
        return FHome.Path() + u"App.xml"_s;
    }

    void WriteApp(const QByteArray &AData) const
    {
        FHome.WriteFile(u"App.xml"_s, AData);
    }

    QByteArray ReadApp() const
    {
        QFile file(AppFile());
        // A missing file gives the marker "<missing>", which no expected content equals, so a
        // comparison fails visibly instead of matching an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TempHome FHome;
};

TEST_F(AppInfoTest, ReadsElementsInAnyOrderAndLetterCase)
{
    // The same values spelled three ways: the full sample, the elements in reverse order with
    // &amp; for the ampersand, and names and attributes in mixed case. Only the first has Version
    // and Mail, on the Trovex element, yet Updater reads an empty Version and the default Mail in
    // all three: only its own element counts.
    const QByteArray files[] = {
        Sample,
        Header + "<Application><Language Name=\"Deutsch\" DisplayName=\"Deutsch (Schweiz)\" Encoding=\"utf-8\"/>"
                 "<Updater Name=\"Upd\" UpdatePeriod=\"x\" UpdateUrl=\"http://u/?a=1&amp;b=2\"/></Application>",
        Header + "<APPLICATION><uPdAtEr NAME=\"Upd\" updateperiod=\"x\" UPDATEURL=\"http://u/?a=1&#38;b=2\"/>"
                 "<language name=\"Deutsch\" displayname=\"Deutsch (Schweiz)\" encoding=\"utf-8\"/></APPLICATION>",
    };
    for (const QByteArray &file : files) {
        WriteApp(file);
        const TyaAppInfo info(u"Updater"_s);
        EXPECT_EQ(info.Name(), u"Upd"_s);
        EXPECT_EQ(info.UpdatePeriod(), u"x"_s);
        EXPECT_EQ(info.UpdateUrl(), u"http://u/?a=1&b=2"_s);
        EXPECT_EQ(info.Version(), QString());
        EXPECT_EQ(info.Mail(), u"support@trovex.example"_s);
        EXPECT_EQ(info.Language(), u"Deutsch"_s);
        EXPECT_EQ(info.LanguageEx(), u"Deutsch (Schweiz)"_s);
        EXPECT_EQ(info.Encoding(), u"utf-8"_s);
    }
}

TEST_F(AppInfoTest, OwnEntryIsNamedLikeTheExecutable)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    WriteApp(Header + "<Application><" + self.toUtf8() + " Name=\"Self\" Version=\"9\"/><Updater Name=\"Upd\"/></Application>");
    // Default-constructed, it reads the entry named after the executable, while a named instance
    // still reads its own element.
    const TyaAppInfo own;
    EXPECT_EQ(own.Name(), u"Self"_s);
    EXPECT_EQ(own.Version(), u"9"_s);
    EXPECT_EQ(TyaAppInfo(u"Updater"_s).Name(), u"Upd"_s);
}

// A program renamed "my trovex" (or "2go") still finds its one entry again after every save.
TEST_F(AppInfoTest, NamesTheFormatCannotHoldKeepOneEntry)
{
    // None of these is a valid XML element name (a space, a leading digit, angle brackets); each
    // save must still be found by the next construction and leave exactly one Version="7" in the
    // file.
    for (const QString &name : {u"my trovex"_s, u"2go"_s, u"a<b>"_s}) {
        // Each name starts from no file, so round 0 sees the default empty Version.
        QFile::remove(AppFile());
        for (int round = 0; round < 3; ++round) {
            TyaAppInfo info(name);
            EXPECT_EQ(info.Version(), round == 0 ? QString() : u"7"_s) << name.toStdString();
            info.SetVersion(u"7"_s);
            info.Save();
        }
        EXPECT_EQ(ReadApp().count("Version=\"7\""), 1) << name.toStdString();
    }
}

TEST_F(AppInfoTest, MissingFileGivesDefaultsAndSaveWritesANewFile)
{
    TyaAppInfo info(u"Trovex"_s);
    EXPECT_EQ(info.Version(), QString());
    EXPECT_EQ(info.HomePage(), u"https://www.trovex.example/"_s);
    // With no language set, the language folder is the home folder itself and the file is
    // Default.en there.
    EXPECT_EQ(info.LanguageDir(), FHome.Path());
    EXPECT_EQ(info.LanguageFile(), FHome.Path() + u"Default.en"_s);
    info.SetVersion(u"1.0"_s);
    // The expected Trovex entry has a fixed attribute list without UpdateUrl, so this value is not
    // written.
    info.SetUpdateUrl(u"not in a new file"_s);
    info.Save();
    // The expected bytes fix CRLF line ends, two-space indentation and the attribute order.
    EXPECT_EQ(ReadApp(), Header + "\r\n<Application>\r\n"
                                  "  <Trovex Name=\"Trovex\" DisplayName=\"\" Version=\"1.0\" SetVer=\"\" "
                                  "Mail=\"support@trovex.example\" Home=\"https://www.trovex.example/\" OnlineHelp=\"\" "
                                  "BuildVer=\"\" LastCheckDate=\"\" LogoUrl=\"\" UpdatePeriod=\"\" UpdateServer=\"\"/>\r\n"
                                  "  <Language Name=\"\" DisplayName=\"\" Encoding=\"\"/>\r\n"
                                  "</Application>\r\n");
}

TEST_F(AppInfoTest, SaveKeepsEverythingElseInPlace)
{
    WriteApp(Sample);
    TyaAppInfo updater(u"Updater"_s);
    updater.SetUpdatePeriod(u"2"_s);
    updater.Save();
    // Only the Updater line changes: UpdatePeriod is updated in place, existing attributes keep
    // their order and their &#38; spelling, and missing known attributes follow them. Trovex,
    // Other and Language, with unknown attributes such as Extra and More, stay byte for byte.
    QByteArray expected = Sample;
    expected.replace("  <Updater Name=\"Upd\" UpdatePeriod=\"x\" UpdateUrl=\"http://u/?a=1&#38;b=2\"/>",
                     "  <Updater Name=\"Upd\" UpdatePeriod=\"2\" UpdateUrl=\"http://u/?a=1&#38;b=2\" DisplayName=\"\" "
                     "Version=\"\" SetVer=\"\" Mail=\"support@trovex.example\" Home=\"https://www.trovex.example/\" "
                     "OnlineHelp=\"\" BuildVer=\"\" LastCheckDate=\"\" LogoUrl=\"\" UpdateServer=\"\" DisplayVer=\"\"/>");
    EXPECT_EQ(ReadApp(), expected);

    // An entry the file lacks goes to the end of the root's children.
    WriteApp(Header + "\r\n<Application>\r\n  <Language Name=\"\" DisplayName=\"\" Encoding=\"\"/>\r\n</Application>\r\n");
    // It reads a file with no Updater element, so Save appends one, named after the entry, just
    // before the closing root tag.
    TyaAppInfo fresh(u"Updater"_s);
    fresh.Save();
    EXPECT_TRUE(ReadApp().endsWith("  <Updater Name=\"Updater\" DisplayName=\"\" Version=\"\" SetVer=\"\" "
                                   "Mail=\"support@trovex.example\" Home=\"https://www.trovex.example/\" "
                                   "OnlineHelp=\"\" BuildVer=\"\" LastCheckDate=\"\" LogoUrl=\"\" UpdatePeriod=\"\" "
                                   "UpdateServer=\"\" UpdateUrl=\"\" DisplayVer=\"\"/>\r\n</Application>\r\n"));
}

TEST_F(AppInfoTest, FailedSaveLeavesTheOldFile)
{
    WriteApp(Sample);
    TyaAppInfo info(u"Trovex"_s);
    // A 20000-character attribute makes the saved file larger than the 4096-byte limit set below.
    info.SetLogoUrl(QString(20000, u'x'));
    {
        const FileSizeLimit fullDisk(4096);
        EXPECT_THROW(info.Save(), FileError);
    }
    // The failed Save has neither truncated nor replaced the file: its bytes still equal Sample.
    EXPECT_EQ(ReadApp(), Sample);
}

TEST_F(AppInfoTest, LanguageTakesItsDetailsFromTheLanguageFolder)
{
    FHome.WriteFile(u"Languages/de.en"_s, "[Language]\r\nName=Deutsch\r\nDisplayName=Deutsch (DE)\r\nEncoding=latin1\r\n");
    // This file has no Name, and twice.en repeats de.en's name in other letter case; the count of
    // 1 below shows the nameless file left out and the repeat listed once.
    FHome.WriteFile(u"Languages/nameless.en"_s, "[Language]\r\nDisplayName=None\r\n");
    // Listed once, whichever of the two files comes first.
    FHome.WriteFile(u"Languages/twice.en"_s, "[Language]\r\nName=DEUTSCH\r\nDisplayName=Deutsch (DE)\r\nEncoding=latin1\r\n");
    TyaAppInfo info(u"Trovex"_s);
    // Set in lower case, the name matches the listed Deutsch regardless of case and takes that
    // file's details, but LanguageFile is built from the name as given: deutsch.en, not de.en.
    info.SetLanguage(u"deutsch"_s);
    EXPECT_EQ(info.LanguageEx(), u"Deutsch (DE)"_s);
    EXPECT_EQ(info.Encoding(), u"latin1"_s);
    EXPECT_EQ(info.LanguageList()->Count(), 1);
    EXPECT_EQ(info.LanguageFile(), FHome.Path() + u"Languages/deutsch.en"_s);

    // The file's own texts win over the list, even empty ones.
    WriteApp(Header + "<Application><Language Name=\"Deutsch\" DisplayName=\"\" Encoding=\"cp\"/></Application>");
    const TyaAppInfo read(u"Trovex"_s);
    EXPECT_EQ(read.LanguageEx(), QString());
    EXPECT_EQ(read.Encoding(), u"cp"_s);
}

TEST(AppInfo, CheckUrl)
{
    TempHome home;
    const TyaAppInfo info(u"Trovex"_s);
    const struct
    {
        QString Url;
        bool Expected;
    } cases[] = {
        {u" HTTPS://WWW.trovex.example/logo.html "_s, true},
        {u"https://trovex.example"_s, true},
        {u"https://trovex.example?x"_s, true},
        {u"https://trovex.example.evil.test/"_s, false},
        {u"http://trovex.example/"_s, false},
        {u"https://other.example/"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(info.CheckUrl(c.Url), c.Expected) << c.Url.toStdString();
}

// Damaged input: the mutated samples either read or give "Invalid file format", never another
// failure; whatever reads is saved, and saving what was saved changes nothing.
TEST_F(AppInfoTest, MutatedFilesReadOrFailCleanly)
{
    const QByteArray tokens[] = {"<", ">", "/>", "</", "\"", "<!--", "-->", "&#", "&#99999999;", " ld=\"0\"",
                                 "</Application>", "<Updater>", QByteArray(1, '\0'), "\xC3", " ", "\r\n"};
    // A fixed seed makes every run apply the same 1000 mutations, so a failure repeats.
    std::mt19937 random(20240611);
    // Gives 0 to AMax-1, and 0 when AMax is 0 or less because the divisor is raised to at least 1;
    // below(1) and below(0) both give 0.
    const auto below = [&](qsizetype AMax) { return qsizetype(random() % std::uint32_t(std::max<qsizetype>(AMax, 1))); };
    int valid = 0;
    for (int round = 0; round < 1000; ++round) {
        QByteArray data = Sample;
        // One to four edits per round: insert a token, remove up to 11 bytes, truncate, copy up to
        // 39 bytes from elsewhere, or overwrite one byte.
        for (int edit = 0, edits = 1 + int(below(4)); edit < edits; ++edit) {
            // at may equal data.size(), so an insert can append; the overwrite case checks the
            // bound for that reason.
            const qsizetype at = below(data.size() + 1);
            switch (below(5)) {
            case 0:
                data.insert(at, tokens[below(std::size(tokens))]);
                break;
            case 1:
                data.remove(at, below(12));
                break;
            case 2:
                data.truncate(at);
                break;
            case 3:
                // mid stops at the end of data, so the copied piece may be shorter than asked.
                data.insert(at, data.mid(below(data.size()), below(40)));
                break;
            default:
                if (at < data.size())
                    data[at] = char(random());
            }
        }
        WriteApp(data);
        // Any exception other than TyaInvalidXMLException escapes the try and fails the test.
        try {
            TyaAppInfo info(u"Updater"_s);
            ++valid;
            info.Save();
            const QByteArray saved = ReadApp();
            TyaAppInfo again(u"Updater"_s);
            // Saving what was just saved must give the same bytes: Save settles after one pass.
            again.Save();
            EXPECT_EQ(ReadApp().toStdString(), saved.toStdString()) << "from: " << data.toStdString();
        } catch (const TyaInvalidXMLException &e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
        }
    }
    // The mutations are mild enough that many samples still read.
    EXPECT_GT(valid, 100);

    // Two oversized inputs: an attribute value of 2 << 20 = 2097152 bytes, and 6000 bytes where
    // each "xxx" becomes "<a>", giving 2000 nested, unclosed elements; both must be refused as
    // invalid.
    for (const QByteArray &huge : {Header + "<Application><a v=\"" + QByteArray(2 << 20, 'x') + "\"/></Application>",
                                   Header + QByteArray(6000, 'x').replace("xxx", "<a>")}) {
        WriteApp(huge);
        EXPECT_THROW(TyaAppInfo(u"Updater"_s), TyaInvalidXMLException);
    }
}

}
