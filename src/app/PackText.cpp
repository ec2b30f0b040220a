#include "app/PackText.h"

#include "foundation/yLanguage.h"

QString PackText(const char *AKey, const char *ABuiltIn)
{
    return GetLanguageString(QLatin1String(AKey), QString::fromUtf8(ABuiltIn));
}

QString PackTextWithUrl(const char *AKey, const char *ABuiltIn, const QString &AUrl)
{
    return PackText(AKey, ABuiltIn).replace(QStringLiteral("%s"), QStringLiteral("%1")).arg(AUrl);
}
