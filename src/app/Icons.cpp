#include "app/Icons.h"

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

}

QIcon ThemeIcon(const QString &AName)
{
    return QIcon::fromTheme(AName, Bundled(AName + QStringLiteral(".svg")));
}

QIcon StateIcon(TyaPersistentState AState)
{
    static const char *const Names[] = {"none", "pending", "starting", "finished", "failed", "paused"};
    const int index = AState <= ypsPaused ? int(AState) : 0;
    return Bundled(QStringLiteral("status-%1.svg").arg(QLatin1String(Names[index])));
}

QIcon ProgramIcon()
{
    return QIcon::fromTheme(QStringLiteral("trovex"), Bundled(QStringLiteral("trovex.svg")));
}
