#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// Serves ACount images of ABytes each, linked from the page "/".
void ServeGallery(TestSite &ASite, int ACount, size_t ABytes)
{
    std::string page = "<html><body>";
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = std::string(ABytes, 'x');
    for (int i = 0; i < ACount; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        ASite.Add(path, image);
        page += "<img src='" + path.substr(1) + "'>";
    }
    ASite.AddPage("/", page + "</body></html>");
}

}

TEST(PoliteOptions, BadValuesAreRefusedWithTheirReason)
{
    const struct {
        const char *Option;
        const char *Value;
    } cases[] = {{"--wait", "x"},          {"--wait", "-1"},        {"--wait", "3601"}, {"--wait", "nan"},
                 {"--limit-rate", "0"},    {"--limit-rate", "2G"},  {"--limit-rate", "fast"},
                 {"--limit-rate", "-200k"}, {"--limit-rate", "2000M"}};
    for (const auto &c : cases) {
        const TCliRun run = RunCli({QString::fromLatin1(c.Option), QString::fromLatin1(c.Value), QStringLiteral("http://h/")});
        EXPECT_EQ(run.ExitCode, 2) << c.Option << ' ' << c.Value;
        EXPECT_TRUE(run.Err.contains(QByteArray(c.Option) + " takes")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QByteArray("'") + c.Value + "'")) << run.Err.toStdString();
    }
}

// Requests to one host are spaced by the wait, as the server sees them, whatever number of
// files may download at once.
TEST(PoliteOptions, WaitSpacesTheRequestsToOneHost)
{
    TempHome home;
    TestSite site;
    const int count = 4;
    ServeGallery(site, count, 100);
    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("--wait"), QStringLiteral("0.3"), QStringLiteral("-j"),
                                QStringLiteral("4"), QStringLiteral("-o"), home.Path() + QStringLiteral("out")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::vector<qint64> gets;
    for (int i = 0; i < count; ++i) {
        const std::vector<qint64> times = site.Times("GET", "/p" + std::to_string(i) + ".png");
        gets.insert(gets.end(), times.begin(), times.end());
    }
    ASSERT_EQ(gets.size(), size_t(count));
    std::sort(gets.begin(), gets.end());
    // Timers may fire a little early; the bound is generous the other way only.
    for (size_t i = 1; i < gets.size(); ++i)
        EXPECT_GE(gets[i] - gets[i - 1], 290) << i;
}

// The rate is one budget for all files together: four files at once take as long as their
// bytes at that rate, at least.
TEST(PoliteOptions, LimitRateHoldsAllDownloadsTogether)
{
    TempHome home;
    TestSite site;
    const int count = 4;
    ServeGallery(site, count, 100 * 1024);
    QElapsedTimer clock;
    clock.start();
    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("--limit-rate"), QStringLiteral("200k"),
                                QStringLiteral("-j"), QStringLiteral("4"), QStringLiteral("-o"),
                                home.Path() + QStringLiteral("out")});
    const qint64 elapsed = clock.elapsed();
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // 400 KiB at 200 KiB a second: 2 s; the first bytes of each file may come before the
    // budget holds them, so a lower bound with room to spare.
    EXPECT_GE(elapsed, 1400);
}
