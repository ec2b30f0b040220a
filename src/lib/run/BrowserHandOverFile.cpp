/*
 * Passes a browser message between program instances through a file in the state folder's
 * "Browser/" subfolder: the writer stores it under a generated name, and the taker or dropper
 * accept only a name of that shape.
 */
#include "run/BrowserHandOverFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "platform/ProgramFolder.h"

namespace {

QString HandOverFolder()
{
    return ProgramFolder(ProgramFileKind::State) + QStringLiteral("Browser/");
}

// The file of a name WriteBrowserHandOver gives; empty for any other text.
QString HandOverPath(const QString &AName)
{
    // The pattern allows no separator, so a name can only point into the hand-over folder.
    static const QRegularExpression name(QStringLiteral("^hand-over-[A-Za-z0-9]{6,32}\\.json$"));
    return name.match(AName).hasMatch() ? HandOverFolder() + AName : QString();
}

}

QString WriteBrowserHandOver(const TyaBrowserMessage &AMessage)
{
    // Written compactly, a checked message hardly ever grows; one that does is not handed over.
    const QByteArray json = BrowserMessageJson(AMessage);
    if (json.size() > MaxBrowserMessageBytes || !QDir().mkpath(HandOverFolder()))
        return {};
    QTemporaryFile file(HandOverFolder() + QStringLiteral("hand-over-XXXXXXXXXX.json"));
    // Kept after this object is destroyed, so the reader can still find the file.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    if (file.write(json) != json.size() || !file.flush()) {
        file.remove();
        return {};
    }
    return QFileInfo(file.fileName()).fileName();
}

bool TakeBrowserHandOver(const QString &AName, TyaBrowserMessage &AMessage)
{
    const QString path = HandOverPath(AName);
    if (path.isEmpty())
        return false;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // Reading one byte over the limit lets ParseBrowserMessage refuse an oversized file rather
    // than parse a cut-off one.
    const QByteArray json = opened ? file.read(MaxBrowserMessageBytes + 1) : QByteArray();
    file.remove();
    QString reason;
    return opened && ParseBrowserMessage(json, AMessage, reason);
}

void DropBrowserHandOver(const QString &AName)
{
    const QString path = HandOverPath(AName);
    if (!path.isEmpty())
        QFile::remove(path);
}
