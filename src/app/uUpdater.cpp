/*
 * Finds and starts the external updater program, and tells the user about a new version it
 * reported. LaunchUpdater hands the window id to the mapper handler before starting the updater
 * detached, with the updater's own folder as its working folder. ShowUpdateNotice reads the
 * updater's app info again and offers to open its update address.
 */
#include "app/uUpdater.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include "data/yApp.h"
#include "data/yMapper.h"
#include "data/yXML.h"
#include "foundation/yLanguage.h"
#include "platform/ProgramFolder.h"
#include "ui/yCommonMaster.h"

namespace {

QString UpdaterPath()
{
    // The program's data folder is tried first, then the executable's folder. The first executable
    // file named Updater is returned, or an empty string if neither folder has one.
    for (const QString &folder :
         {ProgramFolder(ProgramFileKind::Data), QCoreApplication::applicationDirPath() + u'/'}) {
        const QFileInfo updater(folder + QStringLiteral("Updater"));
        if (updater.isFile() && updater.isExecutable())
            return updater.absoluteFilePath();
    }
    return QString();
}

}

void LaunchUpdater(std::uint32_t AWindowId)
{
    const QString updater = UpdaterPath();
    if (updater.isEmpty())
        return;
    GetMapperHandler()->SetMainInstance(AWindowId);
    QProcess::startDetached(updater, {}, QFileInfo(updater).absolutePath());
}

void ShowUpdateNotice(QWidget *AParent)
{
    TyaAppInfo *updater = GetUpdaterInfo();
    try {
        // Invalid XML ends the notice silently, and no question is asked.
        updater->Read();
    } catch (const TyaInvalidXMLException &) {
        return;
    }
    QString text = GetLanguageString(QStringLiteral("rsNotifyUpdateMsg"),
                                     QStringLiteral("A new version is available: [%s]. Would you like to see it?"));
    // The version replaces every %s in the translated text, in either letter case; a translation
    // without %s is shown unchanged.
    if (text.contains(QStringLiteral("%s"), Qt::CaseInsensitive))
        text.replace(QStringLiteral("%s"), updater->DisplayVer(), Qt::CaseInsensitive);
    const QString title = GetLanguageString(QStringLiteral("rsHint"), QStringLiteral("Hint"));
    if (QMessageBox::question(AParent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok)
        OpenWebAddress(updater->UpdateUrl());
}
