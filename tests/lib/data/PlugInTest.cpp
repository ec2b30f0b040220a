/*
 * Tests the plug-in host: a controller scans its plug-in folder under a temporary home, lists
 * every file ending in ".so", loads each one that the system accepts, and sends a page URL to the
 * first loaded, not disabled plug-in whose site list names that page's host. Each test gets its
 * own TempHome, and the three ScopedEnv fixture members clear the variables that the tests set to
 * change the sample plug-in's site list and code page or to make it raise an error. Every test
 * calls Load before asking the controller anything. The subclass test shows how a controller
 * chooses the item, item-info and controller-info classes through factory functions. The last test
 * is the only one that uses the program-wide controller.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <thread>
#include <vector>

#include "data/yUrlPlugIns.h"
#include "platform/TextCodec.h"
#include "support/TempHome.h"

namespace {

// Sets an environment variable (or removes it, for nothing) for the object's lifetime.
class ScopedEnv
{
public:
    // The constructor records both whether the variable was set and its old value, because qgetenv
    // returns an empty array for an unset variable and for one set to empty alike. Only FHad lets
    // the destructor tell those two states apart.
    ScopedEnv(const char *AName, std::optional<QByteArray> AValue)
        : FName(AName)
        , FHad(qEnvironmentVariableIsSet(AName))
        , FOld(qgetenv(AName))
    {
        // An empty QByteArray still sets the variable, only to the empty string; std::nullopt
        // removes it.
        if (AValue)
            qputenv(AName, *AValue);
        else
            qunsetenv(AName);
    }
    ~ScopedEnv()
    {
        // This puts back the exact earlier state: a variable that was unset is removed again
        // rather than being left set to empty.
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    // Copying is barred so that one saved state is restored exactly once, when the single owner
    // goes away.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char *FName;
    bool FHad;
    QByteArray FOld;
};

// Every test gets its own program folder and starts from the sample plug-in's defaults.
class PlugInHost : public ::testing::Test
{
protected:
    // This is joined straight onto FHome.Path(). The first test expects the controller's only
    // folder to be this path plus a trailing "/".
    QString PlugInDir() const { return FHome.Path() + QStringLiteral("Plugins"); }
    QString PathOf(const QString &AName) const { return PlugInDir() + u'/' + AName; }

    QString CopySample(const QString &AName) const { return Copy(QStringLiteral(TROVEX_SAMPLE_PLUGIN), AName); }
    QString CopySitesOnly(const QString &AName) const
    {
        return Copy(QStringLiteral(TROVEX_SITES_ONLY_PLUGIN), AName);
    }
    // Parent folders are made first so that names such as "Extra/b.so" end up in a subfolder. A
    // failed copy counts as a non-fatal failure that names the file, and the path is returned
    // either way.
    QString Copy(const QString &ASource, const QString &AName) const
    {
        QDir().mkpath(QFileInfo(PathOf(AName)).path());
        EXPECT_TRUE(QFile::copy(ASource, PathOf(AName))) << AName.toStdString();
        return PathOf(AName);
    }
    // This writes a text file that carries the plug-in extension: the controller lists it, but
    // loading it as a library fails.
    QString WriteNotALibrary(const QString &AName) const
    {
        return FHome.WriteFile(QStringLiteral("Plugins/") + AName, "not a library\n");
    }

    // The lookup uses the full path. dynamic_cast gives null both when no item has that file and
    // when the item is not a parse item.
    TyaParsePlugInItem *Item(const TyaPlugInController &AController, const QString &AName) const
    {
        return dynamic_cast<TyaParsePlugInItem *>(AController.FindItemByFileName(PathOf(AName)));
    }

    TempHome FHome;
    // The members are built after FHome and destroyed in reverse order. A ScopedEnv declared
    // inside a test therefore restores the cleared state, and these members then restore the state
    // the process had before the test.
    ScopedEnv FSites{"TROVEX_SAMPLE_PLUGIN_SITES", std::nullopt};
    ScopedEnv FCodePage{"TROVEX_SAMPLE_PLUGIN_CODEPAGE", std::nullopt};
    ScopedEnv FThrow{"TROVEX_TEST_PLUGIN_THROW", std::nullopt};
};

// The line the sample plug-in gives for one image.
QString LinkLine(const QString &AUrl, const QString &ATitle)
{
    // The delimiter is written even when the title is empty. For example, LinkLine("/b.png", "")
    // gives "/b.png", the delimiter and then "\r\n".
    return AUrl + ParsePlugInTitleDelimiter + ATitle + QStringLiteral("\r\n");
}

}

// Only the final path component counts, and its ".so" ending is matched in any letter case.
// "/p/.so" passes although the name is nothing but the extension. "a.so.1" fails, "/p/x.so/a"
// fails because its last part is "a", and "so" fails for lack of the dot. A bare file name with no
// folder also passes.
TEST_F(PlugInHost, PlugInFilesAreTheFolderEntriesEndingInSoInAnyCase)
{
    TyaPlugInController controller;
    EXPECT_EQ(controller.ControllerInfo()->GetPlugInDirs(), QStringList{PlugInDir() + u'/'});

    struct {
        const char *FileName;
        bool Valid;
    } const cases[] = {
        {"/p/a.so", true},     {"/p/B.SO", true},       {"/p/.so", true},  {"/p/a.so.1", false},
        {"/p/a.txt", false},   {"/p/x.so/a", false},    {"/p/so", false},  {"a.So", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(controller.ControllerInfo()->IsValidPlugInFile(QString::fromUtf8(c.FileName)), c.Valid)
            << c.FileName;
}

// The expected count of 3 includes bad.so, because a file is listed by its name and loaded only
// afterwards. The folder x.so is skipped even though its name qualifies.
TEST_F(PlugInHost, LoadTakesEveryFileOfThePlugInFolderWithTheExtension)
{
    CopySample(QStringLiteral("a.so"));
    CopySample(QStringLiteral("B.SO"));
    WriteNotALibrary(QStringLiteral("bad.so"));
    WriteNotALibrary(QStringLiteral("readme.txt"));
    QDir().mkpath(PathOf(QStringLiteral("x.so")));

    TyaParsePlugInController controller;
    controller.Load();

    EXPECT_EQ(controller.PlugInCount(), 3);
    struct {
        const char *Name;
        bool Listed;
        bool Loaded;
    } const cases[] = {
        {"a.so", true, true},
        {"B.SO", true, true},
        {"bad.so", true, false},  // listed, but the system refuses it: silently not loaded
        {"readme.txt", false, false},
        {"x.so", false, false},   // a folder is no plug-in
    };
    for (const auto &c : cases) {
        const TyaPlugInItem *item = Item(controller, QString::fromUtf8(c.Name));
        EXPECT_EQ(item != nullptr, c.Listed) << c.Name;
        EXPECT_EQ(item != nullptr && item->Loaded(), c.Loaded) << c.Name;
    }
}

// No Plugins folder is created, so Load finds nothing and no URL matches.
TEST_F(PlugInHost, WithoutAPlugInFolderThereAreNoPlugIns)
{
    TyaParsePlugInController controller;
    controller.Load();
    EXPECT_EQ(controller.PlugInCount(), 0);
    EXPECT_EQ(controller.GetParseItemByUrl(QStringLiteral("http://plugin.test/")), nullptr);
}

// Every accessor on an item whose library failed to load returns an empty, false or zero default
// instead of failing.
TEST_F(PlugInHost, AFileThatIsNoLibraryOffersNothing)
{
    WriteNotALibrary(QStringLiteral("bad.so"));
    TyaParsePlugInController controller;
    controller.Load();

    TyaParsePlugInItem *item = Item(controller, QStringLiteral("bad.so"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->Loaded());
    EXPECT_EQ(item->GetProcAddress(QStringLiteral("HandleUrls")), nullptr);
    EXPECT_FALSE(item->CallBoolProc(QStringLiteral("UrlIncludeTitle")));
    EXPECT_EQ(item->CallIntProc(QStringLiteral("GetCodePage")), 0);
    EXPECT_STREQ(item->CallTextProc(QStringLiteral("HandleUrls")), "");
    EXPECT_TRUE(item->UrlList().isEmpty());
    EXPECT_FALSE(item->UrlIncludeTitle());
    EXPECT_TRUE(item->Encoding().isEmpty());
    EXPECT_TRUE(item->Text().isEmpty());
    EXPECT_TRUE(item->Parse(QStringLiteral("http://plugin.test/"), QStringLiteral("<img data-src=\"a.jpg\">")).isEmpty());
    EXPECT_EQ(controller.GetParseItemByUrl(QStringLiteral("http://plugin.test/")), nullptr);
}

TEST_F(PlugInHost, ExportsAreFoundByTheirExactNameInThePlugInItself)
{
    CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController controller;
    controller.Load();
    const TyaPlugInItem *item = Item(controller, QStringLiteral("a.so"));
    ASSERT_TRUE(item && item->Loaded());

    // Export names are matched exactly, so the lowercase "parse" does not resolve.
    EXPECT_NE(item->GetProcAddress(QStringLiteral("Parse")), nullptr);
    EXPECT_EQ(item->GetProcAddress(QStringLiteral("parse")), nullptr);
    // Defined by a library the plug-in depends on, not by the plug-in.
    EXPECT_EQ(item->GetProcAddress(QStringLiteral("getenv")), nullptr);
    // A missing export gives the same defaults as an unloaded item does.
    EXPECT_FALSE(item->CallBoolProc(QStringLiteral("NoSuchExport")));
    EXPECT_EQ(item->CallIntProc(QStringLiteral("NoSuchExport")), 0);
    EXPECT_STREQ(item->CallTextProc(QStringLiteral("NoSuchExport")), "");
    EXPECT_TRUE(item->CallBoolProc(QStringLiteral("UrlIncludeTitle")));
    // With the site variable cleared, HandleUrls returns the sample's single built-in site. The
    // later tests route their plugin.test pages by that site.
    EXPECT_STREQ(item->CallTextProc(QStringLiteral("HandleUrls")), "http://plugin.test");
}

TEST_F(PlugInHost, TheSiteListIsSplitIntoLinesAndSortedIgnoringCase)
{
    const ScopedEnv sites("TROVEX_SAMPLE_PLUGIN_SITES",
                          QByteArray("http://img.shop.test\r\nhttp://slash.test/\nhttp://port.test:8080/\r"
                                     "HTTP://Upper.Test\n http://space.test\n\nhttp://after-empty.test\r\n"));
    CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController controller;
    controller.Load();
    const TyaParsePlugInItem *item = Item(controller, QStringLiteral("a.so"));
    ASSERT_NE(item, nullptr);

    EXPECT_EQ(item->UrlList(), (QStringList{QString(), QStringLiteral(" http://space.test"),
                                            QStringLiteral("http://after-empty.test"),
                                            QStringLiteral("http://img.shop.test"),
                                            QStringLiteral("http://port.test:8080/"),
                                            QStringLiteral("http://slash.test/"), QStringLiteral("HTTP://Upper.Test")}));
}

TEST_F(PlugInHost, APageChoosesThePlugInThatNamesItsHost)
{
    const ScopedEnv sites("TROVEX_SAMPLE_PLUGIN_SITES",
                          QByteArray("http://img.shop.test\r\nhttp://slash.test/\nhttp://port.test:8080/\r"
                                     "HTTP://Upper.Test\n http://space.test\n"));
    CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController controller;
    controller.Load();
    const TyaParsePlugInItem *sample = Item(controller, QStringLiteral("a.so"));
    ASSERT_TRUE(sample && sample->Loaded());

    struct {
        const char *Url;
        bool Chosen;
    } const cases[] = {
        {"http://img.shop.test/a/b.html", true},
        {"https://IMG.SHOP.TEST/", true},     // scheme and letter case do not matter
        {"http://img.shop.test", true},
        {"  http://img.shop.test/x  ", true}, // the URL is trimmed
        {"ftp://img.shop.test/f", true},
        {"img.shop.test/a", true},            // no scheme at all
        {"http://shop.test/", false},         // no wildcards: every host needs its own entry
        {"http://img.shop.test:81/", false},  // the port is part of the site
        {"http://slash.test/x.html", true},   // entry with a trailing "/"
        {"https://Slash.Test", true},
        {"http://port.test:8080/a", true},
        {"http://port.test/", false},
        {"http://upper.test/", true},
        {"http://space.test/", false},        // entries are not trimmed
        {"", false},
    };
    // The expected result is the sample item itself or null, so a match to any other item also
    // fails.
    for (const auto &c : cases)
        EXPECT_EQ(controller.GetParseItemByUrl(QString::fromUtf8(c.Url)), c.Chosen ? sample : nullptr) << c.Url;
}

// Both files are identical copies and so name the same site. The match goes to the first item in
// the list that is loaded and not disabled.
TEST_F(PlugInHost, TheFirstLoadedPlugInNotDisabledWins)
{
    CopySample(QStringLiteral("a.so"));
    CopySample(QStringLiteral("b.so"));
    TyaParsePlugInController controller;
    controller.Load();
    ASSERT_EQ(controller.PlugInCount(), 2);
    TyaPlugInItem *first = controller.PlugIns().Items(0);
    TyaPlugInItem *second = controller.PlugIns().Items(1);
    ASSERT_TRUE(first->Loaded() && second->Loaded());
    const QString url = QStringLiteral("http://plugin.test/gallery.html");

    EXPECT_EQ(controller.GetParseItemByUrl(url), first);
    controller.DisableItem(0);
    EXPECT_EQ(controller.GetParseItemByUrl(url), second);
    controller.DisableItem(1);
    EXPECT_EQ(controller.GetParseItemByUrl(url), nullptr);
    controller.DisableItem(2);  // no such item: nothing happens
    controller.DisableItem(-1);
}

// This plug-in gives a site list but no Parse export. It is still chosen for its site, but Parse
// gives an empty string, the title flag is false and the encoding is empty.
TEST_F(PlugInHost, ASiteListWithoutParseGivesNoLinks)
{
    CopySitesOnly(QStringLiteral("sites.so"));
    TyaParsePlugInController controller;
    controller.Load();
    const TyaParsePlugInItem *item = Item(controller, QStringLiteral("sites.so"));
    ASSERT_TRUE(item && item->Loaded());

    EXPECT_EQ(controller.GetParseItemByUrl(QStringLiteral("http://sites-only.test/page.html")), item);
    EXPECT_FALSE(item->UrlIncludeTitle());
    EXPECT_TRUE(item->Encoding().isEmpty());
    EXPECT_TRUE(item->Parse(QStringLiteral("http://sites-only.test/page.html"),
                            QStringLiteral("<img data-src=\"a.jpg\"><a href=\"b.jpg\">b</a>"))
                    .isEmpty());
}

// With the variable set, the plug-in's HandleUrls raises an error while Load runs. The
// TyaPlugInError names the export and carries the plug-in's own text, and Load passes it on to the
// caller. The item stays listed but unloaded, with no sites, so no page is sent to it.
TEST_F(PlugInHost, AnErrorWhileLoadingUnloadsThePlugInAndReachesTheCaller)
{
    const ScopedEnv raise("TROVEX_TEST_PLUGIN_THROW", QByteArray("1"));
    CopySitesOnly(QStringLiteral("sites.so"));
    TyaParsePlugInController controller;

    try {
        controller.Load();
        FAIL() << "no error";
    } catch (const TyaPlugInError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("HandleUrls"))) << error.what();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("no sites today"))) << error.what();
    }
    const TyaParsePlugInItem *item = Item(controller, QStringLiteral("sites.so"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->Loaded());
    EXPECT_TRUE(item->UrlList().isEmpty());
    EXPECT_EQ(controller.GetParseItemByUrl(QStringLiteral("http://sites-only.test/")), nullptr);
}

// File names are compared exactly. Setting the same path keeps the library loaded, while a name
// that differs only in letter case unloads it. Load on a missing file leaves the item unloaded and
// does not throw. UnLoadItem takes a list index.
TEST_F(PlugInHost, OnlyADifferentFileNameUnloadsAnItem)
{
    const QString path = CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController controller;
    controller.Load();
    TyaPlugInItem *item = controller.PlugIns().Items(0);
    ASSERT_TRUE(item && item->Loaded());

    item->SetFileName(path);
    EXPECT_TRUE(item->Loaded());
    item->SetFileName(PathOf(QStringLiteral("A.so")));  // differs in letter case only
    EXPECT_FALSE(item->Loaded());
    item->Load();  // no such file: nothing happens
    EXPECT_FALSE(item->Loaded());

    item->SetFileName(path);
    item->Load();
    EXPECT_TRUE(item->Loaded());
    controller.UnLoadItem(0);
    EXPECT_FALSE(item->Loaded());
}

// A second Load does not add duplicates. The two names differ only in case, so they count as two
// files and give two items.
TEST_F(PlugInHost, FileNamesThatDifferInCaseAreTwoPlugIns)
{
    CopySample(QStringLiteral("a.so"));
    CopySample(QStringLiteral("A.so"));
    TyaParsePlugInController controller;
    controller.Load();
    controller.Load();  // a second scan finds the same items

    ASSERT_EQ(controller.PlugInCount(), 2);
    EXPECT_NE(Item(controller, QStringLiteral("a.so")), Item(controller, QStringLiteral("A.so")));
}

// The sample gives one line per img tag that has a data-src attribute, taking the alt text as the
// title. Tag and attribute names match in any case, and single quotes are accepted. Plain src,
// other tags and "imgx" are ignored. Spaces around "=" are allowed, and a newline inside alt
// becomes a space. Empty HTML gives an empty result.
TEST_F(PlugInHost, ParseReturnsTheLinksWithTheirTitles)
{
    CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController controller;
    controller.Load();
    const TyaParsePlugInItem *item = controller.GetParseItemByUrl(QStringLiteral("http://plugin.test/"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->UrlIncludeTitle());

    struct {
        QString Html;
        QString Links;
    } const cases[] = {
        {QStringLiteral("<img src=\"blank.gif\" data-src=\"http://h/a.jpg\" alt=\"Holiday\">"),
         LinkLine(QStringLiteral("http://h/a.jpg"), QStringLiteral("Holiday"))},
        {QStringLiteral("<IMG DATA-SRC='/b.png'><img data-src=\"c.jpg\" alt=\"Ferien \u2013 \u65E5\u672C\"/>"),
         LinkLine(QStringLiteral("/b.png"), QString())
             + LinkLine(QStringLiteral("c.jpg"), QStringLiteral("Ferien \u2013 \u65E5\u672C"))},
        {QStringLiteral("<img src=\"plain.jpg\"><a data-src=\"x.jpg\">x</a><imgx data-src=\"y.jpg\">"), QString()},
        {QStringLiteral("<img data-src = \"d.jpg\"\n alt=\"two\nlines\">"),
         LinkLine(QStringLiteral("d.jpg"), QStringLiteral("two lines"))},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(item->Parse(QStringLiteral("http://plugin.test/"), c.Html), c.Links) << c.Html.toStdString();

    // Splitting the joined result gives back one line per link; the text before the delimiter is
    // the image URL.
    const QStringList lines = PlugInTextLines(cases[1].Links);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].section(ParsePlugInTitleDelimiter, 0, 0), QStringLiteral("c.jpg"));
}

// Each of CRLF, CR and LF ends a line. "\n\r" is an LF followed by a CR, two breaks, so an empty
// line falls between "a" and "b". A final break adds no empty line, which is why " a \r\n\r\n"
// gives " a " and one empty line. Lines are not trimmed.
TEST_F(PlugInHost, TextLinesSplitAtCrLfOrCrLf)
{
    struct {
        QString Text;
        QStringList Lines;
    } const cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\rc\nd"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n"), {QString()}},
        {QStringLiteral(" a \r\n\r\n"), {QStringLiteral(" a "), QString()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlugInTextLines(c.Text), c.Lines) << c.Text.toStdString();
}

// A positive code page gives "windows-" followed by the number; zero, a negative number or an
// unset variable gives an empty encoding.
TEST_F(PlugInHost, TheCodePageGivesThePagesEncoding)
{
    struct {
        std::optional<QByteArray> CodePage;
        QString Encoding;
    } const cases[] = {
        {std::nullopt, QString()},
        {QByteArray("0"), QString()},
        {QByteArray("-5"), QString()},
        {QByteArray("936"), QStringLiteral("windows-936")},
    };
    CopySample(QStringLiteral("a.so"));
    // Each case builds a fresh controller inside its own ScopedEnv, so the plug-in loads with that
    // case's code page in effect.
    for (const auto &c : cases) {
        const ScopedEnv codePage("TROVEX_SAMPLE_PLUGIN_CODEPAGE", c.CodePage);
        TyaParsePlugInController controller;
        controller.Load();
        const TyaParsePlugInItem *item = Item(controller, QStringLiteral("a.so"));
        ASSERT_TRUE(item && item->Loaded());
        // value_or labels the unset case in the failure output.
        EXPECT_EQ(item->Encoding(), c.Encoding) << c.CodePage.value_or("unset").constData();
    }

    // What the page fetch does with it: "你好" in code page 936.
    EXPECT_EQ(TextCodec::Decode("\xC4\xE3\xBA\xC3", QStringLiteral("windows-936")), QStringLiteral("\u4F60\u597D"));
}

// Eight threads each make 200 calls on one item. Every page holds i % 3 + 1 images with URLs
// unique to its thread and call, so an answer mixed up with another thread's is detected. Each
// thread writes only its own failure slot, so the counters need no lock.
TEST_F(PlugInHost, ParseServesSeveralThreadsAtOnce)
{
    CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController controller;
    controller.Load();
    const TyaParsePlugInItem *item = controller.GetParseItemByUrl(QStringLiteral("http://plugin.test/"));
    ASSERT_NE(item, nullptr);

    constexpr int ThreadCount = 8;
    constexpr int CallCount = 200;
    std::vector<int> failures(ThreadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t) {
        // t is captured by value because the loop variable keeps changing. The rest is captured by
        // reference, which stays valid until every thread has been joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < CallCount; ++i) {
                const QString url = QStringLiteral("http://h/t%1/%2.jpg").arg(t).arg(i);
                const QString title = QStringLiteral("picture %1 of thread %2").arg(i).arg(t);
                // Each page holds a different number of images, so the answers differ in length too.
                QString html;
                QString expected;
                for (int k = 0; k <= i % 3; ++k) {
                    html += QStringLiteral("<p><img data-src=\"%1?%2\" alt=\"%3\"></p>").arg(url).arg(k).arg(title);
                    expected += LinkLine(QStringLiteral("%1?%2").arg(url).arg(k), title);
                }
                if (item->Parse(QStringLiteral("http://plugin.test/%1").arg(t), html) != expected)
                    ++failures[size_t(t)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(ThreadCount, 0));
}

namespace {

// A plug-in kind that keeps its plug-ins elsewhere and describes each loaded one: the
// collaborators come from the subclass's overrides.
class TestItemInfo : public TyaPlugInItemInfo
{
public:
    using TyaPlugInItemInfo::TyaPlugInItemInfo;
    // The description is built from the owning item's file name at load time.
    void Load() override { FDesc = QStringLiteral("loaded ") + Item().FileName(); }
};

class TestItem : public TyaPlugInItem
{
public:
    using TyaPlugInItem::TyaPlugInItem;

protected:
    // This returns a factory instead of an object. The test below expects an item's ItemInfo to
    // carry the TestItemInfo description.
    TyaPlugInItemInfoClass GetItemInfoClass() const override
    {
        return [](TyaPlugInItem &AItem) -> std::unique_ptr<TyaPlugInItemInfo> {
            return std::make_unique<TestItemInfo>(AItem);
        };
    }
};

class TestControllerInfo : public TyaPlugInControllerInfo
{
public:
    using TyaPlugInControllerInfo::TyaPlugInControllerInfo;
    // The base folder list is replaced by a single folder, the base's first folder with "Extra"
    // appended. Since the base folder ends in "/", this is Plugins/Extra, and a.so in Plugins
    // itself is not seen.
    QStringList GetPlugInDirs() const override
    {
        return {TyaPlugInControllerInfo::GetPlugInDirs().first() + QStringLiteral("Extra")};
    }
};

class TestController : public TyaPlugInController
{
protected:
    // Every item the controller creates comes from this factory, which is how a TestItem ends up
    // in the list.
    TyaPlugInItemClass GetPlugInItemClass() const override
    {
        return [](TyaPlugIns &ACollection) -> std::unique_ptr<TyaPlugInItem> {
            return std::make_unique<TestItem>(ACollection);
        };
    }
    // The controller-info factory is what brings in the changed folder list.
    TyaPlugInControllerInfoClass GetControllerInfoClass() const override
    {
        return [](TyaPlugInController &AController) -> std::unique_ptr<TyaPlugInControllerInfo> {
            return std::make_unique<TestControllerInfo>(AController);
        };
    }
};

}

// Only Extra/b.so is found, so the count is 1. The item is a TestItem, its description reads
// "loaded " followed by the path, and its PlugInType is expected to be -1.
TEST_F(PlugInHost, ASubclassChoosesTheClassesTheHostMakes)
{
    CopySample(QStringLiteral("a.so"));
    const QString path = CopySample(QStringLiteral("Extra/b.so"));
    TestController controller;
    controller.Load();

    ASSERT_EQ(controller.PlugInCount(), 1);
    TyaPlugInItem *item = controller.PlugIns().Items(0);
    EXPECT_NE(dynamic_cast<TestItem *>(item), nullptr);
    EXPECT_EQ(item->FileName(), path);
    EXPECT_EQ(item->ItemInfo()->Desc(), QStringLiteral("loaded ") + path);
    EXPECT_EQ(item->ItemInfo()->PlugInType(), -1);
}

// The one test of this program that may use the shared controller: it lives to program end,
// loaded from the folder of whichever test used it first.
TEST_F(PlugInHost, TheProgramHasOneParseControllerLoadedOnFirstUse)
{
    // The sample is copied before the first call, so the shared controller's load finds it in this
    // test's folder.
    CopySample(QStringLiteral("a.so"));
    TyaParsePlugInController *controller = GetParsePlugInController();
    ASSERT_NE(controller, nullptr);
    // A second call returns the same pointer and does not load again.
    EXPECT_EQ(GetParsePlugInController(), controller);
    EXPECT_EQ(controller->PlugInCount(), 1);
    EXPECT_NE(controller->GetParseItemByUrl(QStringLiteral("http://plugin.test/")), nullptr);
}
