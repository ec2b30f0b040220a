#include "html/LinkValues.h"

#include "foundation/AsciiText.h"
#include "foundation/yUrlUtils.h"

namespace {

bool IsSpace(QChar AChar)
{
    return AChar == u' ' || AChar == u'\t' || AChar == u'\n' || AChar == u'\r' || AChar == u'\f';
}

// The next word of a space-separated text from AIndex on, and AIndex moved past it; empty at
// the end.
QStringView NextWord(QStringView AText, qsizetype &AIndex)
{
    while (AIndex < AText.size() && IsSpace(AText[AIndex]))
        ++AIndex;
    const qsizetype start = AIndex;
    while (AIndex < AText.size() && !IsSpace(AText[AIndex]))
        ++AIndex;
    return AText.sliced(start, AIndex - start);
}

// A descriptor's kind and size: 'w' with a width, 'x' with a density; kind 0 when neither.
struct TDescriptor {
    char Kind = 0;
    double Size = 0;
    QString Text;
};

TDescriptor ReadDescriptor(QStringView AText)
{
    TDescriptor result;
    qsizetype i = 0;
    while (i < AText.size()) {
        const QStringView word = NextWord(AText, i);
        if (word.size() < 2)
            continue;
        const char16_t unit = LowerAscii(word.back().unicode());
        if (unit != u'w' && unit != u'x')
            continue;
        bool ok = false;
        const double size = word.chopped(1).toDouble(&ok);
        if (!ok || size <= 0)
            continue;
        result.Kind = char(unit);
        result.Size = size;
        result.Text = word.chopped(1).toString() + QChar(unit);
        return result;
    }
    return result;
}

bool IsCssNameChar(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
           || c >= 0x80;
}

// The CSS scanner: a position in the text, moved past what each step reads.
class TCssScanner
{
public:
    explicit TCssScanner(QStringView ACss)
        : FCss(ACss)
    {
    }

    TCssLinks Links()
    {
        TCssLinks links;
        while (FIndex < FCss.size()) {
            const QChar c = FCss[FIndex];
            if (c == u'/' && At(FIndex + 1) == u'*') {
                const qsizetype end = FCss.indexOf(u"*/", FIndex + 2);
                FIndex = end < 0 ? FCss.size() : end + 2;
            } else if (c == u'"' || c == u'\'') {
                String();
            } else if (c == u'\\') {
                FIndex += 2;
            } else if (c == u'@') {
                ++FIndex;
                if (SameText(Name(), QLatin1StringView("import")))
                    Import(links);
            } else if (IsCssNameChar(c) && (FIndex == 0 || !IsCssNameChar(FCss[FIndex - 1]))) {
                Function(links);
            } else {
                ++FIndex;
            }
        }
        return links;
    }

private:
    QChar At(qsizetype AIndex) const
    {
        return AIndex < FCss.size() ? FCss[AIndex] : QChar();
    }

    void SkipSpaces()
    {
        while (FIndex < FCss.size() && IsSpace(FCss[FIndex]))
            ++FIndex;
    }

    QStringView Name()
    {
        const qsizetype from = FIndex;
        while (FIndex < FCss.size() && IsCssNameChar(FCss[FIndex]))
            ++FIndex;
        return FCss.sliced(from, FIndex - from);
    }

    // At a quote: the text up to the closing quote, which a line break or the end stands for.
    QStringView String()
    {
        const QChar quote = FCss[FIndex];
        const qsizetype from = ++FIndex;
        while (FIndex < FCss.size() && FCss[FIndex] != quote && FCss[FIndex] != u'\n')
            FIndex += FCss[FIndex] == u'\\' ? 2 : 1;
        // An escape at the very end steps past it.
        FIndex = qMin(FIndex, FCss.size());
        const qsizetype end = FIndex;
        if (FIndex < FCss.size() && FCss[FIndex] == quote)
            ++FIndex;
        return FCss.sliced(from, end - from);
    }

    // After "url(": the address, quoted or not, up to the closing parenthesis.
    QStringView Url()
    {
        SkipSpaces();
        QStringView url;
        if (At(FIndex) == u'"' || At(FIndex) == u'\'') {
            url = String();
            const qsizetype close = FCss.indexOf(u')', FIndex);
            FIndex = close < 0 ? FCss.size() : close + 1;
        } else {
            const qsizetype close = FCss.indexOf(u')', FIndex);
            const qsizetype end = close < 0 ? FCss.size() : close;
            url = FCss.sliced(FIndex, end - FIndex);
            FIndex = qMin(end + 1, FCss.size());
        }
        return TrimBlanks(url);
    }

    // At a name: a url() or image-set() it starts is read, any other name passed.
    void Function(TCssLinks &ALinks)
    {
        const QStringView name = Name();
        if (At(FIndex) != u'(')
            return;
        ++FIndex;
        if (SameText(name, QLatin1StringView("url"))) {
            AddUrl(ALinks.Urls, Url());
        } else if (SameText(name, QLatin1StringView("image-set"))
                   || SameText(name, QLatin1StringView("-webkit-image-set"))) {
            AddUrl(ALinks.Urls, LargestImageSetCandidate());
        }
    }

