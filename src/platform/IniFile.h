#pragma once

#include <QString>
#include <QStringList>

// An INI file in the layout of the Windows profile-file service: "[section]" headers and
// "key=value" lines; sections and keys compared without regard to case; values trimmed;
// a written key keeps its place, a new key goes to the end of its section, a new section to
// the end of the file; every other line (comments, blanks) is kept as it was.
// The whole file is read on construction; changes stay in memory until UpdateFile.
class IniFile
{
public:
    explicit IniFile(const QString &AFileName);

    QString FileName() const;
    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;
    // The keys of a section, in file order.
    QStringList ReadSection(const QString &ASection) const;

    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
    // A missing key or a text that is not a decimal integer gives the default.
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    // True for any integer other than 0.
    bool ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const;

    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    void WriteInteger(const QString &ASection, const QString &AKey, int AValue);
    void WriteBool(const QString &ASection, const QString &AKey, bool AValue);

    // Writes the file (UTF-8, CR LF) through a temporary file renamed over the old one, so a
    // failed write leaves the old file untouched. False on failure, see ErrorString.
    bool UpdateFile();
    QString ErrorString() const;

private:
    qsizetype SectionLine(const QString &ASection) const;
    // The end of the section starting at ASectionLine: the next header or the end of the lines.
    qsizetype SectionEnd(qsizetype ASectionLine) const;
    qsizetype KeyLine(const QString &ASection, const QString &AKey) const;

    QString FFileName;
    QStringList FLines;
    QString FErrorString;
};
