#pragma once

#include <QString>
#include <QStringList>

// The Chromium pages are rendered with, looked for when a run needs it: TROVEX_CHROMIUM names
// the program (an empty or missing one means none), else the first of chromium,
// chromium-browser, google-chrome and google-chrome-stable on the PATH. TROVEX_CHROMIUM_FLAGS
// adds flags of the user's, split at blanks.
struct ChromiumProgram
{
    enum Problem { Ready, Missing, RootWithSandbox };

    QString Path;
    QStringList UserFlags;

    // Chromium refuses to start as root with its sandbox on: that needs the user's
    // --no-sandbox, which is never added for them.
    Problem Check() const;
    // Why pages cannot be rendered, in words that follow the name of the feature ("--render
    // needs Chromium (the chromium package)"); empty when they can.
    QString ProblemText() const;
};

ChromiumProgram FindChromium();
