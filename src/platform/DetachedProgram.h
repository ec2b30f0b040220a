#pragma once

#include <QString>
#include <QStringList>

// Starts AProgram with AArguments as a process of its own: a new session, standard input, output
// and error on /dev/null, not a child of this process. A program started by a browser's native
// messaging host must not share the browser's process group (a signal to it would end the window)
// or its pipes (the browser reads the host's output as messages). False when it could not start.
bool StartDetachedProgram(const QString &AProgram, const QStringList &AArguments);
