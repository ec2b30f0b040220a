/*
 * Turns a saved file into one line of a save record and back. SavedFileLine and SaveFolderLine
 * build their JSON by hand through AppendField, which escapes each string. ReadSavedFileLine
 * parses a line with QJsonDocument and keeps only one that names an address, a name and a size.
 */
#include "download/SavedFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// AText as a JSON string. Written by hand: a record gains a line per saved file, and a
// QJsonObject for each cost more than the rest of the line's work.
void AppendJsonString(QByteArray &AOut, const QString &AText)
{
    static const char kHex[] = "0123456789abcdef";
    AOut += '"';
    for (const char c : AText.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            AOut += '\\';
            AOut += c;
        } else if (c == '\n') {
            AOut += "\\n";
        } else if (c == '\r') {
            AOut += "\\r";
        } else if (c == '\t') {
            AOut += "\\t";
        } else if (byte < 0x20) {
            AOut += "\\u00";
            AOut += kHex[byte >> 4];
            AOut += kHex[byte & 0xf];
        } else {
            AOut += c;
        }
    }
    AOut += '"';
}

void AppendField(QByteArray &AOut, const char *AKey, const QString &AText)
{
    AOut += AKey;
    AppendJsonString(AOut, AText);
}

}

QByteArray SavedFileLine(const SavedFile &AFile)
{
    QByteArray line;
    // A rough guess, so that a line seldom has to grow while it is built.
    line.reserve(160 + 2 * (AFile.Url.size() + AFile.Name.size()));
    AppendField(line, "{\"url\":", AFile.Url);
    AppendField(line, ",\"name\":", AFile.Name);
    line += ",\"size\":" + QByteArray::number(AFile.Size);
    AppendField(line, ",\"etag\":", AFile.ETag);
    AppendField(line, ",\"modified\":", AFile.LastModified);
    // A hash or time left out reads back as empty or 0, so each record line holds only what is
    // known.
    if (!AFile.Hash.isEmpty())
        AppendField(line, ",\"sha256\":", QString::fromLatin1(AFile.Hash));
    if (AFile.WrittenAt != 0)
        line += ",\"written\":" + QByteArray::number(AFile.WrittenAt);
    line += "}\n";
    return line;
}

QByteArray SaveFolderLine(const QString &AFolder)
{
    QByteArray line;
    AppendField(line, "{\"folder\":", AFolder);
    line += "}\n";
    return line;
}

std::optional<SavedFile> ReadSavedFileLine(const QByteArray &ALine)
{
    const QJsonObject object = QJsonDocument::fromJson(ALine).object();
    // A missing size reads as -1, so the check below rejects the line.
    SavedFile file{object.value(u"url").toString(), object.value(u"name").toString(),
                   qint64(object.value(u"size").toDouble(-1)), object.value(u"etag").toString(),
                   object.value(u"modified").toString(), object.value(u"sha256").toString().toLatin1(),
                   qint64(object.value(u"written").toDouble())};
    // The folder line and a torn line both fail here.
    if (file.Url.isEmpty() || file.Name.isEmpty() || file.Size < 0)
        return std::nullopt;
    return file;
}
