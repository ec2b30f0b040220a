/*
 * Checks how program files are sorted into the XDG config, state, data and cache folders of a
 * temporary home, how files in the old single data folder are moved to their new places, and how
 * TROVEX_HOME puts every file in one folder instead. The XdgHome fixture points HOME at a fresh
 * temporary folder and gives TROVEX_HOME and the four XDG variables empty values. Tests then set
 * variables with ScopedEnvironment objects of their own, and later ones take over from earlier
 * ones while both live. Write creates a file under the home, making its parent folders first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "data/ProgramFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

namespace {

// A user's home in a temporary folder, with no TROVEX_HOME and the XDG variables as each test
// sets them.
class XdgHome : public ::testing::Test
{
protected:
    QString Home() const { return FHome.path(); }

    // APath is appended to the home path as it stands, so it must begin with "/". A failed open or
    // a short write is a non-fatal expectation that names the path, and the path is returned
    // either way.
    QString Write(const QString &APath, const QByteArray &AData) const
    {
        const QString path = Home() + APath;
        // QFile does not make missing folders. The result of mkpath is not checked: if the folder
        // cannot be made, the open below fails and reports it.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(AData) == AData.size()) << path.toStdString();
        return path;
    }

    // FHome must stay declared before FUserHome, whose initializer reads its path.
    QTemporaryDir FHome;
    ScopedEnvironment FUserHome{"HOME", QFile::encodeName(FHome.path())};
    ScopedEnvironment FTrovexHome{"TROVEX_HOME", QByteArray()};
    ScopedEnvironment FConfig{"XDG_CONFIG_HOME", QByteArray()};
    ScopedEnvironment FState{"XDG_STATE_HOME", QByteArray()};
    ScopedEnvironment FData{"XDG_DATA_HOME", QByteArray()};
    ScopedEnvironment FCache{"XDG_CACHE_HOME", QByteArray()};
};

}

TEST_F(XdgHome, EachFileLiesInTheFolderOfItsKind)
{
    // Each file name comes with the folder expected while its XDG variable is unset and the folder
    // expected once that variable holds home + "/c", "/s" or "/d".
    struct {
        const char *Name;
        const char *Unset;
        const char *Set;
    } const files[] = {
        {"Settings.ini", "/.config/trovex/", "/c/trovex/"},
        {"UISys.ini", "/.config/trovex/", "/c/trovex/"},
        {"UILayout.ini", "/.config/trovex/", "/c/trovex/"},
        {"App.xml", "/.config/trovex/", "/c/trovex/"},
        {"AUrlList.txt", "/.local/state/trovex/", "/s/trovex/"},
        {"MUrlList.txt", "/.local/state/trovex/", "/s/trovex/"},
        {"Logs.txt", "/.local/state/trovex/", "/s/trovex/"},
        {"CrashedPlugins.txt", "/.local/state/trovex/", "/s/trovex/"},
        {"Tasks", "/.local/share/trovex/", "/d/trovex/"},
        {"Languages", "/.local/share/trovex/", "/d/trovex/"},
    };
    // Going from the name to its kind and then to the folder checks both lookups at once.
    const auto folderOf = [](const char *AName) {
        return XdgProgramFolder(ProgramFileKindOf(QString::fromLatin1(AName)));
    };
    for (const auto &file : files)
        EXPECT_EQ(folderOf(file.Name), Home() + QString::fromLatin1(file.Unset)) << file.Name;
    // Cache has no file name in the table, so it is checked by its kind.
    EXPECT_EQ(XdgProgramFolder(ProgramFileKind::Cache), Home() + QStringLiteral("/.cache/trovex/"));

    // A relative folder is ignored, as the base-directory rules say.
    const ScopedEnvironment config("XDG_CONFIG_HOME", "relative/c");
    const ScopedEnvironment state("XDG_STATE_HOME", "s");
    const ScopedEnvironment data("XDG_DATA_HOME", "./d");
    const ScopedEnvironment cache("XDG_CACHE_HOME", "k");
    for (const auto &file : files)
        EXPECT_EQ(folderOf(file.Name), Home() + QString::fromLatin1(file.Unset)) << file.Name << " relative";
    EXPECT_EQ(XdgProgramFolder(ProgramFileKind::Cache), Home() + QStringLiteral("/.cache/trovex/"));

    // Absolute values take effect. The state value ends in a slash, yet Home() + "/s/" still gives
    // Home() + "/s/trovex/" with no doubled separator.
    const ScopedEnvironment configSet("XDG_CONFIG_HOME", QFile::encodeName(Home() + QStringLiteral("/c")));
    const ScopedEnvironment stateSet("XDG_STATE_HOME", QFile::encodeName(Home() + QStringLiteral("/s/")));
    const ScopedEnvironment dataSet("XDG_DATA_HOME", QFile::encodeName(Home() + QStringLiteral("/d")));
    const ScopedEnvironment cacheSet("XDG_CACHE_HOME", QFile::encodeName(Home() + QStringLiteral("/k")));
    for (const auto &file : files)
        EXPECT_EQ(folderOf(file.Name), Home() + QString::fromLatin1(file.Set)) << file.Name << " set";
    EXPECT_EQ(XdgProgramFolder(ProgramFileKind::Cache), Home() + QStringLiteral("/k/trovex/"));
}

// Settings.ini moves to the config folder and Logs.txt to the state folder. UISys.ini stays
// because the config folder already holds one. Tasks is of the data kind, whose folder is the old
// folder itself, so it stays where it is.
TEST_F(XdgHome, OldFilesMoveOnceAndNeverOverAFileAtTheNewPlace)
{
    const QString old = QStringLiteral("/.local/share/trovex/");
    Write(old + QStringLiteral("Settings.ini"), "old settings");
    Write(old + QStringLiteral("Logs.txt"), "old log");
    Write(old + QStringLiteral("UISys.ini"), "old layout");
    Write(QStringLiteral("/.config/trovex/UISys.ini"), "new layout");
    Write(old + QStringLiteral("Tasks/Default.task"), "task");

    // An empty list means no move failed; a file left in place because the new place is taken is
    // not counted as a failure.
    EXPECT_EQ(MoveOldProgramFiles(), QStringList());
    EXPECT_EQ(ReadFileBytes(Home() + QStringLiteral("/.config/trovex/Settings.ini")), "old settings");
    EXPECT_EQ(ReadFileBytes(Home() + QStringLiteral("/.local/state/trovex/Logs.txt")), "old log");
    EXPECT_FALSE(QFileInfo::exists(Home() + old + QStringLiteral("Settings.ini")));
    EXPECT_FALSE(QFileInfo::exists(Home() + old + QStringLiteral("Logs.txt")));
    EXPECT_EQ(ReadFileBytes(Home() + QStringLiteral("/.config/trovex/UISys.ini")), "new layout");
    EXPECT_EQ(ReadFileBytes(Home() + old + QStringLiteral("UISys.ini")), "old layout");
    EXPECT_EQ(ReadFileBytes(Home() + old + QStringLiteral("Tasks/Default.task")), "task");

    // Once: a file written later in the new place stays, whatever the old folder holds.
    Write(old + QStringLiteral("Settings.ini"), "older still");
    // The second call finds Settings.ini already in the config folder, so the later old copy does
    // not replace it.
    EXPECT_EQ(MoveOldProgramFiles(), QStringList());
    EXPECT_EQ(ReadFileBytes(Home() + QStringLiteral("/.config/trovex/Settings.ini")), "old settings");
}

TEST_F(XdgHome, AFailedMoveLeavesTheOldFileAndSaysSo)
{
    // A regular file takes the place of the state folder, so the folder cannot be made and
    // AUrlList.txt cannot move.
    const QString old = Write(QStringLiteral("/.local/share/trovex/AUrlList.txt"), "https://a.test/");
    // A file where the state folder should be: the folder cannot be made.
    Write(QStringLiteral("/.local/state/trovex"), "in the way");

    const QStringList failures = MoveOldProgramFiles();
    // ASSERT stops the test here, so constFirst is never called on an empty list.
    ASSERT_EQ(failures.size(), 1);
    // Each failure text names the old path, and the old file keeps its contents.
    EXPECT_TRUE(failures.constFirst().contains(old)) << failures.constFirst().toStdString();
    EXPECT_EQ(ReadFileBytes(old), "https://a.test/");
}

TEST_F(XdgHome, TrovexHomeKeepsEveryFileInOneFolderAndMovesNothing)
{
    Write(QStringLiteral("/.local/share/trovex/Settings.ini"), "old settings");
    // TempHome gives the single program folder. Its Path ends with a separator, as the plain
    // concatenation of path and name below shows.
    const TempHome home;
    for (const char *name : {"Settings.ini", "UISys.ini", "App.xml", "Logs.txt", "AUrlList.txt",
                             "CrashedPlugins.txt", "Tasks"})
        EXPECT_EQ(ProgramFilePath(QString::fromLatin1(name)), home.Path() + QString::fromLatin1(name)) << name;
    // Nothing moves: the file in the old XDG data folder stays.
    EXPECT_EQ(MoveOldProgramFiles(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(Home() + QStringLiteral("/.local/share/trovex/Settings.ini")));
}
