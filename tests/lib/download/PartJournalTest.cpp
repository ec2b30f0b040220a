#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "download/PartFile.h"
#include "download/PartJournal.h"

namespace {

void WriteFile(const QString &AFileName, const QByteArray &AData)
{
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

QByteArray Journal(const QByteArray &AUrl, const QByteArray &ARanges)
{
    return "trovex-part-journal 1\nurl " + AUrl + "\ntarget " + AUrl + "\netag \"v1\"\nlast-modified \nsize 100\n"
           + ARanges + "end\n";
}

}

TEST(PartJournal, AJournalReadsBackAsSavedAfterItsDataWasSynced)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral(".trovex-abcdef.part.journal"));
    PartJournal journal(name, {QStringLiteral("http://h/a.bin"), QStringLiteral("http://h/b.bin"), QStringLiteral("\"v1\""),
                               QString(), 100, {{0, 10}}});
    journal.Update(50, 60);
    journal.Update(10, 20);
    bool synced = false;
    journal.Save([&] { synced = true; });
    EXPECT_TRUE(synced);
    const std::optional<PartJournalData> data = ReadPartJournal(name);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Url, u"http://h/a.bin");
    EXPECT_EQ(data->Target, u"http://h/b.bin");
    EXPECT_EQ(data->ETag, u"\"v1\"");
    EXPECT_EQ(data->Size, 100);
    ASSERT_EQ(data->Received.size(), 2);
    EXPECT_EQ(data->Received[0].From, 0);
    EXPECT_EQ(data->Received[0].To, 20);
    EXPECT_EQ(data->Received[1].From, 50);
    EXPECT_EQ(data->Received[1].To, 60);
    const QList<ByteSpan> missing = MissingSpans(data->Received, data->Size);
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0].From, 20);
    EXPECT_EQ(missing[0].To, 50);
    EXPECT_EQ(missing[1].From, 60);
    EXPECT_EQ(missing[1].To, 100);
}

TEST(PartJournal, ACutOrForeignJournalIsNotRead)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("j"));
    const QByteArray whole = Journal("http://h/a", "range 0 10\n");
    const QByteArray bad[] = {
        whole.left(whole.size() - 4),                                    // cut short
        Journal("http://h/a", "range 0 200\n"),                          // past the end
        Journal("http://h/a", "range 5\n"),                              // a bound missing
        Journal("", ""),                                                 // no address
        QByteArray(whole).replace("etag \"v1\"", "etag "),               // no version
        QByteArray(whole).replace("trovex-part-journal 1", "other 1"),   // another form
    };
    WriteFile(name, whole);
    EXPECT_TRUE(ReadPartJournal(name));
    for (const QByteArray &text : bad) {
        WriteFile(name, text);
        EXPECT_FALSE(ReadPartJournal(name)) << text.toStdString();
    }
}

// What a stopped or killed run leaves: only part files a readable journal knows stay, and a
// part file another run holds is never touched.
TEST(PartJournal, StalePartFilesGoUnlessAJournalKnowsThem)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    WriteFile(folder.filePath(QStringLiteral(".trovex-aaaaaa.part")), "kept");
    WriteFile(folder.filePath(QStringLiteral(".trovex-aaaaaa.part.journal")), Journal("http://h/a", "range 0 4\n"));
    WriteFile(folder.filePath(QStringLiteral(".trovex-bbbbbb.part")), "unreadable journal");
    WriteFile(folder.filePath(QStringLiteral(".trovex-bbbbbb.part.journal")), "garbage");
    WriteFile(folder.filePath(QStringLiteral(".trovex-cccccc.part")), "no journal");
    WriteFile(folder.filePath(QStringLiteral(".trovex-dddddd.part.journal")), Journal("http://h/d", ""));
    WriteFile(folder.filePath(QStringLiteral(".trovex-eeeeee.part.journal.Xy12ab")), "a cut write");
    WriteFile(folder.filePath(QStringLiteral(".trovex-ffffff.part")), "a second one for /a");
    WriteFile(folder.filePath(QStringLiteral(".trovex-ffffff.part.journal")), Journal("http://h/a", ""));
    WriteFile(folder.filePath(QStringLiteral("photo.jpg")), "a saved file");
    PartFileLock held;
    const QString running = CreatePartFile(dir.path(), 0, held);

    const QHash<QString, QString> kept = RemoveStalePartFiles(dir.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.value(QStringLiteral("http://h/a")), folder.filePath(QStringLiteral(".trovex-aaaaaa.part")));
    QStringList expected = {QStringLiteral(".trovex-aaaaaa.part"), QStringLiteral(".trovex-aaaaaa.part.journal"),
                            QStringLiteral("photo.jpg"), QFileInfo(running).fileName()};
    expected.sort();
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}