    // After "@import": its stylesheet, a string or a url().
    void Import(TCssLinks &ALinks)
    {
        SkipSpaces();
        if (At(FIndex) == u'"' || At(FIndex) == u'\'') {
            AddUrl(ALinks.Imports, TrimBlanks(String()));
        } else if (SameText(Name(), QLatin1StringView("url")) && At(FIndex) == u'(') {
            ++FIndex;
            AddUrl(ALinks.Imports, Url());
        }
    }

    // After "image-set(": candidates separated by commas, each an image (a string or a url())
    // followed by its resolution and perhaps its type().
    QStringView LargestImageSetCandidate()
    {
        QStringView best;
        double bestDensity = 0;
        while (FIndex < FCss.size()) {
            SkipSpaces();
            QStringView url;
            if (At(FIndex) == u'"' || At(FIndex) == u'\'') {
                url = TrimBlanks(String());
            } else {
                const qsizetype from = FIndex;
                if (SameText(Name(), QLatin1StringView("url")) && At(FIndex) == u'(') {
                    ++FIndex;
                    url = Url();
                } else {
                    FIndex = from;
                }
            }
            const qsizetype descriptorFrom = FIndex;
            const QChar end = SkipToCandidateEnd();
            const double density = Density(FCss.sliced(descriptorFrom, FIndex - descriptorFrom));
            if (!url.isEmpty() && (best.isEmpty() || density > bestDensity)) {
                best = url;
                bestDensity = density;
            }
            if (FIndex < FCss.size())
                ++FIndex;
            if (end != u',')
                break;
        }
        return best;
    }

    // Moves to the ',' or ')' that ends a candidate, outside strings and inner parentheses;
    // gives which it is (none at the end of the text).
    QChar SkipToCandidateEnd()
    {
        int depth = 0;
        while (FIndex < FCss.size()) {
            const QChar c = FCss[FIndex];
            if (c == u'"' || c == u'\'') {
                String();
                continue;
            }
            if (depth == 0 && (c == u',' || c == u')'))
                return c;
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            ++FIndex;
        }
        return {};
    }

    // The density a candidate's resolution stands for, in x; 1 when it has none.
    static double Density(QStringView ADescriptor)
    {
        qsizetype i = 0;
        while (i < ADescriptor.size()) {
            const QStringView word = NextWord(ADescriptor, i);
            qsizetype unit = 0;
            while (unit < word.size() && (word[unit].isDigit() || word[unit] == u'.'))
                ++unit;
            bool ok = false;
            const double value = word.first(unit).toDouble(&ok);
            if (!ok || value <= 0)
                continue;
            const QStringView name = word.sliced(unit);
            if (SameText(name, QLatin1StringView("x")) || SameText(name, QLatin1StringView("dppx")))
                return value;
            if (SameText(name, QLatin1StringView("dpi")))
                return value / 96;
            if (SameText(name, QLatin1StringView("dpcm")))
                return value * 2.54 / 96;
        }
        return 1;
    }

    static void AddUrl(QList<QString> &AList, QStringView AUrl)
    {
        if (!AUrl.isEmpty())
            AList.append(AUrl.toString());
    }

    QStringView FCss;
    qsizetype FIndex = 0;
};

}

// Candidates are split as browsers split them: a URL runs to the next space, a comma at its
// end closes the candidate, and otherwise the descriptors run to the next comma outside
// parentheses.
TSrcsetCandidate LargestSrcsetCandidate(QStringView ASrcset)
{
    TSrcsetCandidate best;
    TDescriptor bestDescriptor;
    qsizetype i = 0;
    const qsizetype length = ASrcset.size();
    while (i < length) {
        while (i < length && (IsSpace(ASrcset[i]) || ASrcset[i] == u','))
            ++i;
        if (i >= length)
            break;
        const qsizetype urlStart = i;
        while (i < length && !IsSpace(ASrcset[i]))
            ++i;
        QStringView url = ASrcset.sliced(urlStart, i - urlStart);
        QStringView descriptorText;
        if (url.endsWith(u',')) {
            while (url.endsWith(u','))
                url.chop(1);
        } else {
            const qsizetype descriptorStart = i;
            int depth = 0;
            while (i < length && (depth > 0 || ASrcset[i] != u',')) {
                if (ASrcset[i] == u'(')
                    ++depth;
                else if (ASrcset[i] == u')' && depth > 0)
                    --depth;
                ++i;
            }
            descriptorText = ASrcset.sliced(descriptorStart, i - descriptorStart);
        }
        if (url.isEmpty())
            continue;
        TDescriptor descriptor = ReadDescriptor(descriptorText);
        if (descriptor.Kind == 0) {
            descriptor.Kind = 'x';
            descriptor.Size = 1;
            descriptor.Text = QStringLiteral("1x");
        }
        // A width outranks any density: a srcset with widths is meant to be chosen by them.
        const bool better = best.Url.isEmpty()
                            || (descriptor.Kind == bestDescriptor.Kind && descriptor.Size > bestDescriptor.Size)
                            || (descriptor.Kind == 'w' && bestDescriptor.Kind == 'x');
        if (better) {
            best.Url = url.toString();
            bestDescriptor = descriptor;
            best.Descriptor = descriptor.Text;
        }
    }
    return best;
}

TCssLinks CssLinks(QStringView ACss)
{
    return TCssScanner(ACss).Links();
}
