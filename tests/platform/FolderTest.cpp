/*
 * Tests where the program keeps its files. While a TempHome exists, its temporary folder serves as
 * the program folder. ProgramFolder and DataFolders are checked under it, and
 * DefaultDownloadFolder with and without it. GetFileListByExt is tested over one folder or
 * several, searched in order.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FileList.h"
#include "platform/ProgramFolder.h"
#include "support/TempHome.h"

TEST(ProgramFolder, HonoursTrovexHome)
{
    TempHome home;
    // Config, state, data and cache each resolve to the one folder while a TempHome is in place.
    for (const ProgramFileKind kind :
         {ProgramFileKind::Config, ProgramFileKind::State, ProgramFileKind::Data, ProgramFileKind::Cache})
        EXPECT_EQ(ProgramFolder(kind), home.Path());
}

TEST(DefaultDownloadFolder, IsTheDesktopsDownloadFolderUnlessAProgramFolderIsGiven)
{
    {
        const TempHome home;
        // With a program folder set, downloads go to its Downloads subfolder.
        EXPECT_EQ(DefaultDownloadFolder(), home.Path() + QStringLiteral("Downloads"));
    }
    QTemporaryDir user;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldTrovex = qgetenv("TROVEX_HOME");
    qputenv("HOME", QFile::encodeName(user.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.path() + QStringLiteral("/.config")));
    // Without TROVEX_HOME the desktop rules apply. With HOME and XDG_CONFIG_HOME pointed at a
    // fresh folder, the default is Downloads/Trovex in that home.
    qunsetenv("TROVEX_HOME");
    EXPECT_EQ(DefaultDownloadFolder(), user.path() + QStringLiteral("/Downloads/Trovex"));
    // Puts back the saved environment values for the tests that follow.
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("TROVEX_HOME", oldTrovex);
}

TEST(GetFileListByExt, ListsMatchingFilesOnlyAndKeepsCurrentDirectory)
{
    TempHome home;
    home.WriteFile(QStringLiteral("L/a.en"), "x");
    home.WriteFile(QStringLiteral("L/B.EN"), "x");
    home.WriteFile(QStringLiteral("L/c.txt"), "x");
    // A folder whose name ends in .en must not be listed.
    QDir().mkpath(home.Path() + QStringLiteral("L/dir.en"));
    const QString before = QDir::currentPath();

    // The list starts non-empty to show that it is replaced, not appended to, when the folder
    // exists.
    QStringList list{QStringLiteral("stale")};
    // The extension matches without regard to case, so B.EN is listed and c.txt is not.
    GetFileListByExt(home.Path() + QStringLiteral("L"), list, QStringLiteral(".en"));
    list.sort();
    EXPECT_EQ(list, (QStringList{home.Path() + QStringLiteral("L/B.EN"), home.Path() + QStringLiteral("L/a.en")}));
    // The current directory is the same afterwards.
    EXPECT_EQ(QDir::currentPath(), before);

    QStringList untouched{QStringLiteral("keep")};
    // A missing folder leaves the list as it was, stale entry included.
    GetFileListByExt(home.Path() + QStringLiteral("missing"), untouched, QStringLiteral(".en"));
    EXPECT_EQ(untouched, QStringList{QStringLiteral("keep")});
}

TEST(GetFileListByExt, AnEarlierFolderHidesALaterFileOfTheSameName)
{
    TempHome home;
    home.WriteFile(QStringLiteral("user/a.en"), "x");
    home.WriteFile(QStringLiteral("shipped/a.en"), "x");
    home.WriteFile(QStringLiteral("shipped/A.en"), "x");
    const QStringList folders{home.Path() + QStringLiteral("missing"), home.Path() + QStringLiteral("user/"),
                              home.Path() + QStringLiteral("shipped")};

    QStringList list{QStringLiteral("stale")};
    // The missing first folder is skipped. user/a.en hides shipped/a.en, but shipped/A.en is kept
    // because the names differ in case. The trailing slash of user/ gives no doubled slash in the
    // result.
    GetFileListByExt(folders, list, QStringLiteral(".en"));
    EXPECT_EQ(list, (QStringList{home.Path() + QStringLiteral("user/a.en"),
                                 home.Path() + QStringLiteral("shipped/A.en")}));
}

TEST(DataFolders, TheProgramFolderComesFirstAndAloneOutsideAnInstallation)
{
    TempHome home;
    // With nothing installed, only the program folder's Skins/ is returned, ending in a slash.
    EXPECT_EQ(DataFolders(QStringLiteral("Skins")), QStringList{home.Path() + QStringLiteral("Skins/")});
}

TEST(DataFolders, ShippedDataBesideTheExecutableFollowsTheProgramFolder)
{
    TempHome home;
    // A kind of data of this test alone, beside the test program.
    const QString kind = QStringLiteral("DataFoldersProbe%1").arg(QCoreApplication::applicationPid());
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + kind + u'/';
    ASSERT_TRUE(QDir().mkpath(beside));
    // The program folder comes first, then the folder beside the executable.
    EXPECT_EQ(DataFolders(kind), (QStringList{home.Path() + kind + u'/', beside}));
    QDir(beside).removeRecursively();
}
