#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include "download/SaveRecord.h"
#include "platform/FileError.h"

namespace {

bool operator==(const SavedFile &A, const SavedFile &B)
{
    return A.Url == B.Url && A.Name == B.Name && A.Size == B.Size && A.ETag == B.ETag
           && A.LastModified == B.LastModified && A.Hash == B.Hash && A.WrittenAt == B.WrittenAt;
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
        return {QStringLiteral("http://h/") + AName, QString(), ASize, QString(), QString(), kHash, 0};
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
        const SavedFile file{QStringLiteral("http://h/") + text, text, 12345678901, text, text, kHash, 1765681200123};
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
                                    QStringLiteral("\"v1\""), QString(), kHash, 0}));
    // A line without a hash or time, as this version writes a file it had no need to hash.
    const SavedFile unhashed{QStringLiteral("http://h/u.jpg"), QStringLiteral("u.jpg"), 7, QString(), QString(), {}, 0};
    ASSERT_TRUE(ReadSavedFileLine(SavedFileLine(unhashed)));
    EXPECT_TRUE(*ReadSavedFileLine(SavedFileLine(unhashed)) == unhashed);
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

namespace {

// AFile's bytes are AData, written anew at a later time than any write before it, however fast
// they follow each other.
void Overwrite(const QString &AFile, const QByteArray &AData)
{
    static int writes = 0;
    QFile file(AFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10 * ++writes), QFileDevice::FileModificationTime));
}

SavedFile Version(const QString &AUrl, qint64 ASize)
{
    return {AUrl, QString(), ASize, QString(), QString(), {}, 0};
}

}

// Equal bytes have equal sizes: bytes are hashed only when a file of their size is on disk, and
// the record keeps no hash of a file no other matched in size.
TEST(SaveRecord, BytesAreHashedOnlyBesideAFileOfTheirSize)
{
    RecordFolders folders;
    const std::unique_ptr<SaveRecord> record = folders.Open();
    const QDir out(folders.Out());
    Overwrite(out.filePath(QStringLiteral("a.jpg")), "abc");
    record->Add(Version(QStringLiteral("http://h/a.jpg"), 3), out.filePath(QStringLiteral("a.jpg")));
    record->Compact();
    QFile line(SaveRecord::FileNameFor(folders.Records(), folders.Out()));
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    EXPECT_FALSE(line.readAll().contains("sha256"));

    // Bytes of another size are not read: they need not even be there.
    SavedFile longer = Version(QStringLiteral("http://h/long.jpg"), 4);
    EXPECT_FALSE(record->SameContent(longer, out.filePath(QStringLiteral("missing.part"))));
    EXPECT_FALSE(record->AlreadyThere(longer, out.filePath(QStringLiteral("missing.part"))));
    record->HashAhead(longer, out.filePath(QStringLiteral("missing.part")));
    EXPECT_TRUE(longer.Hash.isEmpty());

    const QString part = out.filePath(QStringLiteral(".trovex-aaaaaa.part"));
    Overwrite(part, "abd");
    SavedFile other = Version(QStringLiteral("http://h/other.jpg"), 3);
    EXPECT_FALSE(record->SameContent(other, part));
    EXPECT_EQ(other.Hash, SaveRecord::FileHash(part));

    Overwrite(part, "abc");
    SavedFile copy = Version(QStringLiteral("http://h/copy.jpg"), 3);
    // Hashed ahead, the bytes need not be there any more.
    record->HashAhead(copy, part);
    EXPECT_EQ(copy.Hash, SaveRecord::FileHash(part));
    const std::optional<SavedFile> same = record->SameContent(copy, out.filePath(QStringLiteral("missing.part")));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Name, QStringLiteral("a.jpg"));
    SavedFile again = Version(QStringLiteral("http://h/a.jpg"), 3);
    EXPECT_TRUE(record->AlreadyThere(again, part));
    // Bytes that cannot be read when they must be hashed fail the save.
    SavedFile gone = Version(QStringLiteral("http://h/gone.jpg"), 3);
    EXPECT_THROW(record->SameContent(gone, out.filePath(QStringLiteral("missing.part"))), FileError);
}

// A file the user wrote over is neither replaced nor taken for the bytes it was saved with; one
// only touched still holds them.
TEST(SaveRecord, AFileChangedOnDiskIsKnownByItsTimeOrItsBytes)
{
    RecordFolders folders;
    const std::unique_ptr<SaveRecord> record = folders.Open();
    const QDir out(folders.Out());
    for (const char *name : {"a.jpg", "b.jpg"}) {
        const QString path = out.filePath(QString::fromLatin1(name));
        Overwrite(path, "abc");
        SavedFile version = Version(QStringLiteral("http://h/") + QString::fromLatin1(name), 3);
        // b.jpg was hashed when saved, a.jpg was not.
        if (name[0] == 'b')
            version.Hash = SaveRecord::FileHash(path);
        record->Add(version, path);
        EXPECT_TRUE(record->Untouched(version.Url)) << name;
    }
    Overwrite(out.filePath(QStringLiteral("a.jpg")), "xyz");
    Overwrite(out.filePath(QStringLiteral("b.jpg")), "abc");
    EXPECT_FALSE(record->Untouched(QStringLiteral("http://h/a.jpg")));
    EXPECT_TRUE(record->Untouched(QStringLiteral("http://h/b.jpg")));

    const QString part = out.filePath(QStringLiteral(".trovex-aaaaaa.part"));
    Overwrite(part, "abc");
    SavedFile copy = Version(QStringLiteral("http://h/copy.jpg"), 3);
    const std::optional<SavedFile> same = record->SameContent(copy, part);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Name, QStringLiteral("b.jpg"));
    SavedFile first = Version(QStringLiteral("http://h/a.jpg"), 3);
    EXPECT_FALSE(record->AlreadyThere(first, part));
}
