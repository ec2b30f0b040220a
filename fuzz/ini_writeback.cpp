#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FuzzInput.h"
#include "platform/IniFile.h"

namespace {

// Every value the file holds, by section and key as written in it.
QHash<QString, QString> Values(const IniFile &AFile, const QStringList &ASections)
{
    QHash<QString, QString> values;
    for (const QString &section : ASections) {
        for (const QString &key : AFile.ReadSection(section))
            values.insert(section.toLower() + u'\n' + key.toLower(), AFile.ReadString(section, key, QString()));
    }
    return values;
}

// A name the file layout can hold: one line, no brackets or '=', not a comment.
bool PlainName(const QString &AName)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\x00-\\x1f\\[\\]=;\\x{2028}\\x{2029}\\x{85}]"));
    return !AName.trimmed().isEmpty() && AName == AName.trimmed() && !AName.contains(forbidden);
}

}

// The INI reader on any file, and a write-back: after one value is written and the file saved,
// a fresh read finds that value and every other one as before. Input: section, key and value
// to write (a line each), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    static QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("Fuzz.ini"));
    const QList<QByteArrayView> parts = FuzzParts(FuzzBytes(AData, ASize), 4);
    {
        QFile file(fileName);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(parts[3].data(), parts[3].size());
    }
    QString section = QString::fromUtf8(parts[0]);
    QString key = QString::fromUtf8(parts[1]);
    const QString value = QString::fromUtf8(parts[2]);
    if (!PlainName(section))
        section = QStringLiteral("Fuzz");
    if (!PlainName(key))
        key = QStringLiteral("Key");

    QStringList sections{section};
    static const QRegularExpression header(QStringLiteral("\\[([^\\r\\n]*)\\]"));
    for (auto match = header.globalMatch(QString::fromUtf8(parts[3])); match.hasNext();)
        sections.append(match.next().captured(1).trimmed());

    IniFile ini(fileName);
    ini.ReadInteger(section, key, 0);
    ini.ReadBool(section, key, false);
    QHash<QString, QString> expected = Values(ini, sections);
    ini.WriteString(section, key, value);
    FuzzCheck(ini.UpdateFile(), "the file is written");
    QString written = value;
    written.replace(u'\r', u' ').replace(u'\n', u' ');
    expected.insert(section.toLower() + u'\n' + key.toLower(), written.trimmed());

    const IniFile reread(fileName);
    FuzzCheck(reread.ReadString(section, key, QString()) == written.trimmed(), "the written value reads back");
    FuzzCheck(Values(reread, sections) == expected, "every other value reads back as before");
    return 0;
}
