/*
 * Maps file extensions to HTTP content types and back. Each table keeps "ext=type" rows in a list
 * sorted by CompareRowText. Lookups go through two hash indexes that are rebuilt lazily after any
 * change: one keyed by RankKey of the extension, one by the ASCII-lowered content type. There are
 * three tables: the full built-in table, a short common table, and a custom table that starts
 * empty and is filled by copying rows from the full table. The single controller creates each
 * table on first use and searches them in a different order for each direction; for content type
 * to extension it falls back to Qt's MIME database.
 */
#include "download/ContentTypes.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>

#include "foundation/AsciiText.h"

namespace {

// Rows of the full table whose content type is "application/x-" and the extension without its
// dot.
constexpr const char16_t *KApplicationXFileExts =
    u".001 .301 .906 .a11 .anv .bmp .bot .c4t .c90 .cdr .cel .cgm .cit .cmp .cmx .cot .csi .cut "
    u".dbf .dbm .dbx .dcx .dgn .dib .drw .dwf .dwg .dxb .dxf .emf .epi .frm .g4 .gbr .gcd .gl2 "
    u".gp4 .hgl .hmr .hpl .hrf .icb .ico .iff .igs .img .jpe .jpg .latex .lbm .ltr .mac .mdb .mi "
    u".mil .nrf .out .pc5 .pci .pcl .pcx .pgl .pic .plt .png .ppm .ppt .pr .prn .prt .ps .ptn .ras "
    u".red .rgb .rlc .rle .rtf .sam .sat .sdw .slb .sld .smk .sty .tdf .tg4 .tga .tif .vda .vsd "
    u".vst .wb1 .wb2 .wb3 .wk3 .wk4 .wkq .wks .wmf .wp6 .wpd .wpg .wq1 .wr1 .wri .wrk .ws .xls "
    u".xlw .xwd .x_b .x_t";

// LoadItems expands each entry into one row per extension: {"audio/aiff", ".aif .aifc .aiff"}
// gives ".aif=audio/aiff", ".aifc=audio/aiff" and ".aiff=audio/aiff".
struct TyaContentTypeRows {
    const char16_t *ContentType;
    // Space-separated, each with its dot; one row per extension.
    const char16_t *FileExts;
};

// The other rows of the full table, by content type. Lookups answer these texts, so they stay
// exactly as they are, odd spellings and letter case included ("vndA.", "Model/", ".IVF").
// The media types of today's web (webp, avif, svg+xml, mp4, webm, mpeg, ogg, zip, fonts) join
// them; the table sorts itself, so the older rows keep their order.
constexpr TyaContentTypeRows KContentTypeRows[] = {
    {u"application/fractals", u".fif"},
    {u"application/futuresplash", u".spl"},
    {u"application/hta", u".hta"},
    {u"application/mac-binhex40", u".hqx"},
    {u"application/msaccess", u".mdb"},
    {u"application/msword", u".doc .dot .rtf .wiz"},
    {u"application/octet-stream", u".*"},
    {u"application/pdf", u".pdf"},
    {u"application/pics-rules", u".prf"},
    {u"application/pkcs10", u".p10"},
    {u"application/pkcs7-mime", u".p7c .p7m"},
    {u"application/pkcs7-signature", u".p7s"},
    {u"application/pkix-crl", u".crl"},
    {u"application/postscript", u".ai .eps .ps"},
    {u"application/rat-file", u".rat"},
    {u"application/sdp", u".sdp"},
    {u"application/smil", u".smi .smil"},
    {u"application/streamingmedia", u".ssm"},
    {u"application/vnd.adobe.edn", u".edn"},
    {u"application/vnd.adobe.pdx", u".pdx"},
    {u"application/vnd.adobe.rmf", u".rmf"},
    {u"application/vnd.adobe.workflow", u".awf"},
    {u"application/vnd.adobe.xdp", u".xdp"},
    {u"application/vnd.adobe.xfd", u".xfd"},
    {u"application/vnd.adobe.xfdf", u".xfdf"},
    {u"application/vnd.fdf", u".fdf"},
    {u"application/vnd.ms-excel", u".xls"},
    {u"application/vnd.ms-pki.certstore", u".sst"},
    {u"application/vnd.ms-pki.pko", u".pko"},
    {u"application/vnd.ms-pki.seccat", u".cat"},
    {u"application/vnd.ms-pki.stl", u".stl"},
    {u"application/vnd.ms-powerpoint", u".pot .ppa .pps .ppt .pwz"},
    {u"application/vnd.ms-project", u".mpd .mpp .mpt .mpw .mpx"},
    {u"application/vnd.ms-wpl", u".wpl"},
    {u"application/vnd.rn-realmedia", u".rm"},
    {u"application/vnd.rn-realmedia-vbr", u".rmvb"},
    {u"application/vnd.rn-realplayer", u".rnx"},
    {u"application/vnd.rn-realsystem-rjs", u".rjs"},
    {u"application/vnd.rn-realsystem-rjt", u".rjt"},
    {u"application/vnd.rn-realsystem-rmj", u".rmj"},
    {u"application/vnd.rn-realsystem-rmx", u".rmx"},
    {u"application/vnd.rn-recording", u".rec"},
    {u"application/vnd.rn-rn_music_package", u".rmp"},
    {u"application/vnd.rn-rsml", u".rsml"},
    {u"application/vnd.visio", u".vdx .vsd .vss .vst .vsw .vsx .vtx"},
    {u"application/vndA.rn-realmedia-secure", u".rms"},
    {u"application/x-bittorrent", u".torrent"},
    {u"application/x-cals", u".cal"},
    {u"application/x-ebx", u".etd"},
    {u"application/x-g4", u".cg4 .ig4"},
    {u"application/x-hpgl", u".hpg"},
    {u"application/x-icq", u".uin"},
    {u"application/x-internet-signup", u".ins .isp"},
    {u"application/x-iphone", u".iii"},
    {u"application/x-javascript", u".js .ls .mocha"},
    {u"application/x-laplayer-reg", u".lar"},
    {u"application/x-mmxp", u".mxp"},
    {u"application/x-ms-wmd", u".wmd"},
    {u"application/x-ms-wmz", u".wmz"},
    {u"application/x-msdownload", u".dll .exe"},
    {u"application/x-netcdf", u".cdf"},
    {u"application/x-perl", u".pl"},
    {u"application/x-pkcs12", u".p12 .pfx"},
    {u"application/x-pkcs7-certificates", u".p7b .spc"},
    {u"application/x-pkcs7-certreqresp", u".p7r"},
    {u"application/x-ps", u".eps"},
    {u"application/x-shockwave-flash", u".mfp .swf"},
    {u"application/x-stuffit", u".sit"},
    {u"application/x-troff-man", u".man"},
    {u"application/x-vpeg005", u".vpg"},
    {u"application/x-ws", u".ws2"},
    {u"application/x-x509-ca-cert", u".cer .crt .der"},
    {u"application/zip", u".zip"},
    {u"audio/aiff", u".aif .aifc .aiff"},
    {u"audio/basic", u".au .snd"},
    {u"audio/mid", u".mid .midi .rmi"},
    {u"audio/mp1", u".mp1"},
    {u"audio/mp2", u".mp2"},
    {u"audio/mp3", u".mp3"},
    {u"audio/mpeg", u".mp3"},
    {u"audio/mpegurl", u".m3u"},
    {u"audio/ogg", u".ogg"},
    {u"audio/rn-mpeg", u".mpga"},
    {u"audio/scpls", u".pls .xpl"},
    {u"audio/vnd.rn-realaudio", u".ra"},
    {u"audio/wav", u".wav"},
    {u"audio/x-la-lms", u".lmsff"},
    {u"audio/x-liquid-file", u".la1"},
    {u"audio/x-liquid-secure", u".lavs"},
    {u"audio/x-mei-aac", u".acp"},
    {u"audio/x-ms-wax", u".wax"},
    {u"audio/x-ms-wma", u".wma"},
    {u"audio/x-musicnet-download", u".mnd"},
    {u"audio/x-musicnet-stream", u".mns"},
    {u"audio/x-pn-realaudio", u".ram .rmm"},
    {u"audio/x-pn-realaudio-plugin", u".rpm"},
    {u"drawing/907", u".907"},
    {u"drawing/x-slk", u".slk"},
    {u"drawing/x-top", u".top"},
    {u"font/otf", u".otf"},
    {u"font/ttf", u".ttf"},
    {u"font/woff", u".woff"},
    {u"font/woff2", u".woff2"},
    {u"image/avif", u".avif"},
    {u"image/fax", u".fax"},
    {u"image/gif", u".gif"},
    {u"image/jpeg", u".jfif .jpe .jpeg .jpg"},
    {u"image/pnetvue", u".net"},
    {u"image/png", u".png"},
    {u"image/svg+xml", u".svg"},
    {u"image/tiff", u".tif .tiff"},
    {u"image/vnd.rn-realpix", u".rp"},
    {u"image/vnd.wap.wbmp", u".wbmp"},
    {u"image/webp", u".webp"},
    {u"image/x-icon", u".ico"},
    {u"java/*", u".class .java"},
    {u"message/rfc822", u".eml .mht .mhtml .nws"},
    {u"Model/vnd.dwf", u".dwf"},
    {u"text/asa", u".asa"},
    {u"text/asp", u".asp"},
    {u"text/css", u".css"},
    {u"text/h323", u".323"},
    {u"text/html", u".htm .html .htx .jsp .plg .stm .xhtml"},
    {u"text/iuls", u".uls"},
    {u"text/plain", u".sol .sor .txt"},
    {u"text/scriptlet", u".wsc"},
    {u"text/vnd.rn-realtext", u".rt"},
    {u"text/vnd.rn-realtext3d", u".r3t"},
    {u"text/vnd.wap.wml", u".wml"},
    {u"text/webviewhtml", u".htt"},
    {u"text/x-component", u".htc"},
    {u"text/x-ms-odc", u".odc"},
    {u"text/x-vcard", u".vcf"},
    {u"text/xml",
     u".biz .cml .dcd .dtd .ent .fo .math .mml .mtx .rdf .spp .svg .tld .tsd "
     u".vml .vxml .wsdl .xdr .xml .xq .xql .xquery .xsd .xsl .xslt"},
    {u"video/avi", u".avi"},
    {u"video/mp4", u".mp4"},
    {u"video/mpeg", u".mp2v .mpv2"},
    {u"video/mpeg4", u".m4e .mp4"},
    {u"video/mpg", u".mpeg .mpg .mpv"},
    {u"video/vnd.rn-realvideo", u".rv"},
    {u"video/webm", u".webm"},
    {u"video/x-ivf", u".IVF"},
    {u"video/x-mpeg", u".m1v .m2v .mpe .mps"},
    {u"video/x-mpg", u".mpa"},
    {u"video/x-ms-asf", u".asf .asx"},
    {u"video/x-ms-wm", u".wm"},
    {u"video/x-ms-wmv", u".wmv"},
    {u"video/x-ms-wmx", u".wmx"},
    {u"video/x-ms-wvx", u".wvx"},
    {u"video/x-sgi-movie", u".movie"},
};

// Ready-made rows of the common table; several differ from the full table's first row for the
// extension. For example, ".mp4" is "video/mpeg4" here, while in the full table ".mp4=video/mp4"
// sorts first.
constexpr const char16_t *KCommonRows[] = {
    u".avi=video/avi",
    u".bmp=application/x-bmp",
    u".css=text/css",
    u".doc=application/msword",
    u".exe=application/x-msdownload",
    u".gif=image/gif",
    u".ico=image/x-icon",
    u".jpg=image/jpeg",
    u".js=application/x-javascript",
    u".html=text/html",
    u".midi=audio/mid",
    u".mp3=audio/mp3",
    u".mp4=video/mpeg4",
    u".mpeg=video/mpg",
    u".pdf=application/pdf",
    u".png=image/png",
    u".ppt=application/vnd.ms-powerpoint",
    u".rm=application/vnd.rn-realmedia",
    u".rmvb=application/vnd.rn-realmedia-vbr",
    u".swf=application/x-shockwave-flash",
    u".torrent=application/x-bittorrent",
    u".wav=audio/wav",
    u".wma=audio/x-ms-wma",
    u".xls=application/vnd.ms-excel",
    u".xml=text/xml",
};

// Position of one character in the row order: punctuation and symbols, then digits, then
// letters; letter case never counts.
int CharRank(QChar AChar)
{
    // Every lookup ranks a few characters of several rows, nearly all ASCII: those are ranked
    // without the Unicode tables, in the same order.
    if (AChar.unicode() < 0x80) {
        // The group sits above bit 16, so it outweighs the character. '.' (0x2E) ranks 0x2E, '4'
        // ranks 0x10034 and 'A' folds to 'a' for 0x20061, so "mp4" sorts before "mpa" and '_'
        // sorts before any digit despite ASCII order.
        const char16_t folded = LowerAscii(AChar.unicode());
        const int group = folded >= u'0' && folded <= u'9' ? 1 : folded >= u'a' && folded <= u'z' ? 2 : 0;
        return (group << 16) | folded;
    }
    // QChar is 16 bits, so the folded code always fits below the group bits and RankKey can keep
    // just the low 16 bits.
    const QChar folded = AChar.toCaseFolded();
    const int group = folded.isNumber() ? 1 : folded.isLetter() ? 2 : 0;
    return (group << 16) | folded.unicode();
}

// Compares rank by rank over the common length; if that is all equal, the shorter text comes
// first. Rows are compared whole, so ".js=..." precedes ".jsp=..." because '=' (group 0) ranks
// below 'p'.
int CompareRowText(QStringView ALeft, QStringView ARight)
{
    const qsizetype common = std::min(ALeft.size(), ARight.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int diff = CharRank(ALeft[i]) - CharRank(ARight[i]);
        if (diff != 0)
            return diff;
    }
    return ALeft.size() < ARight.size() ? -1 : ALeft.size() > ARight.size() ? 1 : 0;
}

// Comparator shape std::lower_bound needs: element first, searched text second.
bool RowLess(const QString &ARow, QStringView AText)
{
    return CompareRowText(ARow, AText) < 0;
}

// Different lengths never match; otherwise every character is compared after LowerAscii.
bool SameTextAscii(QStringView ALeft, QStringView ARight)
{
    if (ALeft.size() != ARight.size())
        return false;
    for (qsizetype i = 0; i < ALeft.size(); ++i)
        if (LowerAscii(ALeft[i].unicode()) != LowerAscii(ARight[i].unicode()))
            return false;
    return true;
}

// Texts that rank equal character by character (CharRank) fold to the same key.
QString RankKey(QStringView AText)
{
    // Dropping the group bits loses nothing, because the group follows from the folded character;
    // so two texts have equal keys exactly when CompareRowText finds them equal. ".JPG" and ".jpg"
    // both give ".jpg".
    QString key(AText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i)
        key[i] = QChar(CharRank(AText[i]) & 0xFFFF);
    return key;
}

// Texts equal to each other ignoring ASCII case (SameTextAscii) give the same key.
QString AsciiLowerKey(QStringView AText)
{
    // Content types fold only through LowerAscii, unlike extensions, which fold through CharRank:
    // "Image/JPEG" and "image/jpeg" share a key.
    QString key(AText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i)
        key[i] = QChar(LowerAscii(AText[i].unicode()));
    return key;
}

// False for a row without "=": it has neither extension nor content type.
bool SplitRow(QStringView ARow, QStringView &AFileExt, QStringView &AContentType)
{
    // Splits at the first '=', so an extension never holds '=' while the content type keeps any
    // later one.
    const qsizetype separator = ARow.indexOf(u'=');
    if (separator < 0)
        return false;
    AFileExt = ARow.first(separator);
    AContentType = ARow.sliced(separator + 1);
    return true;
}

QString MakeRow(QStringView AFileExt, QStringView AContentType)
{
    QString row;
    // Reserves the exact final length so the three appends do not reallocate.
    row.reserve(AFileExt.size() + 1 + AContentType.size());
    row.append(AFileExt).append(u'=').append(AContentType);
    return row;
}

}

