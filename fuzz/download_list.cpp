#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "FuzzInput.h"
#include "platform/TextCodec.h"
#include "run/DownloadListFile.h"

namespace {

// The rows Load reads from a file of these bytes.
QList<TyaDownloadListRow> Loaded(QByteArrayView ABytes)
{
    static QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Fuzz.edl"));
    {
        QFile file(fileName);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(ABytes.data(), ABytes.size());
    }
    return DownloadListFile::Load(fileName);
}

}

// The download list reader on any file, and a write-back: the rows read save and read back as
// the same rows, none split, merged or lost. Input: the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QList<TyaDownloadListRow> rows = Loaded(FuzzBytes(AData, ASize));
    QStringList lines;
    for (const TyaDownloadListRow &row : rows) {
        FuzzCheck(!row.Url.trimmed().isEmpty() && row.FileSize >= 0, "a row has a URL and a size");
        lines.append(DownloadListFile::RowToLine(row));
    }
    // The bytes Save writes; its atomic write waits for the disk, which would slow the campaign
    // a hundredfold.
    const QList<TyaDownloadListRow> reloaded = Loaded(TextCodec::EncodeTextLines(lines));
    FuzzCheck(reloaded.size() == rows.size(), "every row reads back as one row");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        FuzzCheck(DownloadListFile::RowToLine(reloaded[i]) == lines[i], "a row reads back as it was written");
    }
    return 0;
}
