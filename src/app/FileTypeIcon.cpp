#include "app/FileTypeIcon.h"

#include <QHash>
#include <QMimeDatabase>

#include "app/Icons.h"

namespace {

QMimeType TypeOfName(const QString &AName)
{
    static const QMimeDatabase Types;
    return Types.mimeTypeForFile(AName, QMimeDatabase::MatchExtension);
}

}

QIcon FileTypeIcon(const QString &AName)
{
    // Looking an icon up in the theme costs file reads; a gallery asks for the same few often.
    static QHash<QString, QIcon> Icons;
    const QMimeType type = TypeOfName(AName);
    auto found = Icons.constFind(type.name());
    if (found == Icons.cend()) {
        const QIcon generic = QIcon::fromTheme(type.genericIconName(), ThemeIcon(QStringLiteral("text-x-generic")));
        found = Icons.insert(type.name(), QIcon::fromTheme(type.iconName(), generic));
    }
    return *found;
}

bool IsImageName(const QString &AName)
{
    return TypeOfName(AName).name().startsWith(QLatin1String("image/"));
}