TyaCustomHttpFileInfo::TyaCustomHttpFileInfo() = default;

TyaCustomHttpFileInfo::~TyaCustomHttpFileInfo() = default;

int TyaCustomHttpFileInfo::Count() const
{
    return int(FList.size());
}

void TyaCustomHttpFileInfo::Clear()
{
    // Resetting FIndexed makes the next lookup rebuild the now-empty indexes.
    FList.clear();
    FIndexed = false;
}

void TyaCustomHttpFileInfo::AddItem(const QString &AText)
{
    // lower_bound keeps FList sorted. A row that ranks equal to an existing one (same text up to
    // letter case) is dropped, so the first one added stays.
    const auto place = std::lower_bound(FList.begin(), FList.end(), QStringView(AText), RowLess);
    if (place != FList.end() && CompareRowText(*place, AText) == 0)
        return;
    FList.insert(place, AText);
    // Insertion shifts the indexes' stored positions, so both indexes must be rebuilt.
    FIndexed = false;
}

QString TyaCustomHttpFileInfo::GetContentTypeByFileExt(const QString &AFileExt) const
{
    const int index = IndexOfFileExt(AFileExt);
    // The found row starts with an extension whose RankKey equals AFileExt's and so has the same
    // length; skipping that length plus the '=' leaves the content type. ".JPG" →
    // ".jpg=image/jpeg" → "image/jpeg".
    return index < 0 ? QString() : FList[index].sliced(AFileExt.size() + 1);
}

