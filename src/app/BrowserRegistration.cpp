/*
 * Builds native messaging host manifests and writes or deletes them at the per-user paths.
 * UserBrowserHostManifests gives the three paths, and each path decides through IsFirefoxManifest
 * which of the two forms BrowserHostManifest writes there. Registering and unregistering both walk
 * every path and gather one message per failure instead of stopping at the first.
 */
#include "app/BrowserRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/BrowserExtension.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/ProgramFolder.h"

namespace {

QString ManifestName()
{
    return BrowserHostName + QStringLiteral(".json");
}

// $XDG_CONFIG_HOME by the rules the program's own configuration folder follows.
QString ConfigHome()
{
    // cleanPath drops a trailing slash so that path() yields the parent folder: a folder ending
    // ".../.config/trovex/" gives ".../.config".
    return QFileInfo(QDir::cleanPath(XdgProgramFolder(ProgramFileKind::Config))).path();
}

// A path counts as Firefox's when it holds "/.mozilla/", the folder that the Firefox entry of the
// list names.
bool IsFirefoxManifest(const QString &APath)
{
    return APath.contains(QStringLiteral("/.mozilla/"));
}

}

QStringList UserBrowserHostManifests()
{
    const QString config = ConfigHome();
    return {
        config + QStringLiteral("/chromium/NativeMessagingHosts/") + ManifestName(),
        config + QStringLiteral("/google-chrome/NativeMessagingHosts/") + ManifestName(),
        QDir::homePath() + QStringLiteral("/.mozilla/native-messaging-hosts/") + ManifestName(),
    };
}

QByteArray BrowserHostManifest(const QString &AProgram, bool AFirefox)
{
    QJsonObject manifest{
        {QStringLiteral("name"), BrowserHostName},
        {QStringLiteral("description"), QStringLiteral("Trovex: downloads the files of a page from the browser")},
        {QStringLiteral("path"), AProgram},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    if (AFirefox)
        manifest.insert(QStringLiteral("allowed_extensions"), QJsonArray{BrowserGeckoId});
    else
        manifest.insert(QStringLiteral("allowed_origins"), QJsonArray{BrowserExtensionOrigin});
    return QJsonDocument(manifest).toJson();
}

QStringList RegisterBrowserHost(const QString &AProgram)
{
    QStringList failures;
    for (const QString &path : UserBrowserHostManifests()) {
        try {
            // mkpath also succeeds when the folder exists. Its failure is thrown as a FileError,
            // so the one catch below records it alongside any FileError from the write.
            if (!QDir().mkpath(QFileInfo(path).path()))
                throw FileError(QStringLiteral("cannot make the folder of %1").arg(path));
            WriteFileAtomic(path, BrowserHostManifest(AProgram, IsFirefoxManifest(path)));
        } catch (const FileError &AFailure) {
            failures.append(AFailure.Message());
        }
    }
    return failures;
}

QStringList UnregisterBrowserHost()
{
    QStringList failures;
    for (const QString &path : UserBrowserHostManifests()) {
        QFile file(path);
        // A manifest that is not there counts as removed, so unregistering twice reports nothing.
        if (file.exists() && !file.remove())
            failures.append(QStringLiteral("cannot remove %1: %2").arg(path, file.errorString()));
    }
    return failures;
}
