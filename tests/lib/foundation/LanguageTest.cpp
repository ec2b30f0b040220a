/*
 * Runs language packs through a master in a temporary home. Each pack is an INI-like file whose
 * [Language] section gives a title and a locale and whose [Res] section holds key=value texts.
 * Loading a pack by name or by list index fills the shared string table that GetLanguageString
 * reads; any key the table lacks yields the caller's built-in text. The fixture clears that table
 * around every test, and several tests clear it again before each load so one case's texts cannot
 * answer for the next. The last tests swap the folder, extension and title reader through a
 * subclass.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "foundation/yLanguage.h"
#include "support/TempHome.h"

namespace {

// Every test starts as the program does: no pack loaded yet.
class Language : public ::testing::Test
{
protected:
    // The string table is shared by all masters, so a pack loaded in one test would otherwise
    // answer lookups in the next.
    void SetUp() override { GetLanguageStrings()->Clear(); }
    void TearDown() override { GetLanguageStrings()->Clear(); }

    // Returns the written file's full path.
    QString WritePack(const QString &AFileName, const QByteArray &AData)
    {
        return FHome.WriteFile(QStringLiteral("Languages/") + AFileName, AData);
    }

    // Each test gets its own temporary home. Packs written under its Languages folder are the ones
    // the masters find.
    TempHome FHome;
};

// Passing "built-in" as the fallback shows at once whether a lookup came from the pack.
QString Text(const char *AKey)
{
    return GetLanguageString(QString::fromLatin1(AKey), QStringLiteral("built-in"));
}

QByteArray Utf16LePack(const QString &AText)
{
    // The byte-order mark FF FE marks the text as UTF-16 little-endian.
    QByteArray bytes("\xFF\xFE");
    // Each code unit takes two bytes, so the byte count is size() * 2.
    bytes.append(reinterpret_cast<const char *>(AText.utf16()), AText.size() * 2);
    return bytes;
}

}

TEST_F(Language, WithoutPackEveryLookupIsBuiltIn)
{
    // Before any Load, a lookup returns the caller's default.
    EXPECT_EQ(GetLanguageString(QStringLiteral("rsReady"), QStringLiteral("Ready")), QStringLiteral("Ready"));
    TyaLanguageMaster master;
    // With no Languages folder there are no packs to list.
    EXPECT_EQ(master.LanguageCount(), 0);
    // An empty name still sets the name to Default.en, even though no such file exists; the texts
    // stay built-in.
    master.Load(QString());
    EXPECT_EQ(master.LanguageName(), QStringLiteral("Default.en"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("built-in"));
}

TEST_F(Language, LooksUpKeysOfTheLoadedPack)
{
    // The second RSREADY line, the ';' line and the key under [Other] are there to prove what is
    // not taken.
    WritePack(QStringLiteral("Deutsch.en"),
              "[Language]\r\nTitle=Deutsch\r\n[Res]\r\nrsReady = Bereit \r\nrsHint=a=b\r\nrsEmpty=\r\n"
              "RSREADY=second\r\n; rsComment=x\r\n[Other]\r\nrsOther=x\r\n");
    TyaLanguageMaster master;
    master.Load(QStringLiteral("Deutsch"));

    struct {
        const char *Key;
        QString Expected;
    } const cases[] = {
        {"rsReady", QStringLiteral("Bereit")},    // value trimmed
        {"RSREADY", QStringLiteral("Bereit")},    // keys ignore case; the first line wins
        {"rsHint", QStringLiteral("a=b")},        // only the first "=" separates
        {"rsEmpty", QString()},                   // present but empty is not the built-in text
        {"rsComment", QStringLiteral("built-in")},
        {"rsOther", QStringLiteral("built-in")},  // only section Res holds texts
        {"rsMissing", QStringLiteral("built-in")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(c.Key), c.Expected) << c.Key;
    // Every key of the section, in file order.
    ASSERT_EQ(GetLanguageStrings()->Count(), 4);
    // The count of 4 is rsReady, rsHint, rsEmpty and the duplicate RSREADY; the comment line and
    // [Other] are left out. Lines stores each pair as "key=value" with the value trimmed.
    EXPECT_EQ(GetLanguageStrings()->Lines().mid(0, 3),
              (QStringList{QStringLiteral("rsReady=Bereit"), QStringLiteral("rsHint=a=b"), QStringLiteral("rsEmpty=")}));
}

TEST_F(Language, NamesWithAndWithoutExtensionLoadTheSameFile)
{
    // A blank name falls back to Default.en, and ".en" is added when missing, so "pt.BR" loads
    // "pt.BR.en". A name already ending in ".en", or naming an existing file such as "plain.ini",
    // is used as given.
    WritePack(QStringLiteral("Default.en"), "[Res]\r\nrsReady=Default\r\n");
    WritePack(QStringLiteral("Deutsch.en"), "[Res]\r\nrsReady=Bereit\r\n");
    WritePack(QStringLiteral("pt.BR.en"), "[Res]\r\nrsReady=Pronto\r\n");
    WritePack(QStringLiteral("plain.ini"), "[Res]\r\nrsReady=Plain\r\n");

    struct {
        QString Name;
        QString LanguageName;
        QString Ready;
    } const cases[] = {
        {QString(), QStringLiteral("Default.en"), QStringLiteral("Default")},
        {QStringLiteral(" \t"), QStringLiteral("Default.en"), QStringLiteral("Default")},
        {QStringLiteral("Deutsch.en"), QStringLiteral("Deutsch.en"), QStringLiteral("Bereit")},
        {QStringLiteral("Deutsch"), QStringLiteral("Deutsch.en"), QStringLiteral("Bereit")},
        {QStringLiteral("pt.BR"), QStringLiteral("pt.BR.en"), QStringLiteral("Pronto")},
        {QStringLiteral("plain.ini"), QStringLiteral("plain.ini"), QStringLiteral("Plain")},
    };
    TyaLanguageMaster master;
    for (const auto &c : cases) {
        // Cleared before each load so that each case's check reads only the texts its own load
        // left.
        GetLanguageStrings()->Clear();
        master.Load(c.Name);
        EXPECT_EQ(master.LanguageName(), c.LanguageName) << c.Name.toStdString();
        EXPECT_EQ(Text("rsReady"), c.Ready) << c.Name.toStdString();
    }
}

// A pack name comes from a settings file: it never reads a file outside the pack folder.
TEST_F(Language, NamesLeadingOutOfThePackFolderLoadNothing)
{
    // Both files lie outside the Languages folder, and each would answer "Outside" if it were
    // read.
    FHome.WriteFile(QStringLiteral("x.ini"), "[Res]\r\nrsReady=Outside\r\n");
    FHome.WriteFile(QStringLiteral("Secret.en"), "[Res]\r\nrsReady=Outside\r\n");
    // An absolute path to a pack-like file elsewhere must be refused as well.
    const QString absolute = FHome.WriteFile(QStringLiteral("Other/abs.en"), "[Res]\r\nrsReady=Outside\r\n");
    // This one is inside the pack folder but in a subfolder, and the loop shows it loads nothing
    // either.
    WritePack(QStringLiteral("Sub/Inner.en"), "[Res]\r\nrsReady=Inner\r\n");
    TyaLanguageMaster master;
    for (const QString &name : {QStringLiteral("../x.ini"), QStringLiteral("../Secret"), QStringLiteral("Sub/../../x.ini"),
                                QStringLiteral("..\\Secret"), absolute, QStringLiteral("Sub/Inner")}) {
        GetLanguageStrings()->Clear();
        master.Load(name);
        EXPECT_EQ(Text("rsReady"), QStringLiteral("built-in")) << name.toStdString();
    }
}

TEST_F(Language, MissingPackKeepsTheLoadedTexts)
{
    WritePack(QStringLiteral("Deutsch.en"), "[Res]\r\nrsReady=Bereit\r\n");
    WritePack(QStringLiteral("NoRes.en"), "[Language]\r\nTitle=Empty\r\n");
    // A folder carrying the pack extension is not a readable pack.
    QDir().mkpath(FHome.Path() + QStringLiteral("Languages/Folder.en"));
    TyaLanguageMaster master;
    master.Load(QStringLiteral("Deutsch"));
    // A pack that cannot be read still takes over the name, but the texts of Deutsch stay loaded.
    master.Load(QStringLiteral("Missing"));
    EXPECT_EQ(master.LanguageName(), QStringLiteral("Missing.en"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("Bereit"));
    master.Load(QStringLiteral("Folder"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("Bereit"));

    // A readable file without [Res] empties the table, so every lookup falls back to the built-in
    // text.
    master.Load(QStringLiteral("NoRes"));
    EXPECT_EQ(GetLanguageStrings()->Count(), 0);
    EXPECT_EQ(Text("rsReady"), QStringLiteral("built-in"));
}

TEST_F(Language, ReadsUtf16LittleEndianPacks)
{
    WritePack(QStringLiteral("Deutsch.en"),
              Utf16LePack(QStringLiteral("[Language]\r\nTitle=Deutsch (\u00d6sterreich)\r\n"
                                         "[Res]\r\nrsExit=Schlie\u00dfen\r\n")));
    TyaLanguageMaster master;
    // The title is read through the byte-order mark, and the name matches regardless of case.
    EXPECT_EQ(master.GetTitleByName(QStringLiteral("deutsch")), QStringLiteral("Deutsch (\u00d6sterreich)"));
    // Deutsch.en is the only pack, so index 0 loads it.
    master.Load(0);
    EXPECT_EQ(Text("rsExit"), QStringLiteral("Schlie\u00dfen"));
}

TEST_F(Language, ListsPacksByTitleOrName)
{
    // The list holds a, b and c. A pack with no title or a blank one shows its name instead. d.txt
    // has the wrong extension, and e.en is a folder, so neither is listed.
    WritePack(QStringLiteral("a.en"), "[Language]\r\nTitle=X\r\n[Res]\r\nrsReady=from a\r\n");
    WritePack(QStringLiteral("b.en"), "[Res]\r\nrsReady=from b\r\n");
    WritePack(QStringLiteral("c.en"), "[Language]\r\nTitle=  \r\n");
    WritePack(QStringLiteral("d.txt"), "[Language]\r\nTitle=not a pack\r\n");
    QDir().mkpath(FHome.Path() + QStringLiteral("Languages/e.en"));
    TyaLanguageMaster master;
    ASSERT_EQ(master.LanguageCount(), 3);

    struct {
        QString Name;
        QString Title;
    } const packs[] = {
        {QStringLiteral("a"), QStringLiteral("X")},
        {QStringLiteral("b"), QStringLiteral("b")},
        {QStringLiteral("c"), QStringLiteral("c")},
    };
    for (const auto &p : packs) {
        // Looking a pack up by its upper-cased name checks that names match regardless of case.
        const int index = master.IndexOfName(p.Name.toUpper());
        ASSERT_TRUE(master.CheckIndex(index)) << p.Name.toStdString();
        const TyaLanguageItem *item = master.GetItem(index);
        EXPECT_EQ(item->Name(), p.Name);
        EXPECT_EQ(item->Title(), p.Title);
        // FileName is the full path of the pack file.
        EXPECT_EQ(item->FileName(), FHome.Path() + QStringLiteral("Languages/") + p.Name + QStringLiteral(".en"));
        EXPECT_EQ(master.GetTitleByName(p.Name), p.Title);
    }
    EXPECT_EQ(master.IndexOfName(QStringLiteral("d")), -1);
    EXPECT_EQ(master.GetTitleByName(QStringLiteral("d")), QString());
    // The valid indices are 0 to 2, so -1 and 3 are both out of range and give nullptr.
    for (const int bad : {-1, 3}) {
        EXPECT_FALSE(master.CheckIndex(bad));
        EXPECT_EQ(master.GetItem(bad), nullptr);
    }

    master.Load(master.IndexOfName(QStringLiteral("b")));
    EXPECT_EQ(master.LanguageName(), QStringLiteral("b.en"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("from b"));
    // Loading an index outside the list leaves the loaded pack and its texts as they were.
    master.Load(7);
    EXPECT_EQ(master.LanguageName(), QStringLiteral("b.en"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("from b"));
}

TEST_F(Language, ThePackOfALocaleIsFoundByItsLocaleKey)
{
    // An exact Locale wins, so de_CH picks the Swiss pack. Otherwise the language part is tried,
    // so de_DE falls to "de" (Deutsch) and en_GB to "en" (Default). Without a match the name is
    // empty.
    WritePack(QStringLiteral("Deutsch.en"), "[Language]\r\nTitle=Deutsch\r\nLocale=de\r\n");
    WritePack(QStringLiteral("Schwiizerdütsch.en"), "[Language]\r\nLocale=de_CH\r\n");
    WritePack(QStringLiteral("Default.en"), "[Language]\r\nLocale=en\r\n");
    WritePack(QStringLiteral("NoLocale.en"), "[Language]\r\nTitle=x\r\n");
    TyaLanguageMaster master;
    const std::pair<const char *, const char *> cases[] = {
        {"de_DE", "Deutsch"}, {"de_CH", "Schwiizerdütsch"}, {"de", "Deutsch"}, {"en_GB", "Default"},
        {"fr_FR", ""},       {"C", ""},
    };
    for (const auto &[locale, pack] : cases)
        EXPECT_EQ(master.NameForLocale(QString::fromLatin1(locale)), QString::fromUtf8(pack)) << locale;
    // The loaded pack's locale picks the translation of the toolkit's own texts.
    const std::pair<const char *, const char *> loaded[] = {
        {"Schwiizerdütsch", "de_CH"}, {"Deutsch.en", "de"}, {"NoLocale", ""}, {"Missing", ""}};
    // LanguageLocale is the Locale key of the loaded pack. It is empty when the pack has no such
    // key or could not be loaded.
    for (const auto &[pack, locale] : loaded) {
        master.Load(QString::fromUtf8(pack));
        EXPECT_EQ(master.LanguageLocale(), QString::fromLatin1(locale)) << pack;
    }
}

TEST_F(Language, ListIsMadeOnceAndPacksAddedLaterCountAtTheNextStart)
{
    WritePack(QStringLiteral("a.en"), "[Res]\r\n");
    TyaLanguageMaster master;
    // The list is made when the master is first asked for it and is kept from then on.
    EXPECT_EQ(master.LanguageCount(), 1);
    WritePack(QStringLiteral("b.en"), "[Res]\r\nrsReady=from b\r\n");
    EXPECT_EQ(master.LanguageCount(), 1);
    // Loading by name reads the file directly, so the new pack loads although it is not in the
    // list.
    master.Load(QStringLiteral("b"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("from b"));
    // A new master builds its own list and sees both packs.
    EXPECT_EQ(TyaLanguageMaster().LanguageCount(), 2);
}

namespace {

// A master that keeps its packs elsewhere and reads them with its own reader.
class TyaOtherHelper : public TyaLanguageHelper
{
public:
    QString GetTitleByFileName(const QString &AFileName) override
    {
        // The prefix shows the title went through this reader and not the default one.
        return QStringLiteral("other:") + TyaLanguageHelper::GetTitleByFileName(AFileName);
    }
};

class TyaOtherMaster : public TyaLanguageMaster
{
public:
    explicit TyaOtherMaster(const QString &ADir)
        : FDir(ADir)
    {
    }

protected:
    TyaLanguageHelperClass GetHelperClass() const override
    {
        // The master calls this factory for the reader it uses on pack files.
        return [] { return std::unique_ptr<TyaLanguageHelper>(new TyaOtherHelper); };
    }
    // With ".lng" as the extension, Deutsch.en in the Languages folder is neither listed nor
    // loaded.
    QString GetLanguageFileExt() const override { return QStringLiteral(".lng"); }
    // This list of folders replaces the Languages folder the base master searches.
    QStringList GetLanguageDirs() const override { return {FDir}; }

private:
    QString FDir;
};

}

TEST_F(Language, SubclassChoosesFolderExtensionAndReader)
{
    const QString dir = FHome.Path() + QStringLiteral("Other/");
    FHome.WriteFile(QStringLiteral("Other/Deutsch.lng"), "[Language]\r\nTitle=T\r\n[Res]\r\nrsReady=Bereit\r\n");
    WritePack(QStringLiteral("Deutsch.en"), "[Res]\r\nrsReady=wrong\r\n");
    TyaOtherMaster master(dir);
    ASSERT_EQ(master.LanguageCount(), 1);
    // "other:T" shows the subclass's reader read the title.
    EXPECT_EQ(master.GetTitleByName(QStringLiteral("Deutsch")), QStringLiteral("other:T"));
    master.Load(QStringLiteral("Deutsch"));
    // The loaded name carries the subclass's extension.
    EXPECT_EQ(master.LanguageName(), QStringLiteral("Deutsch.lng"));
    EXPECT_EQ(Text("rsReady"), QStringLiteral("Bereit"));
}

TEST_F(Language, SharedMasterLooksInTheProgramFolder)
{
    WritePack(QStringLiteral("Default.en"), "[Res]\r\nrsReady=shared\r\n");
    // The shared master searches the home's Languages folder, as the fixture's own masters do.
    GetLanguageMaster()->Load(QString());
    EXPECT_EQ(Text("rsReady"), QStringLiteral("shared"));
}
