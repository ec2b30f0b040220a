#include <gmock/gmock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/TempHome.h"
#include "support/TestHttpServer.h"

using ::testing::IsSupersetOf;

namespace {

struct ProgramRun
{
    int ExitCode = -1;
    QStringList Lines;
    QByteArray Err;
};

// The build installed as the package installs it, into a temporary root, and a user whose
// home is a temporary folder too.
class InstalledProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid() && FUser.isValid());
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), FRoot.path());
        install.setProcessEnvironment(env);
        install.start(QStringLiteral(TROVEX_CMAKE), {QStringLiteral("--install"), QStringLiteral(TROVEX_BUILD_DIR),
                                                    QStringLiteral("--prefix"), QStringLiteral("/usr")});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    }

    QString Installed(const QString &APath) const { return FRoot.path() + QStringLiteral("/usr/") + APath; }
    QString UserFolder() const { return FUser.path() + QStringLiteral("/data/trovex/"); }

    ProgramRun Start(const QString &AProgram, const QStringList &AArguments,
              const QList<std::pair<QString, QString>> &AEnvironment = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TROVEX_HOME"));
        env.insert(QStringLiteral("HOME"), FUser.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), FUser.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto &[name, value] : AEnvironment)
            env.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(env);
        // As from a shell just opened: in the user's home.
        process.setWorkingDirectory(FUser.path());
        process.start(Installed(QStringLiteral("bin/")) + AProgram, AArguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << AProgram.toStdString();
        ProgramRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'),
                process.readAllStandardError()};
        run.Lines.removeAll(QString());
        return run;
    }

    QTemporaryDir FRoot;
    QTemporaryDir FUser;
};

}

TEST_F(InstalledProgram, InstallsEveryFileWhereThePackagePutsIt)
{
    for (const char *path : {"bin/trovex", "bin/trovex-cli", "share/applications/trovex.desktop",
                             "share/icons/hicolor/scalable/apps/trovex.svg", "share/trovex/Languages/Default.en",
                             "share/trovex/Languages/Deutsch.en", "share/trovex/Skins/Black.skinres",
                             "share/trovex/Skins/Light.skinres", "share/trovex/Skins/System.skinres",
                             "share/trovex/Plugins/sample.so"})
        EXPECT_TRUE(QFileInfo(Installed(QString::fromUtf8(path))).isFile()) << path;
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validate.isEmpty()) {
        QProcess process;
        process.start(validate, {Installed(QStringLiteral("share/applications/trovex.desktop"))});
        ASSERT_TRUE(process.waitForFinished());
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().constData();
    }
}

TEST_F(InstalledProgram, BothProgramsStartFromTheInstallation)
{
    for (const char *program : {"trovex-cli", "trovex"}) {
        const ProgramRun run = Start(QString::fromUtf8(program), {QStringLiteral("--version")});
        EXPECT_EQ(run.ExitCode, 0) << program << run.Err.constData();
        EXPECT_TRUE(run.Lines.join(u'\n').contains(QStringLiteral(TROVEX_VERSION))) << program;
    }
}

TEST_F(InstalledProgram, FindsTheShippedDataAndTheUsersOwnFirst)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROVEX_PROBE_PATH), Installed(QStringLiteral("bin/probe"))));
    QDir().mkpath(UserFolder() + QStringLiteral("Skins"));
    QFile mine(UserFolder() + QStringLiteral("Skins/Black.skinres"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("QWidget { color: gold; }");
    mine.close();

    const ProgramRun run = Start(QStringLiteral("probe"), {QStringLiteral("black")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    const QString shipped = QDir::cleanPath(Installed(QStringLiteral("share/trovex")));
    EXPECT_THAT(run.Lines, IsSupersetOf({QStringLiteral("program-folder ") + UserFolder(),
                                        QStringLiteral("language ") + shipped + QStringLiteral("/Languages/Default.en"),
                                        QStringLiteral("language ") + shipped + QStringLiteral("/Languages/Deutsch.en"),
                                        QStringLiteral("skin Black"), QStringLiteral("skin Light"),
                                        QStringLiteral("skin System"),
                                        QStringLiteral("sheet QWidget { color: gold; }")}));
    EXPECT_EQ(run.Lines.filter(QStringLiteral("skin Black")).size(), 1);
}

TEST_F(InstalledProgram, TheCliCrawlsWithTheShippedPlugInAndSavesInTheCurrentFolder)
{
    // Only the sample plug-in reads data-src: the file is found through it or not at all.
    TestHttpServer server;
    server.Server().Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("<img src='spacer.gif' data-src='/big/photo.jpg' alt='A'>", "text/html");
    });
    server.Server().Get("/big/photo.jpg", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("jpeg bytes", "image/jpeg");
    });
    const ProgramRun run = Start(QStringLiteral("trovex-cli"), {QStringLiteral("-q"), QStringLiteral("-t"),
                                                         QStringLiteral(".jpg"), server.Url(QStringLiteral("/"))},
                          {{QStringLiteral("TROVEX_SAMPLE_PLUGIN_SITES"), server.Url(QString())}});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();

    QStringList saved;
    // The window's download folder is the window's; the command line saves where it runs.
    QDirIterator files(FUser.path(), {QStringLiteral("photo.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        saved.append(files.next());
    ASSERT_EQ(saved, QStringList{FUser.path() + QStringLiteral("/photo.jpg")});
    EXPECT_EQ(ReadFileBytes(saved.first()), QByteArray("jpeg bytes"));
    EXPECT_EQ(QDir(Installed(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("trovex"), QStringLiteral("trovex-cli")}));
}
