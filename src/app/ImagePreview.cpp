/*
 * Shows the view's current row in a dialog. ShowCurrent reads the row's facts and decodes the
 * saved file at the picture label's size in device pixels, falling back to the file-type icon.
 * Step moves the view's own current index, so the preview and the view stay on one row. A resize
 * decodes the image again so it fits the new size.
 */
#include "app/ImagePreview.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/FileTypeIcon.h"
#include "app/ListRowFacts.h"
#include "app/PackText.h"

namespace {

// The file decoded at the size it is shown at, never larger than it is; its own size in APixels.
QImage ReadFitted(const QString &APath, QSize ABounds, QSize &APixels)
{
    QImageReader reader(APath);
    reader.setAutoTransform(true);
    // Only the header is read here. The size is invalid when the file cannot be read or its format
    // is unknown; the image is then null and APixels stays invalid.
    APixels = reader.size();
    if (!APixels.isValid())
        return {};
    if (APixels.width() > ABounds.width() || APixels.height() > ABounds.height())
        reader.setScaledSize(APixels.scaled(ABounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

}

TyaImagePreview::TyaImagePreview(QAbstractItemView *AView, QWidget *AParent)
    : QDialog(AParent)
    , FView(AView)
    , FPicture(new QLabel(this))
    , FCaption(new QLabel(this))
{
    setObjectName(QStringLiteral("frmPreview"));
    FPicture->setAlignment(Qt::AlignCenter);
    FPicture->setMinimumSize(200, 150);
    // The Ignored policy keeps the pixmap from growing the label and the dialog, so each fit
    // follows the window's size.
    FPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPicture, 1);
    layout->addWidget(FCaption);
    const QScreen *screen = AView->screen() ? AView->screen() : QGuiApplication::primaryScreen();
    // The dialog opens at three quarters of the screen's available size.
    resize(screen->availableSize() * 3 / 4);
    ShowCurrent();
}

int TyaImagePreview::Row() const
{
    return FView->currentIndex().row();
}

QImage TyaImagePreview::Image() const
{
    return FImage;
}

void TyaImagePreview::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        Step(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Space:
        Step(1);
        return;
    default:
        QDialog::keyPressEvent(AEvent);
    }
}

void TyaImagePreview::resizeEvent(QResizeEvent *AEvent)
{
    QDialog::resizeEvent(AEvent);
    // Only an image is fitted again; the icon shown otherwise does not depend on the size.
    if (!FImage.isNull())
        ShowCurrent();
}

void TyaImagePreview::Step(int ADelta)
{
    const QModelIndex current = FView->currentIndex();
    const QModelIndex next = current.sibling(current.row() + ADelta, current.column());
    // The index is invalid past the first or last row, so the step is ignored there and does not
    // wrap.
    if (!next.isValid())
        return;
    FView->setCurrentIndex(next);
    FView->scrollTo(next);
    ShowCurrent();
}

void TyaImagePreview::ShowCurrent()
{
    const TyaListRowFacts facts = ListRowFacts(FView->currentIndex());
    // Bounds in device pixels make the picture sharp on high-density screens; the ratio set below
    // then shows it at the label's logical size.
    const QSize bounds = FPicture->size() * devicePixelRatio();
    QSize pixels;
    FImage = facts.SavedFile.isEmpty() ? QImage() : ReadFitted(facts.SavedFile, bounds, pixels);
    if (!FImage.isNull()) {
        FImage.setDevicePixelRatio(devicePixelRatio());
        FPicture->setPixmap(QPixmap::fromImage(FImage));
    } else {
        FPicture->setPixmap(FileTypeIcon(facts.Name).pixmap(128));
    }
    // The pixel size stays invalid when nothing was decoded, so only the file size is shown.
    FCaption->setText(facts.Name + u'\n' + SizesText(pixels, facts.FileSize));
    setWindowTitle(QStringLiteral("%1 – %2").arg(facts.Name, PackText("rsPreview", "Preview")));
}
