#include "LinksCommand.h"

#include <QByteArray>

#include "Console.h"
#include "data/Settings.h"
#include "foundation/UrlReference.h"
#include "html/LinkExtractor.h"
#include "html/PageDecoder.h"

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
    // In the charset the file declares, as a fetched page is read, else as UTF-8; the links'
    // character references ("&amp;") decoded: a file lists what --list finds on the same page.
    parser.ParseString(MetaCharset(data).isEmpty() ? QString::fromUtf8(data) : DecodePage(data, QString(), QString()));
    QString out;
    for (const QString &entry : parser.ResultList()) {
        out += Console::OneLineField(DecodeCharacterReferences(TyaUrlParser::EntryUrl(entry))) + u'\t'
               + Console::OneLineField(TyaUrlParser::EntryTitle(entry)) + u'\n';
    }
    Console::WriteOut(out);
    return Console::ExitOk;
}
