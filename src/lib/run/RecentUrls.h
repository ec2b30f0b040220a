#pragma once

#include <QString>
#include <QStringList>

// The recent start URLs (AUrlList.txt): newest first.
class TyaRecentUrls {
public:
    const QStringList &Items() const;
    // Inserts AUrl as the first entry unless an entry equals it without regard to case.
    void Add(const QString &AUrl);
    // Replaces the list with the file's lines (blank lines skipped); a missing file gives an empty list.
    // Throws FileError when the file exists but cannot be read; the list is then unchanged.
    void Load(const QString &AFileName);
    // Keeps the first AKeepCount entries (none when below 1) and writes them, one per line, CR LF; throws FileError.
    void Save(const QString &AFileName, int AKeepCount);

private:
    QStringList FItems;
};
