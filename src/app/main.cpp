#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>
#include <functional>

#include "app/BrowserHost.h"
#include "app/BrowserRegistration.h"
#include "app/Icons.h"
#include "app/SingleInstance.h"
#include "app/uClientMaster.h"
#include "app/uMain.h"
#include "data/ProgramFiles.h"
#include "platform/QuitSignals.h"

namespace {

QStringList ArgumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The browser starts the native messaging host without regard to a display: no window then.
int RunWithoutWindow(int argc, char *argv[], const std::function<int()> &AWork)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trovex"));
    return AWork();
}

// --register-browser and --unregister-browser: the host manifests of this user.
int RegisterBrowser(bool ARegister)
{
    const QStringList failures =
        ARegister ? RegisterBrowserHost(QCoreApplication::applicationFilePath()) : UnregisterBrowserHost();
    for (const QString &failure : failures)
        std::fprintf(stderr, "trovex: %s\n", qPrintable(failure));
    if (failures.isEmpty()) {
        for (const QString &path : UserBrowserHostManifests())
            std::printf("%s %s\n", ARegister ? "written:" : "removed:", qPrintable(path));
    }
    return failures.isEmpty() ? 0 : 1;
}

}

int main(int argc, char *argv[])
{
    const QStringList arguments = ArgumentsOf(argc, argv);
    if (IsBrowserHostCall(arguments))
        return RunWithoutWindow(argc, argv, [&] { return RunBrowserHost(arguments); });
    const QString registerOption = QStringLiteral("--register-browser");
    const QString unregisterOption = QStringLiteral("--unregister-browser");
    if (arguments == QStringList{registerOption} || arguments == QStringList{unregisterOption})
        return RunWithoutWindow(argc, argv, [&] { return RegisterBrowser(arguments.first() == registerOption); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trovex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Trovex"));
    QApplication::setApplicationVersion(QStringLiteral(TROVEX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("example.trovex.Trovex"));
    QApplication::setWindowIcon(ProgramIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves the files a web page links to."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A start URL to put into the URL box."));
    const QCommandLineOption download(
        QStringLiteral("download"), QStringLiteral("Download what the URL links to at once, as the Download command does."));
    parser.addOption(download);
    // Taken before the window starts (no display needed); listed here for --help.
    parser.addOption(QCommandLineOption(registerOption.mid(2),
                                        QStringLiteral("Register the browser extension's host for this user, and end.")));
    parser.addOption(QCommandLineOption(unregisterOption.mid(2),
                                        QStringLiteral("Remove that registration, and end.")));
    parser.process(app);
    const QString url = parser.positionalArguments().value(0);
    const bool start = parser.isSet(download) && !url.isEmpty();

    for (const QString &failure : MoveOldProgramFiles())
        std::fprintf(stderr, "trovex: %s\n", qPrintable(failure));

    SingleInstance instance;
    if (instance.HandOverToRunning(url, start)) {
        std::fputs("Trovex is already running; the address was handed to it.\n", stderr);
        return 0;
    }
    int result = 0;
    {
        TfrmMain window;
        instance.Listen([&window](const QString &AUrl, bool AStart) { window.HandOver(AUrl, AStart); },
                        [&window](const QString &AName) { window.TakeFromBrowser(AName); });
        // The first showing loads the language, the skin, the task and its list. A stop signal
        // meanwhile ends the program at once, as the signal's default does: nothing has been
        // changed yet that would need saving.
        window.show();
        // From here on the window saves its list and settings as it goes away, also when told to
        // stop.
        QuitOnStopSignals();
        if (!url.isEmpty())
            window.HandOver(url, start);
        result = QApplication::exec();
    }
    FreeClientMaster();
    return result;
}
