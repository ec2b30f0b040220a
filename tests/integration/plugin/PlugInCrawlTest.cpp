#include <gtest/gtest.h>

#include <QFile>

#include "analysis/yAnalysis.h"
#include "support/CrawlRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

// A site whose images hide in data-src: only its plug-in finds them, with the alt texts as
// titles. Pages of the plug-in's site are decoded with the plug-in's code page.
TEST(PlugInCrawl, ThePlugInOfTheSiteParsesItsPages)
{
    TempHome home;
    home.WriteFile(QStringLiteral("Plugins/readme.txt"), "");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROVEX_SAMPLE_PLUGIN), home.Path() + QStringLiteral("Plugins/sample.so")));
    TestSite site;
    qputenv("TROVEX_SAMPLE_PLUGIN_SITES", site.Url("").toUtf8());
    qputenv("TROVEX_SAMPLE_PLUGIN_CODEPAGE", "936");

    // "中文" in GBK, as the plug-in's code page says.
    site.AddPage("/", "<img src='spacer.gif' data-src='/big/\xD6\xD0\xCE\xC4.jpg' alt='A'>"
                      "<a href='/other.jpg'>only the built-in extractor would see this</a>");
    TyaAnalysisController controller;
    controller.AnalysisInfo()->SetFileTypes(QStringLiteral(".jpg"));
    controller.AnalysisInfo()->SetMaxDepth(1);
    CrawlRun run(controller);
    ASSERT_TRUE(run.Run(site.Url("/")));

    EXPECT_EQ(run.FoundUrls(), QStringList{site.Url("/big/\u4e2d\u6587.jpg")});
    EXPECT_EQ(run.Errors, QStringList());
    qunsetenv("TROVEX_SAMPLE_PLUGIN_SITES");
    qunsetenv("TROVEX_SAMPLE_PLUGIN_CODEPAGE");
}
