#include "html/LinkValues.h"

#include "foundation/AsciiText.h"
#include "foundation/yUrlUtils.h"

namespace {

bool IsSpace(QChar AChar)
{
    return AChar == u' ' || AChar == u'\t' || AChar == u'\n' || AChar == u'\r' || AChar == u'\f';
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
        while (i < AText.size() && IsSpace(AText[i]))
            ++i;
        const qsizetype start = i;
        while (i < AText.size() && !IsSpace(AText[i]))
            ++i;
        const QStringView word = AText.sliced(start, i - start);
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

QList<QString> CssUrls(QStringView ACss)
{
    QList<QString> urls;
    qsizetype i = 0;
    while ((i = ACss.indexOf(QLatin1StringView("url("), i, Qt::CaseInsensitive)) >= 0) {
        i += 4;
        while (i < ACss.size() && IsSpace(ACss[i]))
            ++i;
        if (i >= ACss.size())
            break;
        qsizetype end = 0;
        QStringView url;
        const QChar quote = ACss[i];
        if (quote == u'"' || quote == u'\'') {
            end = ACss.indexOf(quote, i + 1);
            if (end < 0)
                break;
            url = ACss.sliced(i + 1, end - i - 1);
        } else {
            end = ACss.indexOf(u')', i);
            if (end < 0)
                break;
            url = ACss.sliced(i, end - i);
        }
        url = TrimBlanks(url);
        if (!url.isEmpty())
            urls.append(url.toString());
        i = end + 1;
    }
    return urls;
}
