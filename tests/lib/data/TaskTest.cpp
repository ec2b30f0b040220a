/*
 * Tests of the task manager. Each test gets its own temporary home folder and a fresh
 * TyaTaskManager, writes task files into Tasks (.tsk for settings, .ils for the ignore list, .bls
 * for the batch URL list, among others), then calls InitTasks before any other manager call. The
 * tests then select, read, save, open or delete tasks through the manager and check both its list
 * of names and the bytes and names of the files on disk. The hooks OnChange, OnDataChanged,
 * OnConfirm and the file dialog callbacks are set as lambdas to count calls, capture items or give
 * answers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/yTask.h"
#include "foundation/yUrlInfo.h"
#include "platform/FileError.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// A task folder in a temporary program folder, and a manager over it.
class TaskTest : public ::testing::Test
{
protected:
    QString TaskFile(const QString &AName) const
    {
        // Path() is joined with no separator, so it must end with one.
        return FHome.Path() + u"Tasks/"_s + AName;
    }

    QByteArray ReadAll(const QString &AName) const
    {
        QFile file(TaskFile(AName));
        // "<missing>" is returned for an absent file, so comparing against any expected content or
        // empty text fails rather than matches.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList TaskFiles() const
    {
        // Only files are listed, sorted by name, so tests can compare the exact set of task files.
        // A folder that does not exist gives an empty list.
        return QDir(FHome.Path() + u"Tasks"_s).entryList(QDir::Files, QDir::Name);
    }

    QStringList Names() const
    {
        QStringList names;
        // Names come in the manager's own order, which is the order the listing tests check.
        for (int i = 0; i < FManager.Count(); ++i)
            names.append(FManager.Items(i)->Name());
        return names;
    }

    // Declared before FManager, so the temporary home exists when the manager is constructed and
    // outlives it when the fixture is destroyed.
    TempHome FHome;
    TyaTaskManager FManager;
};

// With no task files, InitTasks makes one task named Default in memory only. It points at
// Tasks/Default.tsk, but neither the file nor the folder is created until a save.
TEST_F(TaskTest, EmptyFolderGivesDefaultTaskInMemory)
{
    int changes = 0;
    FManager.OnChange = [&](TyaTaskManager *) { ++changes; };
    FManager.InitTasks();
    EXPECT_EQ(Names(), QStringList{u"Default"_s});
    ASSERT_NE(FManager.CurItem(), nullptr);
    EXPECT_EQ(FManager.CurItem()->TaskFileName(), TaskFile(u"Default.tsk"_s));
    EXPECT_FALSE(QFileInfo::exists(FHome.Path() + u"Tasks"_s));
    EXPECT_GE(changes, 1);
}

// Names sort without regard to case, so b, A, c list as A, b, c. A file without the .tsk extension
// is not a task. Reading the folder raises exactly one change notice and leaves no task selected
// (index -1).
TEST_F(TaskTest, TasksAreListedByNameWithoutRegardToCase)
{
    for (const QString &name : {u"b"_s, u"A"_s, u"c"_s})
        FHome.WriteFile(u"Tasks/"_s + name + u".tsk"_s, "[Default]\r\n");
    FHome.WriteFile(u"Tasks/notes.txt"_s, "x");
    int changes = 0;
    FManager.OnChange = [&](TyaTaskManager *) { ++changes; };
    FManager.InitTasks();
    EXPECT_EQ(Names(), (QStringList{u"A"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(FManager.ItemIndex(), -1);
}

// A read replaces out-of-range values. Limits 7 becomes 1, TagMode -1 becomes 2, SaveType 3
// becomes 0, a non-numeric MaxDepth becomes 9, and any nonzero BatchMode counts as true. Missing
// keys take defaults: the title and save path fall back to the task name, and the file types fall
// back to the URL info default.
TEST_F(TaskTest, ReadUsesDefaultsAndClamps)
{
    FHome.WriteFile(u"Tasks/Shop.tsk"_s, "[Default]\r\nLimits=7\r\nTagMode=-1\r\nSaveType=3\r\nMaxDepth=x\r\n"
                                         "OnlyThisSite=0\r\nBatchMode=5\r\n");
    // The ignore list is stored with a byte order mark and two-byte characters. It reads back as
    // lines each ended by CR LF, and a missing .bls gives an empty batch list.
    FHome.WriteFile(u"Tasks/Shop.ils"_s, "\xFF\xFE" "a\0\n\0b\0"_ba);
    FManager.InitTasks();
    TyaTaskItem *read = nullptr;
    // OnDataChanged is set after InitTasks, so it captures the item whose data is read when
    // MoveByName selects it. The lookup matches "SHOP" to the file Shop.tsk.
    FManager.OnDataChanged = [&](TyaTaskItem *AItem) { read = AItem; };
    FManager.MoveByName(u"SHOP"_s);
    ASSERT_NE(read, nullptr);
    const TyaTaskItemInfo &info = *read->ItemInfo();
    EXPECT_EQ(read->Title(), u"Shop"_s);
    EXPECT_EQ(info.SavePath(), u"Shop"_s);
    EXPECT_EQ(info.FileTypes(), GetUrlInfo()->GetDefaultFileTypes());
    EXPECT_EQ(info.Limits(), 1);
    EXPECT_EQ(info.TagMode(), 2);
    EXPECT_EQ(info.SaveType(), 0);
    EXPECT_EQ(info.MaxDepth(), 9);
    EXPECT_FALSE(info.OnlyThisSite());
    EXPECT_TRUE(info.BatchMode());
    EXPECT_FALSE(info.ChooseBeforeSaving());
    EXPECT_EQ(info.IgnoreList(), u"a\r\nb\r\n"_s);
    EXPECT_EQ(info.BatchUrlList(), QString());

    // Saving writes the replaced values, not the ones first found in the file.
    FManager.Save();
    const QByteArray saved = ReadAll(u"Shop.tsk"_s);
    EXPECT_TRUE(saved.contains("\r\nLimits=1\r\n"));
    EXPECT_TRUE(saved.contains("\r\nTagMode=2\r\n"));
    EXPECT_TRUE(saved.contains("\r\nSaveType=0\r\n"));
}

// No run reads a task's size limit or AutoSetDir: a task file keeps them as they were written.
TEST_F(TaskTest, KeysNoRunReadsAreKeptAsStored)
{
    // FilterFileSize, FileSizeOper and AutoSetDir are read and written back with their stored
    // values and in this key order. The streamed text shows the whole file when a check fails.
    FHome.WriteFile(u"Tasks/Shop.tsk"_s, "[Default]\r\nFilterFileSize=100\r\nFileSizeOper=>\r\nAutoSetDir=1\r\n");
    FManager.InitTasks();
    FManager.MoveByName(u"Shop"_s);
    ASSERT_NE(FManager.CurItem(), nullptr);
    const TyaTaskItemInfo &info = *FManager.CurItem()->ItemInfo();
    EXPECT_EQ(info.FilterFileSize(), 100);
    EXPECT_EQ(info.FileSizeOper(), u">"_s);
    EXPECT_TRUE(info.AutoSetDir());

    FManager.Save();
    const QByteArray saved = ReadAll(u"Shop.tsk"_s);
    EXPECT_TRUE(saved.contains("\r\nFilterFileSize=100\r\nFileSizeOper=>\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\nAutoSetDir=1\r\n")) << saved.toStdString();
}

// A new task gets the current list of image types. A file holding exactly the old default list
// reads as the current list, while any other list is kept as stored, including a shorter list of
// the same types.
TEST_F(TaskTest, NewTasksWantTheWebsImageFormatsAndTheOldDefaultReadsAsThem)
{
    const QString current = u".jpg;.jpeg;.jpe;.png;.bmp;.gif;.webp;.avif;.svg"_s;
    FManager.InitTasks();
    EXPECT_EQ(FManager.NewTask(u"Fresh"_s)->ItemInfo()->FileTypes(), current);
    const struct
    {
        const char *Stored;
        QString Read;
    } rows[] = {
        {".jpg;.jpeg;.bmp;.png;.jpe", current},
        {".jpg;.jpeg;.bmp;.png", u".jpg;.jpeg;.bmp;.png"_s},
        {".zip;.pdf", u".zip;.pdf"_s},
    };
    for (const auto &row : rows) {
        FHome.WriteFile(u"Tasks/Old.tsk"_s, "[Default]\r\nFileTypes="_ba + row.Stored + "\r\n");
        // Each row uses a new manager so the file is read again, not served from a manager that
        // already holds the task.
        TyaTaskManager manager;
        manager.InitTasks();
        manager.MoveByName(u"Old"_s);
        ASSERT_NE(manager.CurItem(), nullptr);
        EXPECT_EQ(manager.CurItem()->ItemInfo()->FileTypes(), row.Read) << row.Stored;
    }
}

// Saving a new task writes three files. The .tsk holds every key in a fixed order, each line ended
// by CR LF, with the URL in UTF-8. The ignore list "x\ny" is written one line per entry, each
// ended by CR LF, and it reads back in that form.
TEST_F(TaskTest, WriteThenReadRoundTrips)
{
    FManager.InitTasks();
    TyaTaskItem *task = FManager.NewTask(u"Shop"_s);
    TyaTaskItemInfo &info = *task->ItemInfo();
    info.SetUrl(u"http://example.com/ä"_s);
    info.SetSavePath(u"/data/shop"_s);
    info.SetMaxDepth(3);
    info.SetIgnoreList(u"x\ny"_s);
    info.SetBatchUrlList(u"http://a/\r\n"_s);
    info.SetFullSizeOnly(true);
    info.SetChooseBeforeSaving(true);
    FManager.Save();

    EXPECT_EQ(TaskFiles(), (QStringList{u"Shop.bls"_s, u"Shop.ils"_s, u"Shop.tsk"_s}));
    EXPECT_EQ(ReadAll(u"Shop.tsk"_s), "[Default]\r\nTitle=\r\nIncludeKeys=\r\nExcludeKeys=\r\nFilterFileSize=0\r\n"
                                      "FileSizeOper=\r\nSavePath=/data/shop\r\nFileTypes="
                                          + GetUrlInfo()->GetDefaultFileTypes().toUtf8()
                                          + "\r\nMaxDepth=3\r\nUrl=http://example.com/\xC3\xA4\r\nBatchMode=0\r\n"
                                            "OnlyThisSite=1\r\nAutoSetDir=0\r\nIgnoreExists=0\r\nIgnoreExistedUrl=1\r\n"
                                            "SaveType=0\r\nLimits=1\r\nTagMode=2\r\nTagLevel=1\r\nFullSizeOnly=1\r\n"
                                            "ChooseBeforeSaving=1\r\n");
    EXPECT_EQ(ReadAll(u"Shop.ils"_s), "x\r\ny\r\n");
    EXPECT_EQ(ReadAll(u"Shop.bls"_s), "http://a/\r\n");

    TyaTaskManager again;
    again.InitTasks();
    // The lower-case name finds Shop, and a second manager reads what the first one saved.
    again.MoveByName(u"shop"_s);
    const TyaTaskItemInfo &read = *again.CurItem()->ItemInfo();
    EXPECT_EQ(read.Url(), info.Url());
    EXPECT_EQ(read.SavePath(), info.SavePath());
    EXPECT_EQ(read.MaxDepth(), 3);
    EXPECT_EQ(read.IgnoreList(), u"x\r\ny\r\n"_s);
    EXPECT_EQ(read.BatchUrlList(), u"http://a/\r\n"_s);
    EXPECT_TRUE(read.FullSizeOnly());
    EXPECT_TRUE(read.ChooseBeforeSaving());
}

// Selecting the task named Default, in either case, and deleting leaves three tasks: that task is
// kept. Deleting B removes each of its files whatever the extension and selects A, the task before
// it. Deleting A, which has no task before it, leaves nothing selected.
TEST_F(TaskTest, DeleteRemovesFilesAndSelectsThePreviousTask)
{
    for (const QString &file : {u"A.tsk"_s, u"B.tsk"_s, u"B.edl"_s, u"B.ils"_s, u"B.bls"_s, u"B.tls"_s, u"Default.tsk"_s})
        FHome.WriteFile(u"Tasks/"_s + file, "[Default]\r\n");
    FManager.InitTasks();
    for (const QString &name : {u"default"_s, u"DEFAULT"_s}) {
        FManager.MoveByName(name);
        FManager.Delete();
        EXPECT_EQ(Names().size(), 3);
    }
    FManager.MoveByName(u"B"_s);
    FManager.Delete();
    EXPECT_EQ(Names(), (QStringList{u"A"_s, u"Default"_s}));
    EXPECT_EQ(FManager.CurItem()->Name(), u"A"_s);
    EXPECT_EQ(TaskFiles(), (QStringList{u"A.tsk"_s, u"Default.tsk"_s}));

    FManager.Delete();
    EXPECT_EQ(FManager.CurItem(), nullptr);
}

// SaveAs onto a name that already has a file replaces it only when OnConfirm exists and answers
// yes. Without the hook, or with a no, the current task stays Mine and Old.tsk is untouched. After
// the replacement the single task is Old, holding Mine's URL.
TEST_F(TaskTest, SaveAsAsksBeforeReplacing)
{
    FHome.WriteFile(u"Tasks/Old.tsk"_s, "[Default]\r\nUrl=old\r\n");
    FManager.InitTasks();
    FManager.NewTask(u"Mine"_s)->ItemInfo()->SetUrl(u"mine"_s);

    const struct
    {
        bool HasQuestion;
        bool Answer;
        bool Replaced;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto &c : cases) {
        QString asked;
        // The hook is cleared each round, so a lambda that refers to the previous round's asked
        // and c is never called.
        FManager.OnConfirm = nullptr;
        if (c.HasQuestion) {
            FManager.OnConfirm = [&](const QString &AText, const QString &ACaption) {
                asked = ACaption + u": "_s + AText;
                return c.Answer;
            };
        }
        // Another folder: the task folder's file is the one replaced.
        FManager.SaveAs(u"/elsewhere/Old.tsk"_s);
        // The question is asked exactly when a hook is present.
        EXPECT_EQ(asked.isEmpty(), !c.HasQuestion);
        if (c.HasQuestion) {
            EXPECT_EQ(asked, u"Hint: The task has already exists, Do you want to replace it?"_s);
        }
        EXPECT_EQ(FManager.CurItem()->Name(), c.Replaced ? u"Old"_s : u"Mine"_s);
        EXPECT_EQ(ReadAll(u"Old.tsk"_s).contains("Url=mine"), c.Replaced);
    }
    EXPECT_EQ(Names(), QStringList{u"Old"_s});
}

// Open with no name asks OnGetOpenFileName, passing the filter, the ".tsk" extension and the task
// folder. The picked file's base name becomes the task name. SaveAs with no name whose hook
// returns empty text is treated as cancelled: the name is unchanged and no file is written.
TEST_F(TaskTest, DialogHooksGiveTheFileName)
{
    FManager.InitTasks();
    QString filter;
    FManager.OnGetOpenFileName = [&](const QString &AFilter, const QString &AExt, const QString &AFolder) {
        filter = AFilter + u' ' + AExt + u' ' + AFolder;
        return u"/x/Picked.tsk"_s;
    };
    FManager.Open(QString());
    EXPECT_EQ(filter, u"Task file (*.tsk)|*.tsk|Any file (*.*)|*.* .tsk "_s + FHome.Path() + u"Tasks/"_s);
    EXPECT_EQ(FManager.CurItem()->Name(), u"Picked"_s);

    FManager.OnGetSaveFileName = [](const QString &, const QString &, const QString &) { return QString(); };
    FManager.SaveAs(QString());
    EXPECT_EQ(FManager.CurItem()->Name(), u"Picked"_s);
    EXPECT_TRUE(TaskFiles().isEmpty());
}

// With Untitled and Untitled1 on disk, the next free name is Untitled2. NewTask with an existing
// name in another case returns that task with its stored spelling and adds none, so the count
// stays 2. An empty name gives no task.
TEST_F(TaskTest, NamesAndFilesStayInTheTaskFolder)
{
    FHome.WriteFile(u"Tasks/Untitled.tsk"_s, "");
    FHome.WriteFile(u"Tasks/Untitled1.tsk"_s, "");
    EXPECT_EQ(FManager.GetUniqueName(), u"Untitled2"_s);

    FManager.InitTasks();
    EXPECT_EQ(FManager.NewTask(u"untitled"_s)->Name(), u"Untitled"_s);
    EXPECT_EQ(FManager.Count(), 2);
    EXPECT_EQ(FManager.NewTask(QString()), nullptr);

    // Opening a file outside the task folder makes a task inside it under the same base name.
    FManager.Open(u"/somewhere/else/Shop.tsk"_s);
    EXPECT_EQ(FManager.CurItem()->TaskFileName(), TaskFile(u"Shop.tsk"_s));

    // Path separators in a new name become underscores, so "../../evil" is saved as .._.._evil.tsk
    // inside the task folder.
    TyaTaskItem *evil = FManager.NewTask(u"../../evil"_s);
    EXPECT_EQ(evil->Name(), u".._.._evil"_s);
    FManager.Save();
    EXPECT_TRUE(QFileInfo::exists(TaskFile(u".._.._evil.tsk"_s)));
}

// A file whose name the task rules would change is still the task's: read, saved and deleted
// under the name it has on disk.
TEST_F(TaskTest, AFileWithAnInvalidNameIsListedUnderANameThatMapsBackToIt)
{
    // A file named What?.tsk is listed as What_, but reading, saving (which adds What?.bls) and
    // deleting all use the files named What?.
    FHome.WriteFile(u"Tasks/What?.tsk"_s, "[Default]\r\nUrl=http://a.example/\r\n");
    FHome.WriteFile(u"Tasks/What?.ils"_s, "skip\r\n");
    FHome.WriteFile(u"Tasks/Other.tsk"_s, "[Default]\r\n");
    FManager.InitTasks();
    EXPECT_EQ(Names(), (QStringList{u"Other"_s, u"What_"_s}));
    FManager.MoveByName(u"What_"_s);
    ASSERT_NE(FManager.CurItem(), nullptr);
    EXPECT_EQ(FManager.CurItem()->TaskFileName(), TaskFile(u"What?.tsk"_s));
    EXPECT_EQ(FManager.CurItem()->ItemInfo()->Url(), u"http://a.example/"_s);
    EXPECT_EQ(FManager.CurItem()->ItemInfo()->IgnoreList(), u"skip\r\n"_s);

    FManager.Save();
    EXPECT_EQ(TaskFiles(), (QStringList{u"Other.tsk"_s, u"What?.bls"_s, u"What?.ils"_s, u"What?.tsk"_s}));
    FManager.Delete();
    EXPECT_EQ(Names(), QStringList{u"Other"_s});
    EXPECT_EQ(TaskFiles(), QStringList{u"Other.tsk"_s});
}

// A write cut short (here by a full disk) leaves every file as it was before the save.
TEST_F(TaskTest, FailedWriteLeavesOldFiles)
{
    // Each case makes one file, the ignore list or the settings, grow to 20000 characters, past
    // the 4096-byte write limit.
    const struct
    {
        void (*Grow)(TyaTaskItemInfo &);
    } cases[] = {
        {[](TyaTaskItemInfo &AInfo) { AInfo.SetIgnoreList(QString(20000, u'x')); }},
        {[](TyaTaskItemInfo &AInfo) { AInfo.SetUrl(QString(20000, u'x')); }},
    };
    FManager.InitTasks();
    TyaTaskItemInfo &info = *FManager.CurItem()->ItemInfo();
    for (const auto &c : cases) {
        // The small values are restored and saved first, so each case starts from a complete set
        // of three files.
        info.SetIgnoreList(u"old"_s);
        info.SetUrl(u"old"_s);
        FManager.Save();
        const QByteArray oldSettings = ReadAll(u"Default.tsk"_s);

        c.Grow(info);
        {
            // The limit is scoped to the failing save only, so the reads that follow and the next
            // round's save run unlimited.
            const FileSizeLimit fullDisk(4096);
            EXPECT_THROW(FManager.Save(), FileError);
        }
        EXPECT_EQ(ReadAll(u"Default.ils"_s), "old\r\n");
        EXPECT_EQ(ReadAll(u"Default.tsk"_s), oldSettings);
        // No partial or temporary file remains; the set is exactly the three old files.
        EXPECT_EQ(TaskFiles(), (QStringList{u"Default.bls"_s, u"Default.ils"_s, u"Default.tsk"_s}));
    }
}

}
