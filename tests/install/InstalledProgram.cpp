/*
 * Implements the fixture. SetUp installs the build tree into a temporary root with cmake
 * --install, using DESTDIR and the prefix /usr, so every packaged file lands under FRoot/usr.
 * Installed maps a path in the package to that location. Start runs a program there, with the home
 * and data folders of a temporary user and the installed bin first on PATH. Installed and Start
 * have something to reach only after SetUp has succeeded.
 */
#include "InstalledProgram.h"

#include <QProcess>
#include <QProcessEnvironment>

void InstalledProgram::SetUp()
{
    // Every later path rests on both temporary folders, so a folder that could not be made stops
    // the test here.
    ASSERT_TRUE(FRoot.isValid() && FUser.isValid());
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DESTDIR redirects where files are written, while the prefix keeps the paths inside the
    // package /usr.
    env.insert(QStringLiteral("DESTDIR"), FRoot.path());
    install.setProcessEnvironment(env);
    install.start(QStringLiteral(TROVEX_CMAKE), {QStringLiteral("--install"), QStringLiteral(TROVEX_BUILD_DIR),
                                                QStringLiteral("--prefix"), QStringLiteral("/usr")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
}

QString InstalledProgram::Installed(const QString &APath) const
{
    return FRoot.path() + QStringLiteral("/usr/") + APath;
}

QString InstalledProgram::UserFolder() const
{
    return FUser.path() + QStringLiteral("/data/trovex/");
}

ProgramRun InstalledProgram::Start(const QString &AProgram, const QStringList &AArguments,
                                   const QList<std::pair<QString, QString>> &AEnvironment) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without TROVEX_HOME and XDG_CONFIG_HOME, settings fall back to the temporary HOME, which
    // gives $HOME/.config as the probe test expects.
    env.remove(QStringLiteral("TROVEX_HOME"));
    env.insert(QStringLiteral("HOME"), FUser.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), FUser.path() + QStringLiteral("/data"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    // The offscreen platform lets the windowed program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Installed("bin:") ends in a colon, so the installed bin comes before the caller's PATH.
    env.insert(QStringLiteral("PATH"), Installed(QStringLiteral("bin:")) + env.value(QStringLiteral("PATH")));
    // The caller's pairs are inserted last, so they override the defaults above, for example
    // XDG_CONFIG_HOME.
    for (const auto &[name, value] : AEnvironment)
        env.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(env);
    // As from a shell just opened: in the user's home.
    process.setWorkingDirectory(FUser.path());
    // A bare name runs from the installed bin, and an absolute path such as /bin/gzip runs as
    // given.
    process.start(AProgram.startsWith(u'/') ? AProgram : Installed(QStringLiteral("bin/")) + AProgram, AArguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << AProgram.toStdString();
    ProgramRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'),
                   process.readAllStandardError()};
    // Drops empty lines, including the one after the final newline, so Lines holds only printed
    // items.
    run.Lines.removeAll(QString());
    return run;
}
