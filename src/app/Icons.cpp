#include "app/Icons.h"

#include <QIconEngine>
#include <QPainter>

#include <array>

// The bundled icons are a resource of a static library: nothing references them unless asked.
static void InitIconResource()
{
    Q_INIT_RESOURCE(icons);
}

void LoadBundledImages()
{
    static const bool loaded = (InitIconResource(), true);
    Q_UNUSED(loaded);
}

namespace {

QIcon Bundled(const QString &AFile)
{
    LoadBundledImages();
    return QIcon(QStringLiteral(":/icons/") + AFile);
}

// A theme icon drawn at the size it is asked for. A theme ships some icons in a few sizes only
// (Adwaita's "go-down" in 24 and 48 pixels) and Qt never enlarges one, so a tool bar of 32
// pixels would mix 24-pixel theme icons with 32-pixel ones.
class TFillingIconEngine : public QIconEngine
{
public:
    explicit TFillingIconEngine(QIcon AIcon)
        : FIcon(std::move(AIcon))
    {
    }

    void paint(QPainter *APainter, const QRect &ARect, QIcon::Mode AMode, QIcon::State AState) override
    {
        const qreal ratio = APainter->device()->devicePixelRatioF();
        APainter->drawPixmap(ARect, scaledPixmap(ARect.size() * ratio, AMode, AState, ratio));
    }

    QPixmap pixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        return scaledPixmap(ASize, AMode, AState, 1.0);
    }

    // ASize is in device pixels here, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState, qreal) override
    {
        QPixmap image = FIcon.pixmap(ASize, 1.0, AMode, AState);
        if (image.isNull() || image.size() == ASize)
            return image;
        return image.scaled(ASize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QSize actualSize(const QSize &ASize, QIcon::Mode, QIcon::State) override
    {
        return FIcon.isNull() ? QSize() : ASize;
    }

    QList<QSize> availableSizes(QIcon::Mode AMode, QIcon::State AState) override
    {
        return FIcon.availableSizes(AMode, AState);
    }

    QString iconName() override
    {
        return FIcon.name();
    }

    bool isNull() override
    {
        return FIcon.isNull();
    }

    QString key() const override
    {
        return QStringLiteral("TFillingIconEngine");
    }

    QIconEngine *clone() const override
    {
        return new TFillingIconEngine(FIcon);
    }

private:
    const QIcon FIcon;
};

}

QIcon ThemeIcon(const QString &AName)
{
    return QIcon(new TFillingIconEngine(QIcon::fromTheme(AName, Bundled(AName + QStringLiteral(".svg")))));
}

QIcon StateIcon(TyaPersistentState AState)
{
    // Made once: every row's paint asks, and a new icon parses its SVG and renders it again.
    // Never freed, so that no icon outlives the application object at exit.
    static const auto *const Icons = [] {
        static const char *const Names[] = {"none", "pending", "starting", "finished", "failed", "paused"};
        auto *icons = new std::array<QIcon, std::size(Names)>;
        for (std::size_t i = 0; i < icons->size(); ++i)
            (*icons)[i] = Bundled(QStringLiteral("status-%1.svg").arg(QLatin1String(Names[i])));
        return icons;
    }();
    return (*Icons)[AState <= ypsPaused ? std::size_t(AState) : 0];
}

QIcon ProgramIcon()
{
    return QIcon::fromTheme(QStringLiteral("trovex"), Bundled(QStringLiteral("trovex.svg")));
}
