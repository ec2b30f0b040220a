#include "run/DownloadListFile.h"

#include <QFile>
#include <QStringList>

#include "foundation/StatesAndPools.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/TextCodec.h"

namespace {

QString TitleMarker()
{
    return QStringLiteral("[RefererTitle]=");
}

// The characters that would split a line or its fields, as URL escapes: a URL means the same
// with them, and they read back as they were written.
QString EncodeUrlCell(const QString &AUrl)
{
    QString url = AUrl;
    return url.replace(u'<', QStringLiteral("%3C"))
        .replace(u'>', QStringLiteral("%3E"))
        .replace(u'\r', QStringLiteral("%0D"))
        .replace(u'\n', QStringLiteral("%0A"));
}

// A title is display text: a line break becomes a blank, and "<>" is parted by one.
QString CleanTitle(const QString &ATitle)
{
    QString title = ATitle;
    return title.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\r', u' ')
        .replace(u'\n', u' ')
        .replace(QStringLiteral("<>"), QStringLiteral("< >"));
}

qint64 IntegerField(const QStringList &AFields, qsizetype AIndex)
{
    bool ok = false;
    const qint64 value = AIndex < AFields.size() ? AFields[AIndex].toLongLong(&ok) : 0;
    return ok ? value : 0;
}

// A row that was pending or being downloaded when the list was saved waits again; a value
// that names no state is treated the same.
int LoadedStatus(qint64 AValue)
{
    return AValue == ypsFinished || AValue == ypsFailed || AValue == ypsPaused ? int(AValue) : int(ypsNone);
}

}

namespace DownloadListFile {

QString Delimiter()
{
    return QStringLiteral("<>");
}

QString RefererCell(const QString &AReferer, const QString &ATitle)
{
    return ATitle.isEmpty() ? AReferer : AReferer + TitleMarker() + ATitle;
}

void SplitRefererCell(const QString &ACell, QString &AReferer, QString &ATitle)
{
    const qsizetype marker = ACell.indexOf(TitleMarker());
    AReferer = marker >= 0 ? ACell.left(marker) : ACell;
    ATitle = marker >= 0 ? ACell.mid(marker + TitleMarker().size()) : QString();
}

QString RowToLine(const TyaDownloadListRow &ARow)
{
    return QStringList{QString::number(ARow.Status), EncodeUrlCell(ARow.Url), QString::number(ARow.FileSize),
                       RefererCell(EncodeUrlCell(ARow.Referer), CleanTitle(ARow.Title))}
        .join(Delimiter());
}

bool LineToRow(const QString &ALine, TyaDownloadListRow &ARow)
{
    if (ALine.trimmed().isEmpty())
        return false;
    const QStringList fields = ALine.split(Delimiter());
    ARow = TyaDownloadListRow();
    ARow.Status = LoadedStatus(IntegerField(fields, 0));
    ARow.Url = fields.value(1);
    ARow.FileSize = qMax<qint64>(IntegerField(fields, 2), 0);
    SplitRefererCell(fields.value(3), ARow.Referer, ARow.Title);
    return true;
}

QList<TyaDownloadListRow> Load(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(AFileName, file.errorString()));
    QList<TyaDownloadListRow> rows;
    TyaDownloadListRow row;
    for (const QString &line : TextCodec::DecodeTextLines(file.readAll())) {
        if (LineToRow(line, row) && !row.Url.trimmed().isEmpty())
            rows.append(row);
    }
    return rows;
}

void Save(const QString &AFileName, const QList<TyaDownloadListRow> &ARows)
{
    QStringList lines;
    for (const TyaDownloadListRow &row : ARows)
        lines.append(RowToLine(row));
    WriteFileAtomic(AFileName, TextCodec::EncodeTextLines(lines));
}

}
