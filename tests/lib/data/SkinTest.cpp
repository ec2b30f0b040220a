/*
 * Checks TyaSkinController, which offers the .skinres files of the program's Skins folder by name
 * and applies the chosen one as a style sheet, and checks the TyaSkins collection behind it.
 * RecordingSkinController records each sheet instead of applying it, so tests can see what would
 * be applied and in which order. The SkinTest fixture writes Black and Blue into a fresh TempHome,
 * and each test writes any further files before making its controller. OnChangePainterData and
 * OnTooLarge are the callbacks tests use to see successful changes and refused files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/ySkin.h"
#include "support/TempHome.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Keeps the style sheets it was asked to apply, in order.
class RecordingSkinController : public TyaSkinController
{
public:
    QStringList Applied;

protected:
    void ApplyStyleSheet(const QString &AStyleSheet) override { Applied.append(AStyleSheet); }
};

// A program folder whose Skins folder holds Black and Blue.
class SkinTest : public ::testing::Test
{
protected:
    SkinTest()
    {
        FHome.WriteFile(QStringLiteral("Skins/Black.skinres"), "QWidget { color: black; }");
        FHome.WriteFile(QStringLiteral("Skins/Blue.skinres"), "/* Gr\xc3\xbcn */ QWidget { color: blue; }");
    }

    TempHome FHome;
};

// The list starts with a stray entry, so the results show that ToStrings replaces the list rather
// than appending to it.
QStringList Names(const TyaSkinController &AController)
{
    QStringList names{QStringLiteral("left over")};
    AController.ToStrings(names);
    return names;
}

}

TEST_F(SkinTest, OffersEverySkinFileByItsName)
{
    // Only regular files ending in .skinres are offered: readme.txt and a folder named
    // Folder.skinres are not.
    FHome.WriteFile(QStringLiteral("Skins/readme.txt"), "not a skin");
    QDir().mkpath(FHome.Path() + QStringLiteral("Skins/Folder.skinres"));
    RecordingSkinController skins;
    EXPECT_EQ(skins.SkinCount(), 2);
    EXPECT_THAT(Names(skins), UnorderedElementsAre(u"Black", u"Blue"));
    // With two skins, CheckIndex accepts 0 and 1 and rejects 2 and -1. Listing applies nothing.
    EXPECT_TRUE(skins.CheckIndex(1));
    EXPECT_FALSE(skins.CheckIndex(2));
    EXPECT_FALSE(skins.CheckIndex(-1));
    EXPECT_TRUE(skins.Applied.isEmpty());
}

TEST_F(SkinTest, ChangeSkinAppliesTheNamedFileWithoutRegardToCase)
{
    RecordingSkinController skins;
    QList<TyaSkinController *> senders;
    skins.OnChangePainterData = [&](TyaSkinController *ASender) { senders.append(ASender); };
    // "blue" finds Blue. The file's UTF-8 text is decoded, as the ü in the applied sheet shows,
    // and the callback receives the controller as sender.
    EXPECT_TRUE(skins.ChangeSkin(QStringLiteral("blue")));
    EXPECT_THAT(skins.Applied, ElementsAre(QStringLiteral("/* Gr\u00fcn */ QWidget { color: blue; }")));
    EXPECT_THAT(senders, ElementsAre(&skins));

    // The listing order is not fixed, so Black's index is looked up instead of assumed.
    const int black = Names(skins).indexOf(u"Black");
    EXPECT_TRUE(skins.ChangeSkin(black));
    EXPECT_EQ(skins.Applied.last(), u"QWidget { color: black; }");
    EXPECT_EQ(senders.size(), 2);
}

TEST_F(SkinTest, ASkinThatCannotBeAppliedChangesNothing)
{
    // Broken holds text that cannot be applied. Gone is written, then deleted after the controller
    // is made.
    FHome.WriteFile(QStringLiteral("Skins/Broken.skinres"), "QWidget { color: \xff\xfe; }");
    FHome.WriteFile(QStringLiteral("Skins/Gone.skinres"), "QWidget {}");
    RecordingSkinController skins;
    QFile::remove(FHome.Path() + QStringLiteral("Skins/Gone.skinres"));
    int raised = 0;
    skins.OnChangePainterData = [&](TyaSkinController *) { ++raised; };
    const QStringList names = Names(skins);
    // An unknown name, an empty name, a file that cannot be applied, a deleted file, and a name
    // given with its extension all fail.
    for (const char *name : {"Nowhere", "", "Broken", "Gone", "Blue.skinres"})
        EXPECT_FALSE(skins.ChangeSkin(QString::fromUtf8(name))) << name;
    // -1, one past the end, and the indexes of Broken and Gone fail too. No failure applies
    // anything or raises the callback.
    for (qsizetype index : {qsizetype(-1), names.size(), names.indexOf(u"Broken"), names.indexOf(u"Gone")})
        EXPECT_FALSE(skins.ChangeSkin(int(index))) << index;
    EXPECT_TRUE(skins.Applied.isEmpty());
    EXPECT_EQ(raised, 0);
}

