#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "CliRun.h"
#include "support/PacedFile.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"

namespace {

// trovex-cli with AArguments fetching AUrl, killed with SIGKILL (or stopped with SIGTERM, as
// Ctrl-C does, when AStop) once AFile has sent AKillAt bytes.
void RunKilled(const QStringList &AArguments, const QString &AUrl, const PacedFile &AFile, qint64 AKillAt, bool AStop)
{
    QProcess process;
    process.start(QStringLiteral(TROVEX_CLI_PATH), AArguments);
    ASSERT_TRUE(process.waitForStarted());
    process.write(AUrl.toUtf8() + '\n');
    process.closeWriteChannel();
    // A hang guard only: the file takes a few seconds.
    bool ended = false;
    for (int i = 0; i < 6000 && AFile.Sent() < AKillAt && !ended; ++i)
        ended = process.waitForFinished(5);
    ASSERT_FALSE(ended) << "the download ended before it was killed";
    if (AStop)
        process.terminate();
    else
        process.kill();
    ASSERT_TRUE(process.waitForFinished(10000));
}

struct ResumeCase {
    const char *Name;
    // Connections for the file (-s).
    int Split;
    // The first run is stopped (SIGTERM) instead of killed.
    bool Stopped;
    // Between the two runs: the file changes on the server, or the server stops serving ranges.
    bool Replaced;
    bool RangesIgnored;
};

class Resume : public ::testing::TestWithParam<ResumeCase>
{
};

// The file is killed or stopped halfway, then the same command runs again: the saved file is the one the
// server has now, byte for byte, and a file that did not change is not fetched again whole.
TEST_P(Resume, AKilledDownloadGoesOnWhereItStopped)
{
    const ResumeCase &row = GetParam();
    constexpr qsizetype kSize = 16 * 1024 * 1024;
    TempHome home;
    PacedFile file("/big.bin", RandomBytes(kSize, 1), "application/octet-stream", 4 * 1024 * 1024);
    const QString out = home.Path() + QStringLiteral("out");
    const QStringList arguments = {QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-o"), out, QStringLiteral("-q"),
                                   QStringLiteral("-s"), QString::number(row.Split)};
    RunKilled(arguments, file.Url(), file, kSize / 2, row.Stopped);
    const qint64 firstRun = file.Sent();
    const QDir folder(out);
    EXPECT_FALSE(folder.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")).isEmpty());
    file.TakeRanges();

    QByteArray expected = RandomBytes(kSize, 1);
    if (row.Replaced) {
        expected = RandomBytes(kSize - 1000, 2);
        file.Replace(expected, "\"v2\"");
    }
    if (row.RangesIgnored)
        file.IgnoreRanges();
    const TCliRun run = RunCli(arguments, file.Url().toUtf8() + '\n');
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(ReadFileBytes(out + QStringLiteral("/big.bin")) == expected);
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.bin")});
    const qint64 secondRun = file.Sent() - firstRun;
    const std::vector<std::string> ranges = file.TakeRanges();
    ASSERT_FALSE(ranges.empty());
    // The second run asks for what the first one lacks, each connection's rest of its range.
    if (!row.Replaced && !row.RangesIgnored) {
        EXPECT_EQ(ranges.size(), size_t(row.Split));
        for (const std::string &range : ranges)
            EXPECT_TRUE(!range.empty() && range.rfind("bytes=0-", 0) != 0) << range;
        EXPECT_LT(secondRun, kSize);
    }
    EXPECT_LE(firstRun + secondRun, kSize * 16 / 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, Resume,
                         ::testing::Values(ResumeCase{"Unchanged", 1, false, false, false},
                                           ResumeCase{"Split", 4, false, false, false},
                                           ResumeCase{"Stopped", 2, true, false, false},
                                           ResumeCase{"Replaced", 4, false, true, false},
                                           ResumeCase{"RangesIgnored", 1, false, false, true}),
                         [](const ::testing::TestParamInfo<ResumeCase> &AInfo) { return std::string(AInfo.param.Name); });

}
