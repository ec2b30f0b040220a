/*
 * Checks the Options dialog's shortcuts for keys that edit text and for keys two commands share,
 * and returns the first problem as a translated message. Commands are taken in list order; for
 * each one, the text-editing test comes before the comparison with later entries, so one message
 * is given at most.
 */
#include "app/ShortCutCheck.h"

#include "foundation/yLanguage.h"

namespace {

// The keys of the text boxes. The desktop's own bindings vary by platform, so the classic set
// is named as well.
bool EditsText(const QKeySequence &AKey)
{
    // keyBindings gives every binding the platform has for a standard key, possibly several.
    static const QKeySequence::StandardKey standard[] = {
        QKeySequence::Copy,   QKeySequence::Paste,     QKeySequence::Cut,    QKeySequence::Undo,
        QKeySequence::Redo,   QKeySequence::SelectAll, QKeySequence::Delete, QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
    };
    // Parsed as portable text, so the result does not depend on the language or platform.
    static const char *const classic[] = {"Ctrl+A",   "Ctrl+C",    "Ctrl+V",   "Ctrl+X",  "Ctrl+Z",
                                          "Ctrl+Y",   "Shift+Ins", "Ctrl+Ins", "Shift+Del", "Del",
                                          "Backspace", "Shift+Backspace"};
    for (const QKeySequence::StandardKey key : standard) {
        if (QKeySequence::keyBindings(key).contains(AKey))
            return true;
    }
    for (const char *text : classic) {
        // The whole sequence is compared: only the single chord Ctrl+C matches "Ctrl+C".
        if (QKeySequence::fromString(QLatin1String(text), QKeySequence::PortableText) == AKey)
            return true;
    }
    return false;
}

QString KeyText(const QKeySequence &AKey)
{
    // As the platform writes it, so translated key names such as "Del" follow Qt's loaded
    // translation.
    return AKey.toString(QKeySequence::NativeText);
}

}

QString ShortCutConflict(const TyaNamedShortCuts &AShortCuts)
{
    for (qsizetype i = 0; i < AShortCuts.size(); ++i) {
        const auto &[name, key] = AShortCuts[i];
        // Empty shortcuts are skipped, so even two empty ones never clash.
        if (key.isEmpty())
            continue;
        if (EditsText(key))
            return GetLanguageString(QStringLiteral("rsShortCutEditsText"),
                                     QStringLiteral("%1: %2 is a key that edits text; choose another shortcut."))
                .arg(name, KeyText(key));
        // Each pair is compared once, since j starts after i: for A, B, C with B and C both on
        // Ctrl+K, the message names B and then C.
        for (qsizetype j = i + 1; j < AShortCuts.size(); ++j) {
            if (AShortCuts[j].second == key)
                return GetLanguageString(QStringLiteral("rsShortCutShared"),
                                         QStringLiteral("%1 and %2 have the same shortcut %3; choose another one for "
                                                        "one of them."))
                    .arg(name, AShortCuts[j].first, KeyText(key));
        }
    }
    return {};
}
