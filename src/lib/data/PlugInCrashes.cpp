/*
 * Keeps the record of plug-ins that crashed. RecordPlugInCrashes makes the record's folder and
 * hands its path to the crash mark. PlugInCrashLine builds the tab-separated line for a plug-in
 * file as it is now. CrashedPlugIns keeps only the stored lines that still equal a fresh line for
 * their file, and rewrites the record when any were dropped. EnableCrashedPlugIn removes lines by
 * full or bare file name. Reading goes through ReadLines and writing through WriteLines, which
 * deletes the record once it holds no lines.
 */
#include "data/PlugInCrashes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/ProgramFiles.h"
#include "foundation/yLanguage.h"
#include "platform/AtomicFile.h"
#include "platform/CrashMark.h"
#include "platform/FileError.h"
#include "platform/TextCodec.h"

namespace {

QString RecordFileName()
{
    return ProgramFilePath(QStringLiteral("CrashedPlugins.txt"));
}

QStringList ReadLines()
{
    QFile file(RecordFileName());
    // A record that is missing or cannot be opened reads as no lines.
    return file.open(QIODevice::ReadOnly) ? TextCodec::DecodeTextLines(file.readAll()) : QStringList();
}

// Best effort: a record that cannot be written keeps lines that hold nothing off any more.
void WriteLines(const QStringList &ALines)
{
    // An empty list removes the file rather than leaving an empty one behind.
    if (ALines.isEmpty()) {
        QFile::remove(RecordFileName());
        return;
    }
    try {
        WriteFileAtomic(RecordFileName(), TextCodec::EncodeTextLines(ALines));
    } catch (const FileError &) {
    }
}

QString FileOfLine(const QString &ALine)
{
    return ALine.section(u'\t', 0, 0);
}

}

void RecordPlugInCrashes()
{
    QDir().mkpath(QFileInfo(RecordFileName()).path());
    SetCrashMarkFile(RecordFileName());
}

QByteArray PlugInCrashLine(const QString &AFileName)
{
    const QFileInfo file(AFileName);
    const bool exists = file.exists();
    // A missing file gets -1 for both size and time, so its line never matches one written while
    // the file existed.
    return QFile::encodeName(AFileName) + '\t' + QByteArray::number(exists ? file.size() : -1) + '\t'
           + QByteArray::number(exists ? file.lastModified().toMSecsSinceEpoch() : -1) + '\n';
}

QStringList CrashedPlugIns()
{
    const QStringList lines = ReadLines();
    QStringList kept;
    QStringList files;
    for (const QString &line : lines) {
        const QString file = FileOfLine(line);
        // The stored line is compared with a fresh line for the same file. It drops out when the
        // file's size or modification time changed or the file is gone. A repeated line is kept
        // once.
        if (line + u'\n' == QString::fromUtf8(PlugInCrashLine(file)) && !kept.contains(line)) {
            kept.append(line);
            files.append(file);
        }
    }
    if (kept != lines)
        WriteLines(kept);
    return files;
}

QString CrashedPlugInsNote()
{
    QStringList names = CrashedPlugIns();
    if (names.isEmpty())
        return {};
    for (QString &name : names)
        name = QFileInfo(name).fileName();
    return GetLanguageString(QStringLiteral("rsPlugInCrashed"),
                             QStringLiteral("Plug-in %1 was disabled: it was running when Trovex crashed."))
        .arg(names.join(QStringLiteral(", ")));
}

bool EnableCrashedPlugIn(const QString &AName)
{
    QStringList lines = ReadLines();
    // A bare name matches every plug-in of that name in any folder, so all their lines go at once.
    const qsizetype removed = lines.removeIf([&AName](const QString &ALine) {
        const QString file = FileOfLine(ALine);
        return file == AName || QFileInfo(file).fileName() == AName;
    });
    if (removed > 0)
        WriteLines(lines);
    return removed > 0;
}
