#pragma once

#include <QString>

// Reads App.xml, the program's and the updater's info. A file that cannot be read would fail
// every later use of them (the About box, Help, the saved layout), so it is renamed to
// "App.xml.bad", kept for the user, and the program goes on with its built-in values.
// Returns what the user is told then; empty when the file could be read.
QString SetAsideUnreadableAppFile();
