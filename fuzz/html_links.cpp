#include "FuzzInput.h"
#include "html/HtmlReader.h"
#include "html/LargestImage.h"
#include "html/LinkExtractor.h"

namespace {

// Every node the tokenizer reports, with every view it hands out read through, so that a view
// pointing past its text shows up under AddressSanitizer.
void ReadAllNodes(const QString &APage)
{
    THtmlReader reader;
    reader.htmlStr(APage);
    qsizetype characters = 0;
    while (reader.read()) {
        characters += reader.nodeName().size() + reader.nodeValue().size() + reader.publicID().size()
                      + reader.systemID().size() + reader.prefix().size();
        for (const QChar c : reader.nodeValue())
            characters += c.unicode() & 1;
        FuzzCheck(reader.position() >= 1, "the position counts from 1");
    }
    FuzzCheck(characters >= 0, "views have sizes");
}

}

// The tokenizer and the link extractor on any page, and the extractor on the same text read as
// a stylesheet. The first byte picks the extractor's options, the rest is the page as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    if (ASize == 0)
        return 0;
    const std::uint8_t options = AData[0];
    const QString page = QString::fromUtf8(FuzzBytes(AData + 1, ASize - 1));
    ReadAllNodes(page);

    TyaUrlParser parser;
    parser.SetWideLinkSearch(options & 1);
    parser.SetUrlOnly(options & 2);
    parser.SetUniqued(!(options & 4));
    if (options & 8)
        parser.SetPageUrl(QStringLiteral("http://127.0.0.1/dir/page.html"));
    parser.SetFullSize(options & 32);
    parser.SetDeclaredSizes(options & 64);
    const auto checkEntries = [&parser] {
        for (const QString &entry : parser.ResultList()) {
            FuzzCheck(!TyaUrlParser::EntryUrl(entry).isEmpty(), "every link has a URL");
            TyaUrlParser::EntryTitle(entry);
            TyaUrlParser::EntryReason(entry);
            TyaUrlParser::EntryThumbnail(entry);
            TyaUrlParser::EntryThumbnailReason(entry);
        }
        const QString largest = LargestImageEntry(parser.ResultList());
        FuzzCheck(largest.isEmpty() || parser.ResultList().contains(largest), "the largest image is an entry");
        const QStringList unsized = UnsizedImageEntries(parser.ResultList(), 8);
        FuzzCheck(unsized.size() <= 8, "at most the asked number of unsized images");
        FuzzCheck(unsized.isEmpty() || unsized.first() == largest, "without sizes the first image is the largest");
    };
    parser.ParseString(page);
    checkEntries();
    parser.ParseStylesheet(page, options & 16);
    checkEntries();
    return 0;
}
