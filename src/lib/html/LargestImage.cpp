#include "html/LargestImage.h"

#include "html/LinkExtractor.h"

namespace {

// The width a reason declares: its last word as "1600w" or "1200x800"; 0 when none.
int DeclaredWidth(QStringView AReason)
{
    const QStringView last = AReason.sliced(AReason.lastIndexOf(u' ') + 1);
    const qsizetype times = last.indexOf(u'x');
    QStringView width;
    if (last.endsWith(u'w'))
        width = last.chopped(1);
    else if (times > 0)
        width = last.first(times);
    bool ok = false;
    const int value = width.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

bool IsSharedImage(QStringView AReason)
{
    return AReason == u"meta og:image" || AReason == u"meta twitter:image" || AReason == u"link image_src";
}

bool IsShownImage(QStringView AReason)
{
    return AReason.startsWith(u"img ") || AReason.startsWith(u"source ");
}

}

QString LargestImageEntry(const QStringList &AEntries)
{
    QString widest;
    int widestWidth = 0;
    QString shared;
    QString first;
    for (const QString &entry : AEntries) {
        const QString reason = TyaUrlParser::EntryReason(entry);
        if (IsSharedImage(reason)) {
            if (shared.isEmpty())
                shared = entry;
            continue;
        }
        if (!IsShownImage(reason) || !TyaUrlParser::IsImageReason(reason))
            continue;
        if (first.isEmpty())
            first = entry;
        if (const int width = DeclaredWidth(reason); width > widestWidth) {
            widest = entry;
            widestWidth = width;
        }
    }
    if (!widest.isEmpty())
        return widest;
    return shared.isEmpty() ? first : shared;
}