TEST_F(SkinTest, ASkinLargerThanTheLimitIsRefusedUnread)
{
    const QByteArray rule = "QWidget { color: black; }\n";
    // Repeats the rule as often as fits, then pads with spaces to exactly MaxSkinFileSize bytes.
    // For instance, a limit of 100 with this 26-byte rule gives 3 copies (78 bytes) and 22 spaces.
    QByteArray atLimit = rule.repeated(int(MaxSkinFileSize / rule.size()));
    atLimit += QByteArray(int(MaxSkinFileSize - atLimit.size()), ' ');
    FHome.WriteFile(QStringLiteral("Skins/AtLimit.skinres"), atLimit);
    FHome.WriteFile(QStringLiteral("Skins/Huge.skinres"), atLimit + ' ');
    RecordingSkinController skins;
    QStringList refused;
    skins.OnTooLarge = [&](const QString &ASkinName) { refused.append(ASkinName); };
    EXPECT_FALSE(skins.ChangeSkin(QStringLiteral("huge")));
    // The refused skin is reported by its listed name, "Huge", not the "huge" asked for, and
    // nothing is applied.
    EXPECT_THAT(refused, ElementsAre(u"Huge"));
    EXPECT_TRUE(skins.Applied.isEmpty());
    // A file of exactly the limit is applied, so the limit itself is allowed.
    EXPECT_TRUE(skins.ChangeSkin(QStringLiteral("AtLimit")));
    EXPECT_EQ(skins.Applied.size(), 1);
    EXPECT_EQ(refused.size(), 1);
}

TEST_F(SkinTest, AnEmptySkinAppliesAnEmptySheet)
{
    FHome.WriteFile(QStringLiteral("Skins/System.skinres"), "");
    FHome.WriteFile(QStringLiteral("Skins/Marked.skinres"), "\xef\xbb\xbfQLabel {}");
    RecordingSkinController skins;
    // An empty file applies an empty sheet and still counts as success. A leading UTF-8 byte order
    // mark is dropped from Marked's text.
    EXPECT_TRUE(skins.ChangeSkin(QStringLiteral("SYSTEM")));
    EXPECT_TRUE(skins.ChangeSkin(QStringLiteral("Marked")));
    EXPECT_THAT(skins.Applied, ElementsAre(QString(), QStringLiteral("QLabel {}")));
}

TEST(Skins, WithoutASkinsFolderNothingIsOffered)
{
    TempHome home;
    RecordingSkinController skins;
    // With no Skins folder, nothing is offered, and neither index 0 nor a name applies.
    EXPECT_EQ(skins.SkinCount(), 0);
    EXPECT_TRUE(Names(skins).isEmpty());
    EXPECT_FALSE(skins.ChangeSkin(0));
    EXPECT_FALSE(skins.ChangeSkin(QStringLiteral("Black")));
}

TEST(Skins, LoadSkinsReplacesTheListAndAnEarlierFolderWins)
{
    TempHome home;
    home.WriteFile(QStringLiteral("User/Green.skinres"), "user");
    home.WriteFile(QStringLiteral("Shipped/Green.skinres"), "shipped");
    home.WriteFile(QStringLiteral("Shipped/Red.skinres"), "red");
    RecordingSkinController skins;
    // Folders are searched in the order given and a missing one is skipped. Green comes from User,
    // the earlier folder, and the list holds Green then Red.
    skins.LoadSkins({home.Path() + QStringLiteral("Missing"), home.Path() + QStringLiteral("User"),
                     home.Path() + QStringLiteral("Shipped")});
    EXPECT_THAT(Names(skins), ElementsAre(u"Green", u"Red"));
    EXPECT_TRUE(skins.ChangeSkin(QStringLiteral("green")));
    EXPECT_THAT(skins.Applied, ElementsAre(u"user"));
    // Loading again replaces the list, here with an empty one.
    skins.LoadSkins({home.Path() + QStringLiteral("Missing")});
    EXPECT_EQ(skins.SkinCount(), 0);
}

TEST(Skins, CollectionFindsItemsAndNamesThem)
{
    // The third argument of AddItem, when not blank, is the text ToStrings gives, so the list
    // holds "First" for Alpha and "Beta" where the text is only spaces. A name lookup ignores case
    // and returns the first match, so "ALPHA" finds /s/a.skinres and not the later item named
    // "alpha". An index past the end or an unknown name gives nullptr.
    std::unique_ptr<TyaSkins> skins = TyaSkins::CreateNew();
    skins->AddItem(QStringLiteral("/s/a.skinres"), QStringLiteral("Alpha"), QStringLiteral("First"));
    skins->AddItem(QStringLiteral("/s/b.skinres"), QStringLiteral("Beta"), QStringLiteral("  "));
    TyaSkinItem *empty = skins->AddItem();
    empty->SetSkinName(QStringLiteral("alpha"));
    EXPECT_EQ(skins->Count(), 3);
    EXPECT_EQ(skins->GetSkinItem(QStringLiteral("ALPHA"))->FileName(), u"/s/a.skinres");
    EXPECT_EQ(skins->GetSkinItem(1)->SkinName(), u"Beta");
    EXPECT_EQ(skins->GetSkinItem(3), nullptr);
    EXPECT_EQ(skins->GetSkinItem(QStringLiteral("Gamma")), nullptr);
    QStringList names;
    skins->ToStrings(names);
    EXPECT_THAT(names, ElementsAre(u"First", u"Beta", u"alpha"));
}
