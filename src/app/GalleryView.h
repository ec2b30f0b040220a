#pragma once

#include <QListView>

class TyaSavedImageSizes;
class TyaThumbnailCache;

// The download list as tiles (TyaGalleryDelegate), over the same model and selection as the
// list's table, so selection, the right-click menu and the keys act on the same rows. Only the
// tiles in sight are painted, and so only their thumbnails are made. Space and a double-click
// ask for the preview of the current tile.
class TyaGalleryView : public QListView
{
    Q_OBJECT

public:
    explicit TyaGalleryView(TyaSavedImageSizes *ASizes, QWidget *AParent = nullptr);

    TyaThumbnailCache *Thumbnails() const;
    // Said, centred and grey, while the view has no tiles.
    void SetEmptyText(const QString &AText);

signals:
    void PreviewRequested(const QModelIndex &AIndex);

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    void FitGrid();

    TyaThumbnailCache *FThumbnails;
    QString FEmptyText;
};
