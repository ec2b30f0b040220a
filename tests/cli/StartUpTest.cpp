#include <gtest/gtest.h>

#include <QProcess>

#include "support/TempHome.h"

namespace {

// The C library loader's record of a run: every library it loaded, on standard error.
QByteArray LoadedLibraries(const QStringList &AArguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TROVEX_CLI_PATH), AArguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardError();
}

}

// libcurl and what it loads cost more start-up than the rest of the program: only a run that
// fetches loads it.
TEST(StartUp, OnlyARunThatFetchesLoadsLibcurl)
{
    TempHome home;
    const QString page = home.WriteFile(QStringLiteral("page.html"), "<a href=\"a.png\">a</a>");
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--version")}, QStringList{QStringLiteral("--help")},
          QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--links"), page}}) {
        const QByteArray loaded = LoadedLibraries(arguments);
        EXPECT_TRUE(loaded.contains("libQt6Core")) << arguments.join(u' ').toStdString();
        EXPECT_FALSE(loaded.contains("libcurl")) << arguments.join(u' ').toStdString();
    }
    EXPECT_TRUE(LoadedLibraries({QStringLiteral("http://127.0.0.1:1/page.html"), QStringLiteral("-q"),
                                 QStringLiteral("-o"), home.Path() + QStringLiteral("out")})
                    .contains("libcurl"));
}
