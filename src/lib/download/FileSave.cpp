#include "download/FileSave.h"

#include <QFile>
#include <QFileInfo>

#include "download/ContentDisposition.h"
#include "download/DownloadRecords.h"
#include "download/PartFile.h"
#include "download/SaveNameBook.h"
#include "download/SaveNames.h"
#include "foundation/NetworkThread.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"
#include "platform/HttpClient.h"
#include "platform/PathDelim.h"

namespace {

// APattern with each "%s" replaced by the next argument, in order.
QString FormatText(const QString &APattern, const QStringList &AArgs)
{
    QString text;
    qsizetype from = 0;
    for (const QString &arg : AArgs) {
        const qsizetype at = APattern.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text += APattern.mid(from, at - from) + arg;
        from = at + 2;
    }
    return text + APattern.mid(from);
}

QString UniqueSaveName(const TyaDownloadInfo &AInfo, const QString &AUrl, const TyaResponseHeaderInfo &AAnswer,
                       const SaveNameBook::TakenTest &ATaken)
{
    const QString name = GetUniqueFileName(FileSaveName(AUrl, AInfo.TagText(), AInfo.OutputPath(), AInfo.SaveType()),
                                           QStringLiteral("(%d)"), ATaken);
    if (name.isEmpty())
        return name;
    // The answer that brought the file may name it better than its URL does.
    const QString served = ContentDispositionFileName(AAnswer.RawHeaders());
    const QString answered =
        WithContentTypeExt(served.isEmpty() ? name : WithServedFileName(name, served), MediaTypeOf(AAnswer.ContentType()));
    // The name was unique before the answer changed it; the changed one may name an existing file.
    return answered == name ? name : GetUniqueFileName(answered, QStringLiteral("(%d)"), ATaken);
}

void StoreFile(const FileSavePlan &APlan, PartFileHold &APart, const QString &AFileName)
{
    bool saved = false;
    if (APlan.OnSave) {
        QFile data(APart.FileName());
        if (!data.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Cannot read %1: %2").arg(APart.FileName(), data.errorString()));
        APlan.OnSave(AFileName, &data, saved);
    }
    // A file the handler stored goes with the part file.
    if (!saved)
        APart.MoveTo(AFileName, APlan.Names->ReplaceFiles());
}

}

QString SaveFailureText(const QString &AFileName, const QString &AUrl, const QString &AText)
{
    const QString pattern =
        GetLanguageString(QStringLiteral("rsFailedSaveFile"), QStringLiteral("Failed Save File: %s; url=%s"));
    return FormatText(pattern, {AFileName, AUrl}) + QStringLiteral("\r\n") + AText;
}

std::shared_ptr<PartFileHold> CreateDownloadPartFile(const TyaDownloadInfo &AInfo, qint64 ASize)
{
    const QString folder = AInfo.OutputPath();
    const QString name = folder.endsWith(PathDelim) ? folder : folder + PathDelim;
    if (TrimBlanks(folder).isEmpty() || !GetUrlInfo()->CheckForceFileDir(name))
        throw FileError(SaveFailureText(folder, AInfo.Url(), QStringLiteral("Error on create dir")));
    try {
        return std::make_shared<PartFileHold>(folder, ASize);
    } catch (const FileError &AError) {
        throw FileError(SaveFailureText(folder, AInfo.Url(), AError.Message()));
    }
}

FileSaveOutcome SaveDownloadedFile(const FileSavePlan &APlan, const QString &AUrl, PartFileHold &APart,
                                   const TyaResponseHeaderInfo &AAnswer)
{
    const TyaDownloadInfo &info = *APlan.Info;
    QString name = info.LocalFileName();
    FileSaveOutcome outcome;
    try {
        if (info.IgnoreExists() && !name.isEmpty() && QFileInfo::exists(name))
            return outcome;
        APlan.Names->Save(info.Id(), [&](const SaveNameBook::TakenTest &ATaken) {
            name = UniqueSaveName(info, AUrl, AAnswer, ATaken);
            // No free name is left when a million numbered ones exist.
            if (name.isEmpty() || !GetUrlInfo()->CheckForceFileDir(name)) {
                outcome.Error = SaveFailureText(name, AUrl, QStringLiteral("Error on create dir"));
                return QString();
            }
            StoreFile(APlan, APart, name);
            outcome.FileName = name;
            return name;
        });
    } catch (const std::exception &AError) {
        outcome = {QString(), SaveFailureText(name, AUrl, ExceptionText(AError))};
    }
    return outcome;
}