QString TyaCustomHttpFileInfo::GetFileExtByContentType(const QString &AContentType) const
{
    BuildIndexes();
    // Returns the extension of the first sorted row with that content type. In the full table
    // "image/jpeg" gives ".jfif", since ".jfif=" sorts before ".jpe=", ".jpeg=" and ".jpg=".
    const auto place = FContentTypeIndex.constFind(AsciiLowerKey(AContentType));
    if (place == FContentTypeIndex.cend())
        return {};
    const QString &row = FList[*place];
    return row.first(row.indexOf(u'='));
}

int TyaCustomHttpFileInfo::IndexOfFileExt(const QString &AFileExt) const
{
    // Row extensions never contain '=' (SplitRow splits at the first one), so such input can match
    // nothing.
    if (AFileExt.contains(u'='))
        return -1;
    BuildIndexes();
    return FExtIndex.value(RankKey(AFileExt), -1);
}

void TyaCustomHttpFileInfo::BuildIndexes() const
{
    // A const method that refills cached members; the stored indexes are FList positions and stay
    // valid only until the next AddItem or Clear.
    if (FIndexed)
        return;
    FExtIndex.clear();
    FContentTypeIndex.clear();
    FExtIndex.reserve(FList.size());
    FContentTypeIndex.reserve(FList.size());
    QStringView fileExt;
    QStringView contentType;
    // From the last row to the first, so the first row of a key is the one left.
    for (int i = int(FList.size()) - 1; i >= 0; --i) {
        // A row without '=' stays in FList and counts in Count(), but no lookup can reach it.
        if (!SplitRow(FList[i], fileExt, contentType))
            continue;
        FExtIndex.insert(RankKey(fileExt), i);
        FContentTypeIndex.insert(AsciiLowerKey(contentType), i);
    }
    FIndexed = true;
}

