#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

#include "foundation/StatesAndPools.h"

class QModelIndex;

// What the gallery, its preview and the list's filter know of one row of the download list,
// read through the list model's roles from any column of the row (or of a proxy over it).
struct TyaListRowFacts
{
    QString Url;
    // The saved file's full path; empty until the file is saved.
    QString SavedFile;
    // The saved name, else the last part of the URL's path.
    QString Name;
    TyaPersistentState State = ypsNone;
    qint64 FileSize = 0;
    // The percentage of a running file, -1 when not known.
    int Percent = -1;
};

TyaListRowFacts ListRowFacts(const QModelIndex &AIndex);
// "800 × 600  ·  1.2 MB", leaving out what is not known (an invalid size, a size of 0).
QString SizesText(QSize APixels, qint64 AFileSize);
