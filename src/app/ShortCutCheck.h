#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <utility>

// The commands' shortcuts as the Options dialog edits them: a command name and its key.
using TyaNamedShortCuts = QList<std::pair<QString, QKeySequence>>;

// Why the shortcuts cannot be used, for the user; empty when they can. Two commands may not
// share a key (neither would then work), and no command may take a key that edits text
// (copy, paste, undo, delete and the like), or the URL and path boxes would lose it. An empty
// shortcut is always allowed.
QString ShortCutConflict(const TyaNamedShortCuts &AShortCuts);
