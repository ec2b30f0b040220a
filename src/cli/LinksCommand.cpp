#include "LinksCommand.h"

#include <QByteArray>

#include "Console.h"
#include "html/LinkExtractor.h"

int RunLinksCommand(const QString &AFileName)
{
    QByteArray data;
    QString error;
    if (!Console::ReadInput(AFileName, data, error)) {
        Console::WriteError(QStringLiteral("cannot read %1: %2").arg(AFileName, error));
        return Console::ExitUsage;
    }
    TyaUrlParser parser;
    parser.ParseString(QString::fromUtf8(data));
    QString out;
    for (const QString &entry : parser.ResultList()) {
        out += Console::OneLineField(TyaUrlParser::EntryUrl(entry)) + u'\t'
               + Console::OneLineField(TyaUrlParser::EntryTitle(entry)) + u'\n';
    }
    Console::WriteOut(out);
    return Console::ExitOk;
}
