/*
 * Tries the app and updater info; on an XML error it moves their file aside and returns the user's
 * message.
 */
#include "app/AppFileCheck.h"

#include <QFile>

#include "app/PackText.h"
#include "data/yApp.h"
#include "data/yXML.h"

QString SetAsideUnreadableAppFile()
{
    try {
        GetAppInfo();
        GetUpdaterInfo();
        return {};
    } catch (const TyaInvalidXMLException &) {
        const QString file = TyaAppInfo::AppFileName();
        const QString kept = file + QStringLiteral(".bad");
        // An older .bad copy is removed first, since QFile::rename fails when the target already
        // exists.
        QFile::remove(kept);
        if (!QFile::rename(file, kept))
            return PackText("rsAppFileUnreadable", "%1 cannot be read: Invalid file format").arg(file);
        return PackText("rsAppFileSetAside", "%1 could not be read and was renamed to %2; built-in values are used.")
            .arg(file, kept);
    }
}
