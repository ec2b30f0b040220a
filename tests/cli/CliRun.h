#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "support/TestSite.h"

// One run of the built trovex-cli with its exit code and output.
struct TCliRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs trovex-cli in AFolder (this process's current folder when empty) with HOME set to
// AHome when given.
inline TCliRun RunCli(const QStringList &AArguments, const QByteArray &AInput = QByteArray(),
                      const QString &AFolder = QString(), const QString &AHome = QString())
{
    QProcess process;
    process.setWorkingDirectory(AFolder);
    if (!AHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), AHome);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(TROVEX_CLI_PATH), AArguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(AInput);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Standard error without the run's report, which goes there when standard output is not a
// terminal: what is left are the errors and warnings.
inline QByteArray WithoutReport(const QByteArray &AErr)
{
    static const QRegularExpression report(QStringLiteral(
        "^(Saving to: .*|Saved to: .*|All done\\.|Stopped\\.|\\d+ finished, \\d+ failed, .*)$"));
    QByteArray rest;
    for (const QByteArray &line : AErr.split('\n')) {
        if (!line.isEmpty() && !report.match(QString::fromUtf8(line)).hasMatch())
            rest += line + '\n';
    }
    return rest;
}

// A small PNG file's answer: "png", image/png.
inline TestSite::Reply Png()
{
    TestSite::Reply reply;
    reply.ContentType = "image/png";
    reply.Body = "png";
    return reply;
}
