#include "download/SaveNames.h"

#include <QStringList>

#include <algorithm>

#include "platform/PathDelim.h"
#include "download/ContentTypes.h"
#include "download/PartFile.h"
#include "download/yTag.h"
#include "foundation/PercentDecoding.h"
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

// The query and the fragment name no file: "b.jpg?w=800" and "b.jpg#top" are saved as "b.jpg".
QString UrlWithoutQuery(const QString &AUrl)
{
    const auto end = std::find_if(AUrl.begin(), AUrl.end(), [](QChar AChar) { return AChar == u'?' || AChar == u'#'; });
    return AUrl.left(end - AUrl.begin());
}

// One URL segment as a file name: decoded, with what a file name cannot hold or show replaced.
QString SegmentFileName(QStringView ASegment)
{
    return ReplaceHiddenChars(ReplaceInvalidFileNameChars(DecodeFileNamePercents(ASegment), kReplacement),
                              kReplacement);
}

// AFileName placed after the folder part of ASaveName, cut to fit as every save name is.
QString ReplaceFileName(const QString &ASaveName, const QString &AFileName)
{
    return ASaveName.left(ASaveName.lastIndexOf(PathDelim) + 1) + SafeRelativePath(AFileName);
}

// An extension of an address that makes what it serves (a page, a script), not of a file.
bool IsScriptFileExt(const QString &AFileExt)
{
    return AFileExt.compare(u".cgi", Qt::CaseInsensitive) == 0
           || GetUrlInfo()->GetFileTypesByName(QStringLiteral("HTML"))->CheckExists(AFileExt);
}

}

QString SafeRelativePath(const QString &APath)
{
    const QStringList segments = APath.split(PathDelim, Qt::SkipEmptyParts);
    QStringList safe;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // First, so that what is left is judged ("\u200B.." is ".."); a segment of nothing else
        // stays one.
        QString segment = ReplaceHiddenChars(segments[i], kReplacement);
        if (segment.isEmpty())
            segment = kReplacement;
        if (segment == u'.' || segment == QStringLiteral(".."))
            segment.fill(kReplacement);
        // The next run's sweep would take a file of the part files' form for a leftover.
        if (segment.startsWith(QStringView(PartFilePrefix), Qt::CaseInsensitive))
            segment[0] = kReplacement;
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
    return CombineFilePath(AOutputPath, SafeRelativePath(UrlFileName(AUrl)));
}

QString TyaUrlHelper::GetPathSaveFileName(const QString &AUrl, const QString &AOutputPath)
{
    // Segment by segment, so that a decoded delimiter can never make a folder.
    QStringList segments;
    const QString path = GetUrlPath(UrlWithoutQuery(AUrl));
    for (QStringView segment : QStringView(path).split(u'/'))
        segments.append(SegmentFileName(segment));
    return CombineFilePath(AOutputPath, SafeRelativePath(segments.join(PathDelim)));
}

QString TyaUrlHelper::GetTagSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath)
{
    const QString folder = CombineFilePath(AOutputPath, SafeRelativePath(ATagText + PathDelim));
    return CombineFilePath(folder, SafeRelativePath(UrlFileName(AUrl)));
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

QString UrlFileName(const QString &AUrl)
{
    return SegmentFileName(GetUrlFileName(UrlWithoutQuery(AUrl)));
}

QString FileSaveName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath, int ASaveType)
{
    const QString name = GetUrlHelper()->GetSaveFileName(AUrl, ATagText, AOutputPath, ASaveType);
    return name.endsWith(PathDelim) ? name + QStringLiteral("index") : name;
}

QString WithServedFileName(const QString &ASaveName, const QString &AServedName)
{
    // Only the last part: a server names a file, never a folder to put it in.
    const QString name = TrimBlanks(ReplaceHiddenChars(
        AServedName.mid(qMax(AServedName.lastIndexOf(u'/'), AServedName.lastIndexOf(u'\\')) + 1), kReplacement));
    // "." and ".." name folders, no file: the address names it then.
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; }))
        return ASaveName;
    return ReplaceFileName(ASaveName, ReplaceInvalidFileNameChars(name, kReplacement));
}

QString WithContentTypeExt(const QString &ASaveName, const QString &AMediaType)
{
    TyaHttpInfoController *types = GetHttpInfoController();
    const qsizetype nameStart = ASaveName.lastIndexOf(PathDelim) + 1;
    const qsizetype dot = ASaveName.lastIndexOf(u'.');
    // A leading dot starts a hidden name, not an extension.
    const qsizetype extStart = dot > nameStart ? dot : ASaveName.size();
    const QString fileExt = ASaveName.mid(extStart);
    if (fileExt.size() > 1 && !IsScriptFileExt(fileExt))
        return ASaveName;
    // The table's first extension of plain text is a rare format's (".sol").
    QString ext = AMediaType.compare(u"text/plain", Qt::CaseInsensitive) == 0 ? QStringLiteral(".txt")
                  : AMediaType.isEmpty()                                    ? QString()
                                                                            : types->GetFileExtByContentType(AMediaType);
    // ".*" stands for any file, which is no extension to give one.
    if (ext.contains(u'*'))
        ext.clear();
    if (nameStart == ASaveName.size())
        return ASaveName + (ext.isEmpty() ? QStringLiteral(".tmp") : ext);
    if (ext.isEmpty())
        return ASaveName;
    return ReplaceFileName(ASaveName, ASaveName.mid(nameStart, extStart - nameStart) + ext);
}

TyaUrlHelper *GetUrlHelper()
{
    static TyaUrlHelper instance;
    return &instance;
}
