#include <gtest/gtest.h>

#include <QDir>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

namespace {

QStringList FolderEntries(const QString &APath)
{
    return QDir(APath).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}

// Files of everyday size stay in the file object's buffer until the commit: a full disk must
// be noticed there too, not only by the count a write returns.
TEST(AtomicFile, FullDiskLeavesTheOldFileWhateverTheSize)
{
    const struct
    {
        qsizetype Size;
        rlim_t Limit;
        bool Fits;
    } cases[] = {
        {200, 100, false},    // a small settings file, buffered whole
        {5000, 4096, false},  // a task file, past one page
        {20000, 8192, false}, // larger than the buffer: the write itself is short
        {3000, 4096, true},
    };
    for (const auto &c : cases) {
        TempHome home;
        const QString name = home.WriteFile(QStringLiteral("Settings.ini"), "old content");
        const QByteArray data(c.Size, 'x');
        {
            const FileSizeLimit fullDisk(c.Limit);
            if (c.Fits)
                EXPECT_NO_THROW(WriteFileAtomic(name, data)) << c.Size;
            else
                EXPECT_THROW(WriteFileAtomic(name, data), FileError) << c.Size;
        }
        EXPECT_EQ(ReadFileBytes(name), c.Fits ? data : QByteArray("old content")) << c.Size;
        EXPECT_EQ(FolderEntries(home.Path()), QStringList{QStringLiteral("Settings.ini")}) << c.Size;
    }
}

TEST(AtomicFile, FullDiskFailsAnIniUpdate)
{
    TempHome home;
    const QString name = home.WriteFile(QStringLiteral("a.ini"), "[S]\r\nk=v\r\n");
    IniFile ini(name);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QString(300, u'w'));
    {
        const FileSizeLimit fullDisk(128);
        EXPECT_FALSE(ini.UpdateFile());
    }
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_EQ(ReadFileBytes(name), QByteArray("[S]\r\nk=v\r\n"));
}
