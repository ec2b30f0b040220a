#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include "download/SaveRecord.h"

namespace {

bool operator==(const SavedFile &A, const SavedFile &B)
{
    return A.Url == B.Url && A.Name == B.Name && A.Size == B.Size && A.ETag == B.ETag
           && A.LastModified == B.LastModified && A.Hash == B.Hash;
}

const QByteArray kHash = QByteArray(64, 'a');

// A save folder with its records folder beside it.
struct RecordFolders
{
    RecordFolders()
    {
        QDir(Dir.path()).mkpath(QStringLiteral("out"));
    }
    QString Records() const { return Dir.filePath(QStringLiteral("records")); }
    QString Out() const { return Dir.filePath(QStringLiteral("out")); }
    QString Journal() const { return SaveRecord::FileNameFor(Records(), Out()) + QStringLiteral(".journal"); }
    std::unique_ptr<SaveRecord> Open() const { return std::make_unique<SaveRecord>(Records(), Out(), false); }
    // A saved file of ASize bytes named AName, as the record would learn it.
    SavedFile Save(const QString &AName, qint64 ASize = 3) const
    {
        QFile file(QDir(Out()).filePath(AName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(ASize, 'x'));
        return {QStringLiteral("http://h/") + AName, QString(), ASize, QString(), QString(), kHash};
    }

    QTemporaryDir Dir;
};

}

TEST(SavedFileLine, ReadsBackWhateverTheTextsHold)
{
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("a \"quoted\" name"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("tab\tnew\nline\rbell\x07" "esc\x1b" "unit\x1f" "del\x7f"),
        QString::fromUtf8("Gr\u00fc\u00dfe \u65e5\u672c \U0001F600"),
        QString(QChar(0)) + QStringLiteral("after a NUL"),
    };
    for (const QString &text : texts) {
        const SavedFile file{QStringLiteral("http://h/") + text, text, 12345678901, text, text, kHash};
        const QByteArray line = SavedFileLine(file);
        // One line, whatever the texts hold.
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
        const std::optional<SavedFile> read = ReadSavedFileLine(line);
        ASSERT_TRUE(read) << line.toStdString();
        EXPECT_TRUE(*read == file) << line.toStdString();
        // Any JSON reader reads it the same.
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_EQ(object.value(u"name").toString(), text);
    }
    EXPECT_EQ(QJsonDocument::fromJson(SaveFolderLine(texts[3])).object().value(u"folder").toString(), texts[3]);
}

TEST(SavedFileLine, LinesOfOtherJsonWritersAreRead)
{
    const QJsonObject object{{QStringLiteral("url"), QStringLiteral("http://h/\u00e4 \"b\".jpg")},
                             {QStringLiteral("name"), QStringLiteral("\u00e4 \"b\".jpg")},
                             {QStringLiteral("size"), 7},
                             {QStringLiteral("etag"), QStringLiteral("\"v1\"")},
                             {QStringLiteral("modified"), QString()},
                             {QStringLiteral("sha256"), QString::fromLatin1(kHash)}};
    const std::optional<SavedFile> read = ReadSavedFileLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == (SavedFile{QStringLiteral("http://h/\u00e4 \"b\".jpg"), QStringLiteral("\u00e4 \"b\".jpg"), 7,
                                    QStringLiteral("\"v1\""), QString(), kHash}));
    // The folder's line and a torn line name no file.
    EXPECT_FALSE(ReadSavedFileLine(SaveFolderLine(QStringLiteral("/tmp/x"))));
    EXPECT_FALSE(ReadSavedFileLine(SavedFileLine(*read).chopped(5)));
}

// Files added in quick succession reach the journal although no run compacts the record (a
// stopped run's late workers), and the next run reads them.
TEST(SaveRecordJournal, FilesAddedWithoutCompactReachTheNextRun)
{
    RecordFolders folders;
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
    {
        const std::unique_ptr<SaveRecord> record = folders.Open();
        for (const QString &name : names)
            record->Add(folders.Save(name), QDir(folders.Out()).filePath(name));
    }
    const std::unique_ptr<SaveRecord> next = folders.Open();
    for (const QString &name : names)
        EXPECT_TRUE(next->OnDisk(QStringLiteral("http://h/") + name)) << name.toStdString();
}

// A stopped run compacts its record while its last workers still save files; the next run,
// started at once, knows those files too.
TEST(SaveRecordJournal, FilesAddedAfterCompactAreInTheJournalAtOnce)
{
    RecordFolders folders;
    const std::unique_ptr<SaveRecord> record = folders.Open();
    const QString folder = folders.Out() + u'/';
    record->Add(folders.Save(QStringLiteral("a.jpg")), folder + QStringLiteral("a.jpg"));
    record->Compact();
    record->Add(folders.Save(QStringLiteral("b.jpg")), folder + QStringLiteral("b.jpg"));
    const std::unique_ptr<SaveRecord> next = folders.Open();
    EXPECT_TRUE(next->OnDisk(QStringLiteral("http://h/a.jpg")));
    EXPECT_TRUE(next->OnDisk(QStringLiteral("http://h/b.jpg")));
}

// A run that crashed mid-write left a torn last line: it is skipped, and what later runs
// append after it is read whole.
TEST(SaveRecordJournal, ATornLineCostsOnlyItself)
{
    RecordFolders folders;
    const SavedFile before = folders.Save(QStringLiteral("before.jpg"));
    SavedFile kept = before;
    kept.Name = QStringLiteral("before.jpg");
    QDir().mkpath(folders.Records());
    QFile journal(folders.Journal());
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(SavedFileLine(kept) + SavedFileLine(kept).left(30));
    journal.close();
    {
        const std::unique_ptr<SaveRecord> record = folders.Open();
        EXPECT_TRUE(record->OnDisk(before.Url));
        const QString after = QDir(folders.Out()).filePath(QStringLiteral("after.jpg"));
        record->Add(folders.Save(QStringLiteral("after.jpg")), after);
    }
    const std::unique_ptr<SaveRecord> next = folders.Open();
    EXPECT_TRUE(next->OnDisk(before.Url));
    EXPECT_TRUE(next->OnDisk(QStringLiteral("http://h/after.jpg")));
}
