// A sample parse plug-in: it finds the lazily loaded images of a page, whose real address sits
// in a data-src attribute (src holds only a placeholder, so a generic link extractor misses it),
// and returns each with its alt text as the title.
//
// Plain C++ without Qt; see plugins/README.md for the interface. Configuration, read when the
// host asks (once, while loading the library):
//   TROVEX_SAMPLE_PLUGIN_SITES     the site list, verbatim, one entry per line;
//                                  "http://plugin.test" when unset
//   TROVEX_SAMPLE_PLUGIN_CODEPAGE  the code page number; 0 (none) when unset

#include <cctype>
#include <cstdlib>
#include <string>

#include <pthread.h>
#include <string_view>

#define TROVEX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One buffer per thread: the host may call from several threads at once, and a returned text
// must stay as it is until the calling thread has copied it. A pthread key rather than
// thread_local: the host's worker threads outlive many calls, and the key's destructor frees
// a thread's buffer when that thread ends.
pthread_key_t ResultKey;
pthread_once_t ResultKeyOnce = PTHREAD_ONCE_INIT;

void FreeResult(void *ABuffer)
{
    delete static_cast<std::string *>(ABuffer);
}

const char *Returned(std::string AText)
{
    pthread_once(&ResultKeyOnce, [] { pthread_key_create(&ResultKey, FreeResult); });
    auto *result = static_cast<std::string *>(pthread_getspecific(ResultKey));
    if (!result) {
        result = new std::string;
        pthread_setspecific(ResultKey, result);
    }
    *result = std::move(AText);
    return result->c_str();
}

char Lower(char AChar)
{
    return char(std::tolower(static_cast<unsigned char>(AChar)));
}

// The position of ANeedle in AText from AFrom on, ignoring ASCII case; npos when absent.
size_t FindIgnoringCase(std::string_view AText, std::string_view ANeedle, size_t AFrom)
{
    for (size_t i = AFrom; i + ANeedle.size() <= AText.size(); ++i) {
        size_t n = 0;
        while (n < ANeedle.size() && Lower(AText[i + n]) == ANeedle[n])
            ++n;
        if (n == ANeedle.size())
            return i;
    }
    return std::string_view::npos;
}

bool IsNameChar(char AChar)
{
    return std::isalnum(static_cast<unsigned char>(AChar)) || AChar == '-' || AChar == '_';
}

bool IsSpace(char AChar)
{
    return std::isspace(static_cast<unsigned char>(AChar));
}

// A line break or character 16 inside a value would break the line format of the result.
void AppendValue(std::string &AText, std::string_view AValue)
{
    for (const char c : AValue)
        AText += c == '\r' || c == '\n' || c == '\x10' ? ' ' : c;
}

// The quoted value of attribute AName (lower case) in the tag text ATag; empty when absent.
std::string_view AttributeValue(std::string_view ATag, std::string_view AName)
{
    for (size_t at = FindIgnoringCase(ATag, AName, 0); at != std::string_view::npos;
         at = FindIgnoringCase(ATag, AName, at + 1)) {
        if (at > 0 && IsNameChar(ATag[at - 1]))
            continue;
        size_t i = at + AName.size();
        while (i < ATag.size() && IsSpace(ATag[i]))
            ++i;
        if (i >= ATag.size() || ATag[i] != '=')
            continue;
        ++i;
        while (i < ATag.size() && IsSpace(ATag[i]))
            ++i;
        if (i >= ATag.size() || (ATag[i] != '"' && ATag[i] != '\''))
            continue;
        const size_t end = ATag.find(ATag[i], i + 1);
        if (end == std::string_view::npos)
            return {};
        return ATag.substr(i + 1, end - i - 1);
    }
    return {};
}

}

TROVEX_PLUGIN_EXPORT const char *HandleUrls()
{
    const char *sites = std::getenv("TROVEX_SAMPLE_PLUGIN_SITES");
    return Returned(sites ? sites : "http://plugin.test");
}

TROVEX_PLUGIN_EXPORT int UrlIncludeTitle()
{
    return 1;
}

TROVEX_PLUGIN_EXPORT int GetCodePage()
{
    const char *codePage = std::getenv("TROVEX_SAMPLE_PLUGIN_CODEPAGE");
    return codePage ? std::atoi(codePage) : 0;
}

// One line per <img> with a data-src: the link, character 16, the alt text. The host resolves
// relative links against the page, so the page's own URL is not needed here.
TROVEX_PLUGIN_EXPORT const char *Parse(const char * /*AUrl*/, const char *AHtmlText)
{
    const std::string_view html = AHtmlText ? AHtmlText : "";
    std::string links;
    for (size_t tag = FindIgnoringCase(html, "<img", 0); tag != std::string_view::npos;
         tag = FindIgnoringCase(html, "<img", tag + 1)) {
        if (tag + 4 < html.size() && IsNameChar(html[tag + 4]))
            continue;
        const size_t end = html.find('>', tag);
        const std::string_view text = html.substr(tag, end == std::string_view::npos ? end : end - tag);
        const std::string_view link = AttributeValue(text, "data-src");
        if (link.empty())
            continue;
        AppendValue(links, link);
        links += '\x10';
        AppendValue(links, AttributeValue(text, "alt"));
        links += "\r\n";
    }
    return Returned(std::move(links));
}