const QStringList &TyaCustomHttpFileInfo::Items() const
{
    return FList;
}

// The custom table loads nothing; it gets rows only through AddItem.
void TyaCustomHttpFileInfo::LoadItems()
{
}

TyaHttpFileInfo::TyaHttpFileInfo()
{
    // Filled during construction, so the table is complete before any lookup.
    LoadItems();
}

void TyaHttpFileInfo::LoadItems()
{
    // Each listed extension becomes "application/x-" plus the extension without its dot: ".x_b"
    // gives ".x_b=application/x-x_b".
    for (QStringView fileExt : QStringView(KApplicationXFileExts).split(u' ', Qt::SkipEmptyParts)) {
        QString row = MakeRow(fileExt, u"application/x-");
        row.append(fileExt.sliced(1));
        AddItem(row);
    }
    // An extension in several content types keeps one row per type. ".mdb" gives
    // ".mdb=application/msaccess" and ".mdb=application/x-mdb"; the first sorts first ('m' < 'x')
    // and answers extension lookups.
    for (const TyaContentTypeRows &rows : KContentTypeRows)
        for (QStringView fileExt : QStringView(rows.FileExts).split(u' ', Qt::SkipEmptyParts))
            AddItem(MakeRow(fileExt, rows.ContentType));
}

