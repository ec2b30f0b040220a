/*
 * Looks up language-pack texts by key, falling back to the built-in English text, fills a URL into
 * such a text, and strips mnemonic markers from captions.
 */
#include "app/PackText.h"

#include "foundation/yLanguage.h"

QString PackText(const char *AKey, const char *ABuiltIn)
{
    return GetLanguageString(QLatin1String(AKey), QString::fromUtf8(ABuiltIn));
}

QString PackTextWithUrl(const char *AKey, const char *ABuiltIn, const QString &AUrl)
{
    // The packs write "%s", which QString::arg does not fill; turned into "%1", it takes AUrl.
    return PackText(AKey, ABuiltIn).replace(QStringLiteral("%s"), QStringLiteral("%1")).arg(AUrl);
}

QString WithoutMnemonic(const QString &ACaption)
{
    QString text;
    text.reserve(ACaption.size());
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
        // A trailing "&" has no character after it and is kept; "&&Save" skips the first "&" and
        // keeps the second, giving "&Save".
        if (ACaption[i] == u'&' && i + 1 < ACaption.size())
            ++i;
        text += ACaption[i];
    }
    return text;
}
