#include "download/SaveNames.h"

#include <QStringList>

#include "platform/PathDelim.h"
#include "download/yTag.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"

namespace {

constexpr QChar kReplacement = u'#';
constexpr qsizetype kMaxSegmentBytes = 255;
// GetUniqueFileName may append up to "(1000000)".
constexpr qsizetype kUniqueSuffixBytes = 9;

// The longest prefix of AText that fits in AMaxBytes of UTF-8, never splitting a character.
QString CutToUtf8Bytes(const QString &AText, qsizetype AMaxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < AText.size()) {
        const bool pair = AText[i].isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate();
        const char16_t c = AText[i].unicode();
        const qsizetype size = pair ? 4 : (c < 0x80 ? 1 : (c < 0x800 ? 2 : 3));
        if (bytes + size > AMaxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return AText.left(i);
}

QString CutSegment(const QString &ASegment, qsizetype AMaxBytes)
{
    if (ASegment.toUtf8().size() <= AMaxBytes)
        return ASegment;
    const qsizetype dot = ASegment.lastIndexOf(u'.');
    const QString ext = dot > 0 ? ASegment.mid(dot) : QString();
    const qsizetype extBytes = ext.toUtf8().size();
    if (extBytes == 0 || extBytes >= AMaxBytes / 2)
        return CutToUtf8Bytes(ASegment, AMaxBytes);
    return CutToUtf8Bytes(ASegment.left(dot), AMaxBytes - extBytes) + ext;
}

}

QString SafeRelativePath(const QString &APath)
{
    const QStringList segments = APath.split(PathDelim, Qt::SkipEmptyParts);
    QStringList safe;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString segment = segments[i];
        if (segment == u'.' || segment == QStringLiteral(".."))
            segment.fill(kReplacement);
        const bool last = i == segments.size() - 1 && !APath.endsWith(PathDelim);
        safe.append(CutSegment(segment, last ? kMaxSegmentBytes - kUniqueSuffixBytes : kMaxSegmentBytes));
    }
    QString path = safe.join(PathDelim);
    if (APath.endsWith(PathDelim) && !path.isEmpty())
        path += PathDelim;
    return path;
}

TyaUrlHelper::TyaUrlHelper() = default;

TyaUrlHelper::~TyaUrlHelper() = default;

QString TyaUrlHelper::GetFlatSaveFileName(const QString &AUrl, const QString &AOutputPath)
{
    return CombineFilePath(AOutputPath,
                           SafeRelativePath(ReplaceInvalidFileNameChars(GetUrlFileName(AUrl), kReplacement)));
}

QString TyaUrlHelper::GetPathSaveFileName(const QString &AUrl, const QString &AOutputPath)
{
    QString path = GetUrlPath(AUrl);
    UrlToFilePath(path);
    return CombineFilePath(AOutputPath, SafeRelativePath(ReplaceInvalidPathChars(path, kReplacement)));
}

QString TyaUrlHelper::GetTagSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath)
{
    const QString folder = CombineFilePath(AOutputPath, SafeRelativePath(ATagText + PathDelim));
    return CombineFilePath(folder,
                           SafeRelativePath(ReplaceInvalidFileNameChars(GetUrlFileName(AUrl), kReplacement)));
}

QString TyaUrlHelper::GetSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath,
                                      int ASaveType)
{
    QString result;
    if (ASaveType == SaveSchemeSitePath)
        result = GetPathSaveFileName(AUrl, AOutputPath);
    else if (ASaveType == SaveSchemeTagFolder && !ATagText.isEmpty())
        result = GetTagSaveFileName(AUrl, ATagText, AOutputPath);
    else
        result = GetFlatSaveFileName(AUrl, AOutputPath);
    UrlToFilePath(result);
    if (TrimBlanks(result).isEmpty())
        result = QStringLiteral("1");
    return result;
}

QString TyaUrlHelper::GetUniqueSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath,
                                            int ASaveType)
{
    return GetUniqueFileName(GetSaveFileName(AUrl, ATagText, AOutputPath, ASaveType), QStringLiteral("(%d)"));
}

QString TyaUrlHelper::GetTagText(const QString &ATagText, const QString &AParentTag)
{
    if (TrimBlanks(ATagText).isEmpty())
        return AParentTag;
    // A delimiter inside one title is a character of its name, not a new folder level.
    QString text = ReplaceInvalidFileNameChars(ATagText, kReplacement);
    if (!AParentTag.isEmpty())
        text = CombineFilePath(AParentTag, text);
    return ReplaceInvalidPathChars(text, kReplacement);
}

QString TyaUrlHelper::GetUrlTagText(const QString &AUrl, const QString &ATagText)
{
    if (GetUrlInfo()->IsFinalPage(AUrl))
        return {};
    TyaTagManager *tags = GetTagManager();
    if (const TyaTagItem *item = tags->GetTagItem(tags->IndexOfUrl(AUrl)))
        return item->Tag;
    if (!ATagText.isEmpty())
        return ATagText;
    return ReplaceInvalidFileNameChars(GetUrlFileName(ExcludeTrailingUrlDelimiter(AUrl)), kReplacement);
}

TyaUrlHelper *GetUrlHelper()
{
    static TyaUrlHelper instance;
    return &instance;
}
