/*
 * Chooses a page's main image from link entries, classed by the reason TyaUrlParser::EntryReason
 * gives for each. PageImages makes one pass that keeps the first shared image (og:image,
 * twitter:image, image_src), every shown image from img or source reasons that IsImageReason
 * accepts, and the shown image with the largest declared width. LargestImageEntry prefers that
 * widest image, then the shared one, then the first shown. UnsizedImageEntries returns up to AMax
 * shown images only when neither of the first two exists.
 */
#include "html/LargestImage.h"

#include "html/LinkExtractor.h"

namespace {

// The width a reason declares: its last word as "1600w" or "1200x800"; 0 when none.
int DeclaredWidth(QStringView AReason)
{
    // "img srcset 1600w" gives 1600 and a last word "1200x800" gives 1200; a reason without a
    // space is taken whole, and any other last word gives 0.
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

// What a page's markup tells of its images.
struct TPageImages
{
    QString Widest;
    QString Shared;
    QStringList Shown;
};

TPageImages PageImages(const QStringList &AEntries)
{
    TPageImages images;
    int widestWidth = 0;
    for (const QString &entry : AEntries) {
        const QString reason = TyaUrlParser::EntryReason(entry);
        if (IsSharedImage(reason)) {
            if (images.Shared.isEmpty())
                images.Shared = entry;
            continue;
        }
        if (!IsShownImage(reason) || !TyaUrlParser::IsImageReason(reason))
            continue;
        images.Shown.append(entry);
        // Strict > keeps the first of equal widths, and an entry without a declared width never
        // becomes Widest.
        if (const int width = DeclaredWidth(reason); width > widestWidth) {
            images.Widest = entry;
            widestWidth = width;
        }
    }
    return images;
}

}

QString LargestImageEntry(const QStringList &AEntries)
{
    const TPageImages images = PageImages(AEntries);
    if (!images.Widest.isEmpty())
        return images.Widest;
    if (!images.Shared.isEmpty())
        return images.Shared;
    return images.Shown.isEmpty() ? QString() : images.Shown.first();
}

QStringList UnsizedImageEntries(const QStringList &AEntries, int AMax)
{
    const TPageImages images = PageImages(AEntries);
    if (!images.Widest.isEmpty() || !images.Shared.isEmpty())
        return {};
    return images.Shown.first(qMin(qsizetype(AMax), images.Shown.size()));
}
