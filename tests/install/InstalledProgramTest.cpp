/*
 * Tests the package as installed into the fixture's temporary root. Each file must be at its
 * packaged path, with no shared library under share. The desktop and metainfo files must pass
 * their validators when those are present. Both programs must report the build's version. A probe
 * copied beside the binaries must find the shipped language packs and skins and prefer a user's
 * own skin. The CLI must crawl without the sample plug-in and save into its working directory. The
 * browser extension and native-messaging manifests must match what a user's registration writes.
 */
#include <gmock/gmock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "InstalledProgram.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"

using ::testing::IsSupersetOf;

TEST_F(InstalledProgram, InstallsEveryFileWhereThePackagePutsIt)
{
    for (const char *path : {"bin/trovex", "bin/trovex-cli", "share/applications/example.trovex.Trovex.desktop",
                             "share/metainfo/example.trovex.Trovex.metainfo.xml",
                             "share/icons/hicolor/scalable/apps/trovex.svg", "share/trovex/Languages/Default.en",
                             "share/trovex/Languages/Deutsch.en", "share/trovex/Skins/Black.skinres",
                             "share/trovex/Skins/Light.skinres", "share/trovex/Skins/System.skinres",
                             "share/man/man1/trovex.1.gz", "share/man/man1/trovex-cli.1.gz",
                             "share/bash-completion/completions/trovex-cli", "share/zsh/vendor-completions/_trovex-cli",
                             "share/doc/trovex/copyright", "share/doc/trovex/changelog.gz",
                             "share/doc/trovex/examples/sample_plugin.cpp"})
        EXPECT_TRUE(QFileInfo(Installed(QString::fromUtf8(path))).isFile()) << path;
    // Compiled code has no place in share: a plug-in there would join every crawl of every user.
    QDirIterator libraries(Installed(QStringLiteral("share")), {QStringLiteral("*.so")}, QDir::Files,
                           QDirIterator::Subdirectories);
    // Google Test builds the streamed message only on failure, so next() runs only when a library
    // exists and then names the first one.
    EXPECT_FALSE(libraries.hasNext()) << libraries.next().toStdString();

    // Each entry pairs a validator's name with its arguments, which are relative to the installed
    // /usr.
    const QList<std::pair<const char *, QStringList>> validators{
        {"desktop-file-validate", {QStringLiteral("share/applications/example.trovex.Trovex.desktop")}},
        {"appstreamcli", {QStringLiteral("validate"), QStringLiteral("--no-net"),
                          QStringLiteral("share/metainfo/example.trovex.Trovex.metainfo.xml")}}};
    for (const auto &[program, arguments] : validators) {
        const QString validator = QStandardPaths::findExecutable(QString::fromUtf8(program));
        // A validator missing from the machine is skipped, not counted as a failure.
        if (validator.isEmpty())
            continue;
        QProcess process;
        // Runs in the installed /usr so the relative file paths in the arguments resolve.
        process.setWorkingDirectory(Installed(QString()));
        process.start(validator, arguments);
        ASSERT_TRUE(process.waitForFinished());
        EXPECT_EQ(process.exitCode(), 0) << program << process.readAll().constData();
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
    // Copied into the installed bin, the probe looks up its folders as an installed program would.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROVEX_PROBE_PATH), Installed(QStringLiteral("bin/probe"))));
    QDir().mkpath(UserFolder() + QStringLiteral("Skins"));
    // A user's own skin under the same name as a shipped one, whose sheet text can be recognised.
    QFile mine(UserFolder() + QStringLiteral("Skins/Black.skinres"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("QWidget { color: gold; }");
    mine.close();

    const ProgramRun run = Start(QStringLiteral("probe"), {QStringLiteral("black")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    const QString shipped = QDir::cleanPath(Installed(QStringLiteral("share/trovex")));
    // The check is a superset, so other lines may also appear. The sheet must be the user's text,
    // so the user's Black replaces the shipped one.
    EXPECT_THAT(run.Lines, IsSupersetOf({QStringLiteral("program-folder ") + UserFolder(),
                                        QStringLiteral("config-folder ") + FUser.path()
                                            + QStringLiteral("/.config/trovex/"),
                                        QStringLiteral("language ") + shipped + QStringLiteral("/Languages/Default.en"),
                                        QStringLiteral("language ") + shipped + QStringLiteral("/Languages/Deutsch.en"),
                                        QStringLiteral("skin Black"), QStringLiteral("skin Light"),
                                        QStringLiteral("skin System"),
                                        QStringLiteral("sheet QWidget { color: gold; }")}));
    // Black exists both in the shipped and in the user's folder, yet it must be listed once.
    EXPECT_EQ(run.Lines.filter(QStringLiteral("skin Black")).size(), 1);
}

TEST_F(InstalledProgram, TheCliCrawlsWithoutTheSamplePlugInAndSavesInTheCurrentFolder)
{
    // The sample plug-in, were it loaded, would parse this site's pages: it returns only the
    // data-src image, and the link only the built-in extractor sees would be missed.
    TestHttpServer server;
    server.Server().Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("<img src='spacer.gif' data-src='/big/photo.jpg' alt='A'><a href='/other.jpg'>B</a>",
                              "text/html");
    });
    // Bytes of their own: equal files would be saved once.
    for (const char *path : {"/big/photo.jpg", "/other.jpg"})
        server.Server().Get(path, [path](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content(std::string("jpeg bytes of ") + path, "image/jpeg");
        });
    // -q and -t .jpg are passed, and the environment names this server for the sample plug-in.
    // other.jpg can be saved only if the built-in extractor read the page.
    const ProgramRun run = Start(QStringLiteral("trovex-cli"), {QStringLiteral("-q"), QStringLiteral("-t"),
                                                         QStringLiteral(".jpg"), server.Url(QStringLiteral("/"))},
                          {{QStringLiteral("TROVEX_SAMPLE_PLUGIN_SITES"), server.Url(QString())}});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();

    QStringList saved;
    // The window's download folder is the window's; the command line saves where it runs.
    QDirIterator files(FUser.path(), {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        saved.append(files.next());
    saved.sort();
    // Both files lie directly in the home, which is the working directory, and each is named by
    // its last path part. Sorted, /big/photo.jpg gives photo.jpg after other.jpg.
    ASSERT_EQ(saved, (QStringList{FUser.path() + QStringLiteral("/other.jpg"), FUser.path() + QStringLiteral("/photo.jpg")}));
    // Checks that other.jpg holds the bytes of its own address, so that file was fetched from its
    // own link.
    EXPECT_EQ(ReadFileBytes(saved.first()), QByteArray("jpeg bytes of /other.jpg"));
    // Requires that the installed bin hold exactly the two programs and nothing else.
    EXPECT_EQ(QDir(Installed(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("trovex"), QStringLiteral("trovex-cli")}));
}

TEST_F(InstalledProgram, ShipsTheBrowserExtensionAndRegistersItsHostAsForOneUser)
{
    for (const char *path : {"share/trovex/browser/manifest.json", "share/trovex/browser/background.js",
                             "share/trovex/browser/collect.js", "share/trovex/browser/_locales/en/messages.json",
                             "share/trovex/browser/_locales/de/messages.json",
                             "share/trovex/browser/icons/trovex-128.png"})
        EXPECT_TRUE(QFileInfo(Installed(QString::fromUtf8(path))).isFile()) << path;
    // Debian's Chromium loads every folder there.
    EXPECT_EQ(QFileInfo(Installed(QStringLiteral("share/chromium/extensions/trovex"))).canonicalFilePath(),
              QFileInfo(Installed(QStringLiteral("share/trovex/browser"))).canonicalFilePath());

    // A Debian package may not write under /etc/opt (Chrome's system folder).
    EXPECT_FALSE(QFileInfo::exists(Installed(QStringLiteral("../etc/opt"))));
    // The system-wide manifests say what a user's registration says, for the installed program.
    const QString config = FUser.path() + QStringLiteral("/config");
    // Points XDG_CONFIG_HOME into the temporary user, so the per-user Chromium manifest is written
    // below it.
    const ProgramRun run = Start(QStringLiteral("trovex"), {QStringLiteral("--register-browser")},
                                 {{QStringLiteral("XDG_CONFIG_HOME"), config}});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.constData();
    const QString name = QStringLiteral("example.trovex.browser.json");
    // Each pair holds a system-wide manifest and the per-user manifest with the same name.
    // "../etc" from /usr resolves to the root's etc.
    const QList<std::pair<QString, QString>> pairs{
        {Installed(QStringLiteral("../etc/chromium/native-messaging-hosts/")) + name,
         config + QStringLiteral("/chromium/NativeMessagingHosts/") + name},
        {Installed(QStringLiteral("lib/mozilla/native-messaging-hosts/")) + name,
         FUser.path() + QStringLiteral("/.mozilla/native-messaging-hosts/") + name},
    };
    for (const auto &[system, user] : pairs) {
        SCOPED_TRACE(system.toStdString());
        const QJsonObject installed = QJsonDocument::fromJson(ReadFileBytes(system)).object();
        QJsonObject registered = QJsonDocument::fromJson(ReadFileBytes(user)).object();
        // The registration names the binary at the temporary root, so the path is replaced with
        // /usr/bin/trovex before the two objects are compared.
        EXPECT_EQ(registered.value(u"path").toString(), Installed(QStringLiteral("bin/trovex")));
        registered.insert(QStringLiteral("path"), QStringLiteral("/usr/bin/trovex"));
        // A missing or unreadable system file parses to an empty object, so this guard stops an
        // empty result from passing the comparison.
        EXPECT_FALSE(installed.isEmpty());
        EXPECT_EQ(installed, registered);
    }
}
