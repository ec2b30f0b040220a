#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class TyaSavedImageSizes;
struct TyaListRowFacts;

// What the user asked to see of the download list. A zero or empty field asks nothing.
struct TyaListFilter
{
    int MinWidth = 0;
    int MinHeight = 0;
    qint64 MinSize = 0;
    qint64 MaxSize = 0;
    // File name extensions without the dot, in lower case.
    QStringList Types;
    QString Host;
    QString UrlText;

    bool IsEmpty() const;
    bool operator==(const TyaListFilter &) const = default;
};

// The proxy between the download list model and its views: sorts by the model's sort role and
// hides the rows the filter does not accept. A file's size and pixels are judged once known:
// a row of unknown size is not hidden for its size, nor one still to be saved for its pixels;
// while a pixel minimum is set, a failed row and a saved file that is no image are hidden.
// A saved file's pixels are read off the main thread, and its row stays hidden until they
// are known: rows only come into sight as their sizes arrive, so none the filter will hide is
// shown, or taken by a Select All, in the meantime, and nothing moves from under the pointer.
class TyaDownloadListFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // ASizes reads the saved files' pixel sizes; it must outlive the filter.
    TyaDownloadListFilter(TyaSavedImageSizes *ASizes, QObject *AParent = nullptr);

    const TyaListFilter &Filter() const;
    void SetFilter(const TyaListFilter &AFilter);
    // The rows the filter hides.
    int HiddenCount() const;

protected:
    bool filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const override;

private:
    bool Accepts(const TyaListRowFacts &AFacts) const;

    TyaSavedImageSizes *FSizes;
    TyaListFilter FFilter;
};
