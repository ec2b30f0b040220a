#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

#include "app/Icons.h"
#include "app/SingleInstance.h"
#include "app/uClientMaster.h"
#include "app/uMain.h"
#include "platform/ProgramFolder.h"

namespace {

// An installed program keeps its data files in a folder of the user's; the language packs
// installed beside it are copied there on the first start, since packs are read from there.
void SeedLanguagePacks()
{
    const QString target = ProgramFolder() + QStringLiteral("Languages");
    if (QDir(target).exists())
        return;
    QString shipped = QApplication::applicationDirPath() + QStringLiteral("/../share/trovex/Languages");
    if (!QDir(shipped).exists())
        shipped = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("trovex/Languages"),
                                         QStandardPaths::LocateDirectory);
    if (shipped.isEmpty() || !QDir(shipped).exists() || !QDir().mkpath(target))
        return;
    for (const QString &name : QDir(shipped).entryList({QStringLiteral("*.en")}, QDir::Files))
        QFile::copy(QDir(shipped).filePath(name), QDir(target).filePath(name));
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trovex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Trovex"));
    QApplication::setApplicationVersion(QStringLiteral(TROVEX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("trovex"));
    QApplication::setWindowIcon(ProgramIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves the files a web page links to."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A start URL to put into the URL box."));
    parser.process(app);
    const QString url = parser.positionalArguments().value(0);

    SingleInstance instance;
    if (instance.HandOverToRunning(url)) {
        std::fputs("Trovex is already running; the address was handed to it.\n", stderr);
        return 0;
    }
    SeedLanguagePacks();
    int result = 0;
    {
        TfrmMain window;
        instance.Listen([&window](const QString &AUrl) { window.HandOver(AUrl); });
        window.show();
        if (!url.isEmpty())
            window.HandOver(url);
        result = QApplication::exec();
    }
    FreeClientMaster();
    return result;
}