TyaCommonHttpFileInfo::TyaCommonHttpFileInfo()
{
    LoadItems();
}

void TyaCommonHttpFileInfo::LoadItems()
{
    // Each literal is null-terminated, which is what fromUtf16 without a size reads.
    for (const char16_t *row : KCommonRows)
        AddItem(QString::fromUtf16(row));
}

TyaHttpInfoController::TyaHttpInfoController() = default;

TyaHttpInfoController::~TyaHttpInfoController() = default;

QString TyaHttpInfoController::GetFileExtByContentType(const QString &AContentType)
{
    // The common table goes first here, so "image/jpeg" answers ".jpg" rather than the full
    // table's ".jfif". An empty answer means not found, and the next table is tried.
    const TyaCustomHttpFileInfo *tables[] = {CommonHttpFileInfo(), CustomHttpFileInfo(), HttpFileInfo()};
    for (const TyaCustomHttpFileInfo *table : tables) {
        QString fileExt = table->GetFileExtByContentType(AContentType);
        if (!fileExt.isEmpty())
            return fileExt;
    }
    // Otherwise the first suffix known to Qt's MIME database, or empty when it knows the type by
    // no name or alias.
    return SystemFileExts(AContentType).value(0);
}

QStringList TyaHttpInfoController::SystemFileExts(const QString &AContentType)
{
    // Content types are compared without regard to case, but the database finds a name or an
    // alias only as written there ("image/x-MS-bmp"): every name and alias, lowered, to its type.
    static const QHash<QString, QString> names = [] {
        // Built once on the first call. When two names or aliases lower to the same text, the
        // later insert wins.
        QHash<QString, QString> lowered;
        for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
            lowered.insert(type.name().toLower(), type.name());
            for (const QString &alias : type.aliases())
                lowered.insert(alias.toLower(), type.name());
        }
        return lowered;
    }();
    const QString name = names.value(AContentType.toLower());
    if (name.isEmpty())
        return {};
    // Looked up by the canonical name as the database writes it, which the lowered map supplies.
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    QStringList fileExts;
    for (const QString &suffix : type.suffixes())
        fileExts.append(u'.' + suffix);
    return fileExts;
}

