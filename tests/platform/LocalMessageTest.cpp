/*
 * Tests where LocalMessagePortPath puts its port when XDG_RUNTIME_DIR is unset. It uses a per-user
 * folder under TMPDIR, which it creates with mode 0700. It returns an empty path when that folder
 * is open to others or is a symbolic link, and sending to that empty path then fails.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/LocalMessage.h"

namespace {

// Points the temporary folder at a fresh one and takes the runtime folder away for one test.
class NoRuntimeFolder
{
public:
    // Both variables are saved before they change, and the destructor puts them back.
    NoRuntimeFolder()
        : FRuntime(qgetenv("XDG_RUNTIME_DIR"))
        , FTemp(qgetenv("TMPDIR"))
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(FDir.path()));
    }
    ~NoRuntimeFolder()
    {
        qputenv("XDG_RUNTIME_DIR", FRuntime);
        qputenv("TMPDIR", FTemp);
    }
    NoRuntimeFolder(const NoRuntimeFolder &) = delete;
    NoRuntimeFolder &operator=(const NoRuntimeFolder &) = delete;

    QString PrivateFolder() const
    {
        // getuid keeps each user's folder apart in a shared temporary folder.
        return FDir.filePath(QStringLiteral("trovex-%1").arg(getuid()));
    }

private:
    QTemporaryDir FDir;
    QByteArray FRuntime;
    QByteArray FTemp;
};

}

TEST(LocalMessage, WithoutARuntimeFolderThePortLiesInAFolderOnlyTheUserMayEnter)
{
    NoRuntimeFolder env;
    const QString path = LocalMessagePortPath(42);
    EXPECT_EQ(QFileInfo(path).absolutePath(), env.PrivateFolder());
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(env.PrivateFolder()).constData(), &info), 0);
    // Only the permission bits are compared: read, write and search for the owner, nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(LocalMessage, AFolderAnotherCouldEnterOrARedirectIsRefused)
{
    NoRuntimeFolder env;
    const QByteArray folder = QFile::encodeName(env.PrivateFolder());
    // mkdir's mode is reduced by the umask, so chmod forces the folder open to everyone.
    ASSERT_EQ(mkdir(folder.constData(), 0777), 0);
    ASSERT_EQ(chmod(folder.constData(), 0777), 0);
    EXPECT_EQ(LocalMessagePortPath(42), QString());
    ASSERT_EQ(rmdir(folder.constData()), 0);
    QTemporaryDir elsewhere;
    // A link with the private folder's name that leads to another folder must be refused, not
    // followed.
    ASSERT_TRUE(QFile::link(elsewhere.path(), env.PrivateFolder()));
    EXPECT_EQ(LocalMessagePortPath(42), QString());
    // An empty port path makes sending fail instead of reaching some other place.
    EXPECT_FALSE(SendLocalMessage(LocalMessagePortPath(42), "x", 100));
}
