/*
 * Writes the command-line program's output, report and error lines as UTF-8 to stdout and stderr.
 * Process-wide atomics remember what went wrong on stdout. WriteOut records EPIPE as a closed
 * output and keeps the errno of the first other failure, which CheckedExitCode later turns into a
 * message and a failure code. WriteReport sends the report to stdout only while stdout is a
 * terminal and KeepReportOffOutput has not been called.
 */
#include "Console.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace Console {

namespace {

std::atomic<bool> gOutputClosed{false};
std::atomic<bool> gReportOffOutput{false};
// The errno of the first failed write to standard output other than EPIPE; 0 while none.
std::atomic<int> gOutputError{0};

}

void WriteOut(const QString &AText)
{
    const QByteArray bytes = AText.toUtf8();
    // A text larger than the stream's buffer is written at once, and only fwrite tells.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0)
        return;
    // compare_exchange_strong against 0 keeps only the first error; a later failure finds a
    // nonzero value and leaves it in place.
    int none = 0;
    if (errno == EPIPE)
        gOutputClosed.store(true);
    else
        gOutputError.compare_exchange_strong(none, errno);
}

bool OutputIsTerminal()
{
    // Checked once per process and cached in a function-local static.
    static const bool terminal = isatty(fileno(stdout)) != 0;
    return terminal;
}

void WriteReport(const QString &AText)
{
    if (OutputIsTerminal() && !gReportOffOutput.load()) {
        WriteOut(AText);
        return;
    }
    const QByteArray bytes = AText.toUtf8();
    // Writes to stderr are not checked, and a failure here is never recorded.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void KeepReportOffOutput()
{
    gReportOffOutput.store(true);
}

bool OutputClosed()
{
    return gOutputClosed.load();
}

int CheckedExitCode(int AExitCode)
{
    const int error = gOutputError.load();
    if (error == 0)
        return AExitCode;
    WriteError(QStringLiteral("write error: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    // A success becomes ExitFailures; any other code, such as ExitUsage, is kept.
    return AExitCode == ExitOk ? ExitFailures : AExitCode;
}

void WriteError(const QString &AMessage)
{
    WriteErrorLine(ProgramName + QStringLiteral(": ") + AMessage);
}

void WriteWarning(const QString &AMessage)
{
    WriteError(QStringLiteral("warning: ") + AMessage);
}

void WriteVerbose(const QString &AMessage)
{
    WriteError(QStringLiteral("verbose: ") + AMessage);
}

void WriteErrorLine(const QString &ALine)
{
    const QByteArray bytes = (ALine + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString OneLineField(QString AText)
{
    // Read first: a field without line breaks or tabs, nearly every one, is not copied.
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        // Each character is replaced on its own, so "\r\n" becomes two blanks.
        if (c == u'\t' || c == u'\n' || c == u'\r')
            AText[i] = u' ';
    }
    return AText;
}

bool CheckRange(const std::optional<int> &AValue, TyaSettingRange ARange, const char *AName, QString &AError)
{
    // Clamp leaving the value unchanged means the value lies inside the range; an unset option
    // always passes.
    if (!AValue || ARange.Clamp(*AValue) == *AValue)
        return true;
    AError = QStringLiteral("%1 must be between %2 and %3").arg(QLatin1StringView(AName)).arg(ARange.Min).arg(ARange.Max);
    return false;
}

bool ReadInput(const QString &AFileName, QByteArray &AData, QString &AError)
{
    QFile file;
    bool opened = false;
    if (AFileName == u"-") {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(AFileName);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (opened) {
        AData = file.readAll();
        // A read error after a successful open also fails, and the file's error string becomes the
        // reason.
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    AError = file.errorString();
    return false;
}

}
