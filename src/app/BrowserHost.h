#pragma once

#include <QStringList>

// The program as a browser's native messaging host: Chromium starts it as "trovex
// chrome-extension://ID/", Firefox as "trovex MANIFEST-PATH EXTENSION-ID", with one message on
// standard input. The message is checked (ParseBrowserMessage) and handed to the running window,
// which is started when none runs; the browser gets a JSON status ({"status": "ok"} or
// {"status": "refused", "reason": ...}) on standard output. A refused message is written to the
// error log with its reason.

// Whether the program was started so (AArguments without the program's own name).
bool IsBrowserHostCall(const QStringList &AArguments);

// Serves the one message; the program's exit code. Needs a QCoreApplication, no display.
int RunBrowserHost(const QStringList &AArguments);
