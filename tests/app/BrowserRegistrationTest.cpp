/*
 * Runs the program with --register-browser and then --unregister-browser under a temporary HOME
 * and XDG_CONFIG_HOME, and checks the native messaging manifests it leaves there. Chromium and
 * Google Chrome each get a manifest naming the extension's origin, and Firefox gets one naming its
 * extension id. Unregistering must remove all three, and the program folder stays empty
 * throughout.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/BrowserExtension.h"
#include "support/TempHome.h"

namespace {

// Returns the exit code, or -1 if the program takes over 30 seconds or crashes. The test's own
// environment is copied, with only HOME and the config folder redirected, so the manifests land
// inside the temporary folder.
int RunProgram(const QString &AOption, const QString &AHome, const QString &AConfig)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), AHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), AConfig);
    // No display: registering needs none.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TROVEX_APP_PATH), {AOption});
    if (!program.waitForFinished(30000))
        return -1;
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// Full paths of every file below AFolder, found recursively. Folders are left out, so folders
// emptied by unregistering do not count.
QStringList FilesUnder(const QString &AFolder)
{
    QStringList files;
    for (const QFileInfo &entry : QDir(AFolder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            files += FilesUnder(entry.filePath());
        else
            files.append(entry.filePath());
    }
    return files;
}

}

TEST(BrowserRegistrationTest, RegisteringWritesOneManifestPerBrowserNamingOnlyTrovexsExtension)
{
    TempHome trovexHome;
    const QTemporaryDir folder;
    const QString home = folder.path() + QStringLiteral("/home");
    const QString config = folder.path() + QStringLiteral("/config");
    ASSERT_EQ(RunProgram(QStringLiteral("--register-browser"), home, config), 0);
    const QString name = BrowserHostName + QStringLiteral(".json");
    const QStringList chromium{config + QStringLiteral("/chromium/NativeMessagingHosts/") + name,
                               config + QStringLiteral("/google-chrome/NativeMessagingHosts/") + name};
    const QString firefox = home + QStringLiteral("/.mozilla/native-messaging-hosts/") + name;
    QStringList expected = chromium + QStringList{firefox};
    QStringList written = FilesUnder(folder.path());
    // Both lists are sorted because directory order is not fixed.
    expected.sort();
    written.sort();
    EXPECT_EQ(written, expected);
    for (const QString &path : expected) {
        SCOPED_TRACE(path.toStdString());
        const QJsonObject manifest = QJsonDocument::fromJson(ReadFileBytes(path)).object();
        EXPECT_EQ(manifest.value(u"name").toString(), BrowserHostName);
        EXPECT_EQ(manifest.value(u"type").toString(), u"stdio");
        // Compared through canonicalFilePath, so a symbolic link or another spelling of the path
        // to the same binary still matches.
        EXPECT_EQ(QFileInfo(manifest.value(u"path").toString()).canonicalFilePath(),
                  QFileInfo(QStringLiteral(TROVEX_APP_PATH)).canonicalFilePath());
        if (path == firefox) {
            EXPECT_EQ(manifest.value(u"allowed_extensions").toArray(), QJsonArray{BrowserGeckoId});
            EXPECT_FALSE(manifest.contains(u"allowed_origins"));
        } else {
            EXPECT_EQ(manifest.value(u"allowed_origins").toArray(), QJsonArray{BrowserExtensionOrigin});
            EXPECT_FALSE(manifest.contains(u"allowed_extensions"));
        }
    }
    ASSERT_EQ(RunProgram(QStringLiteral("--unregister-browser"), home, config), 0);
    EXPECT_EQ(FilesUnder(folder.path()), QStringList());
    // Nothing of the program's own was written for either.
    EXPECT_EQ(FilesUnder(trovexHome.Path()), QStringList());
}
