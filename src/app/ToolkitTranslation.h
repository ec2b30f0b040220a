#pragma once

#include <QString>

// Qt's own texts (standard buttons, key names such as "Del", the shortcut editor's prompt) in
// the language of the loaded pack, from Qt's shipped translations (qt6-translations-l10n).
// ALocale is the pack's locale ("de"); a locale Qt has no translation for leaves them English.
// Main thread only; each call replaces the translation the previous one installed.
void ApplyToolkitTranslation(const QString &ALocale);
