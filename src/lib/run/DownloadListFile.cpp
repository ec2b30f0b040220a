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

// A free text as a field: every character that could split a line or its fields, and the
// escape character itself, as a percent escape; DecodeTextCell gives the text back exactly.
QString EncodeTextCell(const QString &AText)
{
    QString cell;
    cell.reserve(AText.size());
    for (const QChar c : AText) {
        if (c == u'%' || c == u'<' || c == u'>' || c == u'\r' || c == u'\n')
            cell += u'%' + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            cell += c;
    }
    return cell;
}

QString DecodeTextCell(const QString &ACell)
{
    const auto isHex = [](QChar AChar) {
        const char16_t c = AChar.toLower().unicode();
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    };
    QString text;
    text.reserve(ACell.size());
    for (qsizetype i = 0; i < ACell.size(); ++i) {
        if (ACell[i] == u'%' && i + 2 < ACell.size() && isHex(ACell[i + 1]) && isHex(ACell[i + 2])) {
            text += QChar(ACell.mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
        } else {
            text += ACell[i];
        }
    }
    return text;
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
    QStringList fields{QString::number(ARow.Status), EncodeUrlCell(ARow.Url), QString::number(ARow.FileSize),
                       RefererCell(EncodeUrlCell(ARow.Referer), CleanTitle(ARow.Title))};
    if (!ARow.ErrorText.isEmpty() || !ARow.FoundBy.isEmpty() || !ARow.SavedAs.isEmpty())
        fields << EncodeTextCell(ARow.ErrorText) << EncodeTextCell(ARow.FoundBy) << EncodeTextCell(ARow.SavedAs);
    return fields.join(Delimiter());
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
    ARow.ErrorText = DecodeTextCell(fields.value(4));
    ARow.FoundBy = DecodeTextCell(fields.value(5));
    ARow.SavedAs = DecodeTextCell(fields.value(6));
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
