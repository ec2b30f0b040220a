#include "Console.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace Console {

namespace {

std::atomic<bool> gOutputClosed{false};

}

void WriteOut(const QString &AText)
{
    const QByteArray bytes = AText.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    if (std::fflush(stdout) != 0 && errno == EPIPE)
        gOutputClosed.store(true);
}

bool OutputClosed()
{
    return gOutputClosed.load();
}

void WriteError(const QString &AMessage)
{
    WriteErrorLine(ProgramName + QStringLiteral(": ") + AMessage);
}

void WriteWarning(const QString &AMessage)
{
    WriteError(QStringLiteral("warning: ") + AMessage);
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
        if (c == u'\t' || c == u'\n' || c == u'\r')
            AText[i] = u' ';
    }
    return AText;
}

bool CheckRange(const std::optional<int> &AValue, TyaSettingRange ARange, const char *AName, QString &AError)
{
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
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    AError = file.errorString();
    return false;
}

}
