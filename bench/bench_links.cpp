// Link extraction against a full HTML parser on the same page: a ~5 MB page of typical
// markup, read from UTF-8 bytes each time, as the crawl does with every fetched page.

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <QByteArray>
#include <QString>

#include <random>

#include "html/HtmlReader.h"
#include "html/LinkExtractor.h"

namespace {

// A target size, not an exact one: the loop stops at the first block that reaches it, so the page
// runs past it by up to one block. That is why the reserve adds 4096 bytes.
constexpr qsizetype PageSize = 5 * 1024 * 1024;

// The same page on every run: a news-like listing with navigation, articles, images,
// comments, forms and inline scripts.
QByteArray MakePage()
{
    // The fixed seed makes every run produce the same page bytes, so results can be compared.
    std::mt19937 random(1234);
    // random() % ACount gives a value from 0 to ACount - 1.
    const auto pick = [&](int ACount) { return int(random() % unsigned(ACount)); };
    // Several entries hold bytes above 0x7F, so decoding the page with QString::fromUtf8 has
    // multibyte sequences to handle.
    static const char *const Words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                        "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore",
                                        "Z\xc3\xbcrich", "caf\xc3\xa9", "\xe6\x9d\xb1\xe4\xba\xac",
                                        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "na\xc3\xafve"};
    // Appends AWords words. Between words the separator is ", " when pick(12) returns 0 (about one
    // time in 12) and a space otherwise. The last word is followed by ". ".
    const auto sentence = [&](QByteArray &AOut, int AWords) {
        for (int i = 0; i < AWords; ++i) {
            AOut += Words[pick(int(std::size(Words)))];
            AOut += i + 1 < AWords ? (pick(12) == 0 ? ", " : " ") : ". ";
        }
    };
    QByteArray page;
    page.reserve(PageSize + 4096);
    page += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
            "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Listing</title>\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/site.css?v=42\">\n"
            "<script type=\"text/javascript\" src=\"/js/lib.min.js\"></script></head>\n<body class=\"home\">\n";
    // Block n always gets a div, a heading link, an image, a paragraph and an outbound link. It
    // also gets a 12-link nav list when n % 20 == 0, a form when n % 5 == 0, and a script when n %
    // 8 == 0; block 0 gets all three.
    for (int block = 0; page.size() < PageSize; ++block) {
        const QByteArray n = QByteArray::number(block);
        if (block % 20 == 0) {
            page += "<ul class=\"nav\" id=\"nav-" + n + "\">\n";
            for (int k = 0; k < 12; ++k) {
                const QByteArray c = QByteArray::number(pick(50));
                page += "  <li class=\"nav-item\"><a class=\"nav-link\" href=\"/category/" + c + "/\" title=\"Category "
                        + c + "\">Category " + c + "</a></li>\n";
            }
            page += "</ul>\n";
        }
        // Attribute values mix quoted text, inline style and an &amp; inside both the href query
        // and the title.
        page += "<div class=\"item item-" + n + "\" id=\"item-" + n + "\" data-index=\"" + n
                + "\" style=\"margin: 0 4px; padding: 2px\">\n<h2 class=\"title\"><a href=\"/articles/2024/" + n
                + "/story-" + n + ".html?ref=list&amp;page=" + QByteArray::number(block / 20) + "\" title=\"Story " + n
                + ": caf\xc3\xa9 &amp; more\" rel=\"bookmark\">Story " + n + "</a></h2>\n";
        page += "<img src=\"http://img.example.com/photos/" + n + ".jpg\" alt=\"Photo " + n
                + "\" width=\"320\" height=\"240\" loading=\"lazy\" />\n<p class=\"lead\">";
        sentence(page, 20 + pick(40));
        // Named entities and a numeric entity side by side.
        page += "&nbsp;&copy; &#169; <b>";
        sentence(page, 3);
        page += "</b> <a href=\"http://www.example.org/ref/" + n + "\" target=\"_blank\">";
        sentence(page, 2);
        page += "</a>.</p>\n<!-- item " + n + " rendered by template v2 -->\n";
        if (block % 5 == 0) {
            page += "<form action=\"/search\" method=\"get\"><input type=\"text\" name=\"q\" value=\"\" "
                    "placeholder=\"Search\" disabled><input type=\"submit\" value=\"Go\"></form>\n";
        }
        if (block % 8 == 0) {
            // The script body holds URL-like strings in both single and double quotes.
            page += "<script type=\"text/javascript\">\nvar cfg = {img: 'http://img.example.com/big/" + n
                    + ".png', api: \"https://api.example.com/v1/items/" + n
                    + "\", next: 'page-2.html'};\nfor (var i = 0; i < cfg.n; i++) { track(\"/pixel/" + n
                    + "?i=\" + i); }\ndocument.title = \"Item \" + '" + n + "';\n</script>\n";
        }
        page += "</div>\n";
    }
    page += "</body></html>\n";
    return page;
}

// Function-local static, so the page is built once, on the first call. Every benchmark calls it
// before its timed loop, so generating the page is never timed.
const QByteArray &Page()
{
    static const QByteArray page = MakePage();
    return page;
}

void BM_TyaUrlParser(benchmark::State &AState)
{
    // Each iteration uses a fresh parser and includes the UTF-8 decode. After the loop, links
    // holds the last iteration's count, which is reported as the "links" counter.
    const QByteArray &page = Page();
    qsizetype links = 0;
    for (auto _ : AState) {
        TyaUrlParser parser;
        parser.ParseString(QString::fromUtf8(page));
        links = parser.ResultList().size();
        benchmark::DoNotOptimize(links);
    }
    // Based on the UTF-8 byte size, so all three benchmarks report throughput over the same bytes.
    AState.SetBytesProcessed(AState.iterations() * page.size());
    AState.counters["links"] = double(links);
}
BENCHMARK(BM_TyaUrlParser)->Unit(benchmark::kMillisecond);

// The tokenizer alone, with every event wired, for profiling the extractor's share.
void BM_THtmlReader(benchmark::State &AState)
{
    const QByteArray &page = Page();
    for (auto _ : AState) {
        THtmlReader reader;
        qsizetype nodes = 0;
        const auto count = [&nodes](THtmlReader *) { ++nodes; };
        // Chained assignments give every event the one counting lambda.
        reader.OnAttributeEnd = reader.OnAttributeStart = reader.OnCDataSection = reader.OnComment = count;
        reader.OnElementEnd = reader.OnElementStart = reader.OnEndElement = reader.OnEntityReference = count;
        reader.OnTextNode = count;
        reader.htmlStr(QString::fromUtf8(page));
        // Pulls nodes until read() returns false; the callbacks do the counting.
        while (reader.read()) {
        }
        benchmark::DoNotOptimize(nodes);
    }
    AState.SetBytesProcessed(AState.iterations() * page.size());
}
BENCHMARK(BM_THtmlReader)->Unit(benchmark::kMillisecond);

void BM_Gumbo(benchmark::State &AState)
{
    const QByteArray &page = Page();
    for (auto _ : AState) {
        // Gumbo reads the raw bytes with no QString conversion, so its timing leaves out the
        // decode the other two include. Freeing the tree each iteration is timed as well.
        GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), size_t(page.size()));
        benchmark::DoNotOptimize(output->root);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    AState.SetBytesProcessed(AState.iterations() * page.size());
}
BENCHMARK(BM_Gumbo)->Unit(benchmark::kMillisecond);

}

// Provides main(), which runs every registered benchmark.
BENCHMARK_MAIN();
