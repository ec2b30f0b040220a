/*
 * Keeps the file as its list of lines and answers each query by scanning them again: SectionLine
 * finds the first header with the name, SectionEnd the next header after it, and KeyLine the first
 * key between the two. Writes replace or insert single lines, so lines they never touch come out
 * unchanged. UpdateFile joins the list with CR LF and hands it to WriteFileAtomic. Lines above the
 * first header belong to no section, so no key lookup ever sees them.
 */
#include "platform/IniFile.h"

#include <QFile>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/TextCodec.h"

namespace {

bool IsSectionHeader(const QString &ALine, QString *AName = nullptr)
{
    // Blanks are allowed around the line and around the name: "  [ Main ] " gives "Main".
    const QString line = ALine.trimmed();
    if (!line.startsWith(u'[') || !line.endsWith(u']'))
        return false;
    if (AName)
        *AName = line.mid(1, line.size() - 2).trimmed();
    return true;
}

// The key of a "key=value" line, or a null text when the line holds none.
QString LineKey(const QString &ALine)
{
    // The split is at the first '=', so a value may itself hold '='; a key starting with ';' marks
    // a commented-out line.
    const qsizetype eq = ALine.indexOf(u'=');
    if (eq < 0)
        return {};
    const QString key = ALine.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(u';'))
        return {};
    return key;
}

}

IniFile::IniFile(const QString &AFileName)
    : FFileName(AFileName)
{
    QFile file(AFileName);
    // A file that cannot be opened, a missing one included, reads as empty; UpdateFile later
    // creates it.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = TextCodec::DecodeTextFile(file.readAll());
    // Splitting on LF and then dropping a trailing CR reads LF and CR LF files alike.
    FLines = text.split(u'\n');
    for (QString &line : FLines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A file ending in a line break splits into a last empty line; dropping it keeps each save
    // from adding a blank line, since UpdateFile ends every line with CR LF.
    if (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();
}

QString IniFile::FileName() const
{
    return FFileName;
}

qsizetype IniFile::SectionLine(const QString &ASection) const
{
    QString name;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        // With duplicate sections, only the first is ever read or written.
        if (IsSectionHeader(FLines[i], &name) && name.compare(ASection, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::SectionEnd(qsizetype ASectionLine) const
{
    qsizetype i = ASectionLine + 1;
    while (i < FLines.size() && !IsSectionHeader(FLines[i]))
        ++i;
    return i;
}

qsizetype IniFile::KeyLine(const QString &ASection, const QString &AKey) const
{
    const qsizetype section = SectionLine(ASection);
    if (section < 0)
        return -1;
    const qsizetype end = SectionEnd(section);
    const QString key = AKey.trimmed();
    for (qsizetype i = section + 1; i < end; ++i) {
        const QString lineKey = LineKey(FLines[i]);
        if (!lineKey.isNull() && lineKey.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::SectionExists(const QString &ASection) const
{
    return SectionLine(ASection) >= 0;
}

bool IniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
    return KeyLine(ASection, AKey) >= 0;
}

QStringList IniFile::ReadSection(const QString &ASection) const
{
    QStringList keys;
    const qsizetype section = SectionLine(ASection);
    if (section < 0)
        return keys;
    const qsizetype end = SectionEnd(section);
    for (qsizetype i = section + 1; i < end; ++i) {
        const QString key = LineKey(FLines[i]);
        if (!key.isNull())
            keys.append(key);
    }
    return keys;
}

QString IniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    const qsizetype line = KeyLine(ASection, AKey);
    if (line < 0)
        return ADefault;
    const QString &text = FLines[line];
    // Everything after the first '=', trimmed: "a = b=c " gives "b=c"; an empty value gives an
    // empty text, not the default.
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

int IniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
    bool ok = false;
    // An empty value fails the conversion and so gives the default, as does "0x10".
    const int value = ReadString(ASection, AKey, QString()).toInt(&ok, 10);
    return ok ? value : ADefault;
}

bool IniFile::ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const
{
    return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    // A line break in a value would end the line and could smuggle in further keys.
    QString value = AValue;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    // The value is stored untrimmed although ReadString trims it: " x " reads back as "x".
    const QString entry = AKey.trimmed() + u'=' + value;
    const qsizetype line = KeyLine(ASection, AKey);
    if (line >= 0) {
        FLines[line] = entry;
        return;
    }
    qsizetype section = SectionLine(ASection);
    if (section < 0) {
        FLines.append(u'[' + ASection + u']');
        FLines.append(entry);
        return;
    }
    // After the section's last key, so blank lines separating sections stay where they are.
    qsizetype insertAt = SectionEnd(section);
    // For "[a]", "x=1", "", "[b]" the section ends at 3 and the new key goes in at 2, before the
    // blank line; it never goes above the section's own header.
    while (insertAt > section + 1 && FLines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    FLines.insert(insertAt, entry);
}

void IniFile::WriteInteger(const QString &ASection, const QString &AKey, int AValue)
{
    WriteString(ASection, AKey, QString::number(AValue));
}

void IniFile::WriteBool(const QString &ASection, const QString &AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::UpdateFile()
{
    QString text;
    for (const QString &line : std::as_const(FLines))
        text += line + QStringLiteral("\r\n");
    try {
        // Only a FileError becomes a false result; any other exception passes on.
        WriteFileAtomic(FFileName, TextCodec::EncodeTextFile(text));
    } catch (const FileError &AError) {
        FErrorString = AError.Message();
        return false;
    }
    FErrorString.clear();
    return true;
}

QString IniFile::ErrorString() const
{
    return FErrorString;
}
