#include "app/SavedImageSizes.h"

#include <QImageReader>

QSize TyaSavedImageSizes::Of(const QString &APath)
{
    const auto found = FSizes.constFind(APath);
    if (found != FSizes.cend())
        return *found;
    // Only the header is read: the image itself is never decoded here.
    QImageReader reader(APath);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    FSizes.insert(APath, size);
    return size;
}

QSize TyaSavedImageSizes::Known(const QString &APath) const
{
    return FSizes.value(APath);
}

void TyaSavedImageSizes::Remember(const QString &APath, QSize ASize)
{
    FSizes.insert(APath, ASize);
}
