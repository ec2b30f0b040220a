#pragma once

#include <QList>
#include <QString>

// The download list file (".edl") of a task: one line per row of the download list, fields
// joined by "<>". Widget-free; the window's list and the download queue are filled from it.

// One row of the download list: what a line of the file holds.
struct TyaDownloadListRow {
    int Status = 0;          // TyaPersistentState ordinal
    QString Url;
    qint64 FileSize = 0;
    QString Referer;
    QString Title;           // link title; stored in the referer cell after "[RefererTitle]="
    QString ErrorText;       // why the row failed
    QString FoundBy;         // why the analysis took the link
    QString SavedAs;         // the file it was saved as (its path)
};

namespace DownloadListFile {

QString Delimiter();                                   // "<>"
QString RefererCell(const QString &AReferer, const QString &ATitle);   // referer + "[RefererTitle]=" + title when title not empty
void SplitRefererCell(const QString &ACell, QString &AReferer, QString &ATitle); // at the first marker
// status<>url<>size<>referer cell, then, when any of them is not empty, error<>found by<>saved
// as. "<", ">" and line breaks in the URL and the referer are percent-encoded, and line breaks
// and "<>" are taken out of the title, so that no text can split the line or its fields when it
// is read back; the last three fields escape "%" too, and read back exactly as they were.
// A program that knows only the first four fields reads such a line as before.
QString RowToLine(const TyaDownloadListRow &ARow);
// False for a line that is blank after trimming (no row). Fields beyond the seventh are
// ignored, missing ones are empty (0), as in lists written before the last three existed; an
// integer field that is not a decimal integer, a negative size and a status other than
// finished, failed or paused read as 0, since no download runs while a list is loaded.
bool LineToRow(const QString &ALine, TyaDownloadListRow &ARow);
// A missing file gives no rows and no error. Reads a UTF-8/UTF-16 BOM; lines end CR LF or LF.
// Rows whose URL is blank are left out: the download queue takes no entry for them, and row i
// of the list must stay entry i of the queue. Throws FileError when the file exists but cannot
// be read, so that a later Save does not replace a list that was never seen.
QList<TyaDownloadListRow> Load(const QString &AFileName);
// Writes UTF-8 without BOM, CR LF after every line, atomically (throws FileError, see src/platform/AtomicFile.h and FileError.h).
void Save(const QString &AFileName, const QList<TyaDownloadListRow> &ARows);

}
