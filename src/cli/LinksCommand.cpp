#include "LinksCommand.h"

#include <QByteArray>

#include "Console.h"
#include "data/Settings.h"
#include "html/LinkExtractor.h"

int RunLinksCommand(const QString &AFileName, bool APlainLinks)
{
    QByteArray data;
    QString error;
    if (!Console::ReadInput(AFileName, data, error)) {
        Console::WriteError(QStringLiteral("cannot read %1: %2").arg(AFileName, error));
        return Console::ExitUsage;
    }
    TyaDownloadSettings settings;
    settings.Read();
    TyaUrlParser parser;
    parser.SetWideLinkSearch(settings.WideLinkSearch() && !APlainLinks);
    parser.ParseString(QString::fromUtf8(data));
    QString out;
    for (const QString &entry : parser.ResultList()) {
        out += Console::OneLineField(TyaUrlParser::EntryUrl(entry)) + u'\t'
               + Console::OneLineField(TyaUrlParser::EntryTitle(entry)) + u'\n';
    }
    Console::WriteOut(out);
    return Console::ExitOk;
}
