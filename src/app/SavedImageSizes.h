#pragma once

#include <QHash>
#include <QSize>
#include <QString>

// The pixel sizes of saved files, read from their headers once and kept by path. An invalid
// size means the file is no image Qt can read. Main thread only.
class TyaSavedImageSizes
{
public:
    // The size of the file at APath; read now when it was not asked before.
    QSize Of(const QString &APath);
    // The size, if known already, without reading.
    QSize Known(const QString &APath) const;
    // A size learned elsewhere (by whoever decoded the file).
    void Remember(const QString &APath, QSize ASize);

private:
    QHash<QString, QSize> FSizes;
};
