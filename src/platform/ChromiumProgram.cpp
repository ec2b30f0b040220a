/*
 * Finds the Chromium to render pages with and judges whether it can start. FindChromium fills Path
 * and UserFlags from the environment or the PATH, Check judges them, and ProblemText puts that
 * judgement into words.
 */
#include "platform/ChromiumProgram.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

ChromiumProgram::Problem ChromiumProgram::Check() const
{
    if (Path.isEmpty())
        return Missing;
    // Only an exact --no-sandbox entry among the user's flags counts. A flag that merely contains
    // it does not.
    if (geteuid() == 0 && !UserFlags.contains(QStringLiteral("--no-sandbox")))
        return RootWithSandbox;
    return Ready;
}

QString ChromiumProgram::ProblemText() const
{
    switch (Check()) {
    case Missing:
        return QStringLiteral("needs Chromium (the chromium package)");
    case RootWithSandbox:
        return QStringLiteral("needs TROVEX_CHROMIUM_FLAGS=--no-sandbox to run Chromium as root");
    case Ready:
        break;
    }
    return {};
}

ChromiumProgram FindChromium()
{
    ChromiumProgram program;
    program.UserFlags = qEnvironmentVariable("TROVEX_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    // A set variable decides alone, even when it is empty or names no executable file: then Path
    // stays empty and the PATH is not searched.
    if (qEnvironmentVariableIsSet("TROVEX_CHROMIUM")) {
        const QFileInfo chosen(qEnvironmentVariable("TROVEX_CHROMIUM"));
        if (chosen.isFile() && chosen.isExecutable())
            program.Path = chosen.absoluteFilePath();
        return program;
    }
    for (const char *name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"}) {
        program.Path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.Path.isEmpty())
            break;
    }
    return program;
}
