#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "data/Settings.h"

// The process's standard streams, as the commands of trovex-cli use them.
namespace Console {

// Exit codes of trovex-cli.
enum ExitCode : int {
    ExitOk = 0,
    // The command ran, but some of its work failed.
    ExitFailures = 1,
    // Bad arguments, a file that cannot be read, or a save folder that cannot be made or
    // written into.
    ExitUsage = 2,
    // Stopped by Ctrl-C (SIGINT), SIGTERM or SIGHUP, as shells report a death by SIGINT.
    ExitStopped = 130,
    // Stopped because the reader of standard output went away, as shells report a death by
    // SIGPIPE.
    ExitOutputClosed = 141,
};

inline const QString ProgramName = QStringLiteral("trovex-cli");

// Writes the text as UTF-8.
void WriteOut(const QString &AText);
// Standard output is a terminal: someone reads it, not a script.
bool OutputIsTerminal();
// Writes a part of a run's report ("Saving to", "All done.", the summary): on standard output
// when it is a terminal, else on standard error, so that a pipe carries only the lines a
// script reads.
void WriteReport(const QString &AText);
// From now on the report goes to standard error, on a terminal too.
void KeepReportOffOutput();
// Standard output is a pipe whose reader has gone (a write failed with EPIPE): nobody sees
// what the program writes there any more. Only with SIGPIPE ignored, else the write kills.
bool OutputClosed();
// The exit code of a command that returned AExitCode: after a write to standard output that
// failed otherwise (a full disk, a closed stream), what was to be read there is lost, which is
// said on standard error ("trovex-cli: write error: REASON") and makes a success a failure.
int CheckedExitCode(int AExitCode);
// One line on standard error, headed by the program's name.
void WriteError(const QString &AMessage);
// A warning on standard error: "trovex-cli: warning: " and the message.
void WriteWarning(const QString &AMessage);
// A line of -v/--verbose on standard error: "trovex-cli: verbose: " and the message.
void WriteVerbose(const QString &AMessage);
// One line on standard error as it is.
void WriteErrorLine(const QString &ALine);
// The text with tabs and line breaks made blanks, so that it stays one field of one line.
QString OneLineField(QString AText);
// A numeric option that is unset or within ARange; otherwise the message is in AError.
bool CheckRange(const std::optional<int> &AValue, TyaSettingRange ARange, const char *AName, QString &AError);

// Reads the file whole, "-" being standard input; on failure the reason is in AError.
bool ReadInput(const QString &AFileName, QByteArray &AData, QString &AError);

}