QString TyaHttpInfoController::GetContentTypeByFileExt(const QString &AFileExt)
{
    // The custom table goes first here, so after AddCustomFileExt(".mp4") the answer is the full
    // table's "video/mp4" instead of the common table's "video/mpeg4".
    const TyaCustomHttpFileInfo *tables[] = {CustomHttpFileInfo(), CommonHttpFileInfo(), HttpFileInfo()};
    for (const TyaCustomHttpFileInfo *table : tables) {
        QString contentType = table->GetContentTypeByFileExt(AFileExt);
        if (!contentType.isEmpty())
            return contentType;
    }
    return {};
}

void TyaHttpInfoController::AddCustomFileExt(const QString &AFileExt)
{
    TyaCustomHttpFileInfo *custom = CustomHttpFileInfo();
    // An extension already in the custom table (equal by RankKey) adds nothing again.
    if (custom->IndexOfFileExt(AFileExt) >= 0)
        return;
    QStringView fileExt;
    QStringView contentType;
    // Copies every full-table row for that extension, one per content type. An extension the full
    // table lacks adds nothing.
    for (const QString &row : HttpFileInfo()->Items())
        if (SplitRow(row, fileExt, contentType) && SameTextAscii(fileExt, AFileExt))
            custom->AddItem(row);
}

const TyaHttpFileInfo *TyaHttpInfoController::HttpFileInfo()
{
    // Each table is built on its first request and lives as long as the controller.
    if (!FHttpFileInfo)
        FHttpFileInfo = std::make_unique<TyaHttpFileInfo>();
    return FHttpFileInfo.get();
}

const TyaCommonHttpFileInfo *TyaHttpInfoController::CommonHttpFileInfo()
{
    if (!FCommonHttpFileInfo)
        FCommonHttpFileInfo = std::make_unique<TyaCommonHttpFileInfo>();
    return FCommonHttpFileInfo.get();
}

TyaCustomHttpFileInfo *TyaHttpInfoController::CustomHttpFileInfo()
{
    if (!FCustomHttpFileInfo)
        FCustomHttpFileInfo = std::make_unique<TyaCustomHttpFileInfo>();
    return FCustomHttpFileInfo.get();
}

TyaHttpInfoController *GetHttpInfoController()
{
    // One controller for the program, created on the first call and destroyed at exit.
    static TyaHttpInfoController instance;
    return &instance;
}
