/*
 * Holds the program's file-type sets and its rules for links. Each TyaFileTypes keeps its
 * extensions twice: once as a list, for Text and Count, and once as a hash set of keys made by
 * ExtKey. A lookup therefore folds an extension once and then asks one set, or every set in turn.
 * Each built-in set is defined by one macro and filled in its own constructor. TyaUrlInfo builds
 * one of each in a fixed order, keeps the HTML set aside for IsFinalPage, and normalises links in
 * CheckUrl. CheckForceFileDir, Lock and UnLock share one mutex.
 */
#include "foundation/yUrlInfo.h"

#include <QDir>
#include <QMutexLocker>

#include "foundation/AsciiText.h"
#include "foundation/UrlReference.h"
#include "foundation/yLanguage.h"
#include "platform/PathDelim.h"
#include "foundation/yUrlUtils.h"

namespace {

// Splits a file-type text into its items: ";" and line breaks separate, a part enclosed in
// quotes is one item, empty items are dropped.
QStringList SplitFileTypeText(const QString &AText)
{
    // started records whether the current item has begun, so that ";;" adds nothing but a quoted
    // empty part ("") still gives an empty item.
    QStringList items;
    QString item;
    bool started = false;
    // finish appends the item only if it was started, then resets for the next one; it runs at
    // each separator and once after the loop.
    const auto finish = [&] {
        if (started)
            items.append(item);
        item.clear();
        started = false;
    };
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u';' || c == u'\r' || c == u'\n') {
            finish();
        } else if ((c == u'"' || c == u'\'') && TrimBlanks(item).isEmpty()) {
            const qsizetype close = AText.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? AText.size() : close;
            item = AText.mid(i + 1, end - i - 1);
            started = true;
            i = end;
        } else {
            item += c;
            started = true;
        }
    }
    finish();
    return items;
}

bool ContainsIgnoringCase(const QStringList &AList, const QString &AText)
{
    return AList.contains(AText, Qt::CaseInsensitive);
}

}

TyaFileTypes::TyaFileTypes() = default;

TyaFileTypes::~TyaFileTypes() = default;

bool TyaFileTypes::IsEmpty() const
{
    return FFileTypes.isEmpty();
}

int TyaFileTypes::Count() const
{
    return int(FFileTypes.size());
}

QString TyaFileTypes::Name() const
{
    return GetName();
}

QString TyaFileTypes::DisplayName() const
{
    return GetDisplayName();
}

QString TyaFileTypes::Description() const
{
    return GetDescription();
}

// Empty entries are left out, so the join never yields ";;".
QString TyaFileTypes::Text() const
{
    QStringList items;
    for (const QString &ext : FFileTypes) {
        if (!ext.isEmpty())
            items.append(ext);
    }
    return items.join(u';');
}

void TyaFileTypes::SetText(const QString &AValue)
{
    QStringList extensions;
    for (const QString &item : SplitFileTypeText(AValue)) {
        const QString ext = TrimBlanks(item);
        // Each trimmed item gets a leading dot unless it has one: " jpg " becomes ".jpg", and
        // ".png" stays as it is.
        extensions.append(ext.startsWith(u'.') ? ext : u'.' + ext);
    }
    SetExtensions(extensions);
}

// FFileTypes keeps the entries as given. FKeys holds their ExtKey forms, so ".JPG" and ".jpg"
// count twice in Count but share one key ".jpg". An entry whose key is empty adds no key.
void TyaFileTypes::SetExtensions(const QStringList &AExtensions)
{
    FFileTypes = AExtensions;
    FKeys.clear();
    for (const QString &ext : AExtensions) {
        if (QString key = ExtKey(ext); !key.isEmpty())
            FKeys.insert(std::move(key));
    }
}

// The fast path returns the text itself when it is longer than one character, starts with ".", and
// holds only non-blank ASCII with no capital letters. Otherwise the text is trimmed, given a dot
// and folded: ".JPG" becomes ".jpg", "jpg" becomes ".jpg", and "  " becomes empty.
QString TyaFileTypes::ExtKey(const QString &AFileExt)
{
    // Nearly every extension of a link (".jpg") is its own key: no copy is made of it.
    const bool isKey = AFileExt.size() > 1 && AFileExt[0] == u'.'
                       && std::all_of(AFileExt.begin(), AFileExt.end(), [](QChar AChar) {
                              return AChar.unicode() > 32 && AChar.unicode() < 128 && !IsUpperAscii(AChar.unicode());
                          });
    if (isKey)
        return AFileExt;
    QString ext = TrimBlanks(AFileExt);
    if (ext.isEmpty())
        return ext;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    // Case folded, as a comparison without regard to case folds both sides.
    return ext.toCaseFolded();
}

// An empty key never matches, so an extension that folds to nothing is unknown to every set.
bool TyaFileTypes::HasExtKey(const QString &AKey) const
{
    return !AKey.isEmpty() && FKeys.contains(AKey);
}

// The set's QString keys reach this as QStringView, so hashing builds no new text. Each UTF-16
// unit is mixed in whole.
size_t TyaFileTypes::TKeyHash::operator()(QStringView AKey) const noexcept
{
    // FNV-1a over the UTF-16 units.
    size_t hash = 14695981039346656037ULL;
    for (const QChar c : AKey) {
        hash ^= c.unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool TyaFileTypes::CheckExists(const QString &AFileExt) const
{
    return HasExtKey(ExtKey(AFileExt));
}

// GetUrlFileExt gives empty for a link with a query, a fragment or no dot after its last slash; no
// set then claims the link.
bool TyaFileTypes::CheckExistsByUrl(const QString &AUrl) const
{
    const QString ext = GetUrlFileExt(AUrl);
    return !ext.isEmpty() && CheckExists(ext);
}

// Empty here. The base constructor does not call it, and each built-in constructor calls its own
// override, because a virtual call made from this base's constructor would not reach a subclass.
void TyaFileTypes::InitFileTypes()
{
}

QString TyaFileTypes::GetName() const
{
    return {};
}

QString TyaFileTypes::GetDisplayName() const
{
    return {};
}

QString TyaFileTypes::GetDescription() const
{
    return {};
}

// For each built-in set, the constructor splits the space-separated literal into extensions. The
// name is a fixed key for GetFileTypesByName. The display name is looked up in the loaded language
// pack at each call, with the English text as fallback, so it follows a pack loaded later.
#define TYA_DEFINE_BUILTIN_FILE_TYPES(ClassName, NameText, Key, DisplayText, Extensions)   \
    ClassName::ClassName() { InitFileTypes(); }                                            \
    void ClassName::InitFileTypes() { SetExtensions(QStringLiteral(Extensions).split(u' ')); } \
    QString ClassName::GetName() const { return QStringLiteral(NameText); }                 \
    QString ClassName::GetDisplayName() const                                               \
    {                                                                                       \
        return GetLanguageString(QStringLiteral(Key), QStringLiteral(DisplayText));        \
    }

// The lists use single spaces; a doubled space would add an empty entry, which Count includes but
// Text and the key set skip. TyaUrlInfo's constructor finds the HTML set by its name "HTML".
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaImageFileTypes, "Image", "rsImageFileTypesName", "Image Files",
                              ".jpg .jpeg .bmp .png .jpe")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaAudioFileTypes, "Audio", "rsAudioFileTypesName", "Audio Files",
                              ".mp3 .wma .wav .mid .midi .mp2 .au .snd .ogg .ram .aiff .sgt .asf .rmi")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaVideoFileTypes, "Video", "rsVideoFileTypesName", "Video Files",
                              ".rmvb .avi .mpeg .mpg .mov .mpe .swf")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaHTMLFileTypes, "HTML", "rsHTMLFileTypesName", "HTML Files",
                              ".html .htm .xml .php .php3 .asp .aspx .jsp .mspx .js .css .xsl .shtml "
                              ".shtm .cfm .htx .nsf .phtml .frm .wml")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaArchiveFileTypes, "Archive", "rsArchiveFileTypesName", "Archive Files",
                              ".zip .rar .arj .lha .gz .z .iso .cab")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaDocsFileTypes, "Docs", "rsDocsFileTypesName", "Doc Files",
                              ".doc .xls .pdf .docx .xlsx .ppt .pptx .txt .mdb")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaExecutablesFileTypes, "Executables", "rsExecutablesFileTypesName",
                              "Executable Files", ".exe .com")
TYA_DEFINE_BUILTIN_FILE_TYPES(TyaGraphicFileTypes, "Graphic", "rsGraphicFileTypesName", "Graphic Files",
                              ".ico .psd .psp .tif .tiff .wmf .cur .ani .gif")

#undef TYA_DEFINE_BUILTIN_FILE_TYPES

TyaUrlInfo::TyaUrlInfo()
    : FUrlSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                  QStringLiteral("mailto"), QStringLiteral("news"), QStringLiteral("nntp"),
                  QStringLiteral("gopher")}
{
    // This order is the index order of GetFileTypes and the order in which IsKnownExtKey asks the
    // sets.
    FList.push_back(std::make_unique<TyaImageFileTypes>());
    FList.push_back(std::make_unique<TyaAudioFileTypes>());
    FList.push_back(std::make_unique<TyaVideoFileTypes>());
    FList.push_back(std::make_unique<TyaHTMLFileTypes>());
    FList.push_back(std::make_unique<TyaArchiveFileTypes>());
    FList.push_back(std::make_unique<TyaDocsFileTypes>());
    FList.push_back(std::make_unique<TyaExecutablesFileTypes>());
    FList.push_back(std::make_unique<TyaGraphicFileTypes>());
    // FHtmlTypes points into FList and lives as long as this object. IsFinalPage uses it
    // unchecked, so the "HTML" set must be among those added above.
    FHtmlTypes = GetFileTypesByName(QStringLiteral("HTML"));
}

int TyaUrlInfo::Count() const
{
    return int(FList.size());
}

bool TyaUrlInfo::CheckIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count();
}

TyaFileTypes *TyaUrlInfo::GetFileTypes(int AIndex) const
{
    // An index out of range gives nullptr.
    return CheckIndex(AIndex) ? FList[AIndex].get() : nullptr;
}

TyaFileTypes *TyaUrlInfo::GetFileTypesByName(const QString &AName) const
{
    for (const auto &types : FList) {
        // The first set whose name matches, ignoring case, is returned: "html" finds the HTML set.
        if (types->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return types.get();
    }
    return nullptr;
}

bool TyaUrlInfo::IsKnownFileExt(const QString &AFileExt) const
{
    return IsKnownExtKey(TyaFileTypes::ExtKey(AFileExt));
}

bool TyaUrlInfo::IsKnownExtKey(const QString &AKey) const
{
    return std::any_of(FList.begin(), FList.end(), [&](const auto &types) { return types->HasExtKey(AKey); });
}

QString TyaUrlInfo::GetDefaultFileTypes() const
{
    // Wider than the "Image" set, which predates gif, webp, avif and svg on the web's pages.
    return QStringLiteral(".jpg;.jpeg;.jpe;.png;.bmp;.gif;.webp;.avif;.svg");
}

bool TyaUrlInfo::IsHttpUrl(const QString &AUrl)
{
    // The test trims blanks and then checks the prefix, ignoring case, so both "http:" and
    // "HTTPS:" links pass.
    return TrimBlanks(AUrl).startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
}

bool TyaUrlInfo::IsFirstPage(const QString &AUrl)
{
    const qsizetype scheme = AUrl.indexOf(QStringLiteral("://"));
    return AUrl.indexOf(u'/', scheme < 0 ? 0 : scheme + 3) < 0;
}

bool TyaUrlInfo::IsFinalPage(const QString &AUrl) const
{
    if (IsFirstPage(AUrl))
        return false;
    const QString key = TyaFileTypes::ExtKey(GetUrlFileExt(AUrl));
    return !key.isEmpty() && !FHtmlTypes->HasExtKey(key) && IsKnownExtKey(key);
}

QString TyaUrlInfo::GetComineUrl(const QString &AHost, const QString &AUrl)
{
    if (AHost.isEmpty())
        return AUrl;
    return IncludeTrailingUrlDelimiter(AHost) + RemoveUrlDotPrefix(AUrl);
}

// A blank link leaves AUrl untouched, surrounding blanks included.
void TyaUrlInfo::CheckUrl(QString &AUrl, const QString &ABase) const
{
    QString url = TrimBlanks(AUrl);
    if (url.isEmpty())
        return;
    // When IsBaseUrl accepts ABase, the link is cleaned the way a browser reads it and is later
    // resolved against ABase; otherwise ABase is only a host to join to.
    const bool resolve = IsBaseUrl(ABase);
    if (resolve) {
        // The link extractor hands values on raw; browsers also drop line breaks and tabs, and
        // read a backslash as a slash.
        url = DecodeCharacterReferences(url);
        url.remove(u'\t').remove(u'\n').remove(u'\r');
        url = WithBrowserSlashes(TrimBlanks(url), ABase);
    }
    // Spaces become "%20" in every branch, before the scheme test, so absolute links leave with
    // them encoded as well.
    url.replace(u' ', QStringLiteral("%20"));
    // AUrl is set here so that the early return below still hands back the trimmed, encoded form.
    AUrl = url;
    const qsizetype colon = url.indexOf(u':');
    if (colon >= 0 && ContainsIgnoringCase(FUrlSchemes, url.left(colon)))
        return;
    // Without a page base, doubled slashes in a link without a known scheme collapse: "img//x.jpg"
    // becomes "img/x.jpg".
    if (!resolve)
        url.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (url.startsWith(QStringLiteral("www"), Qt::CaseInsensitive))
        AUrl = QStringLiteral("http://") + url;
    else if (resolve)
        AUrl = ResolveUrlReference(ABase, url);
    else if (!ABase.isEmpty())
        AUrl = GetComineUrl(ABase, url);
    else
        AUrl = QStringLiteral("http://") + RemoveUrlDotPrefix(url);
}

// The folder is the name up to and including its last delimiter: "/a/b/c.jpg" gives "/a/b/". A
// bare "c.jpg" gives nothing, and so false. FLock is the mutex Lock takes, and QMutex is not
// recursive, so a thread holding it through Lock must not call this.
bool TyaUrlInfo::CheckForceFileDir(const QString &AFileName)
{
    QMutexLocker locker(&FLock);
    const QString folder = AFileName.left(AFileName.lastIndexOf(PathDelim) + 1);
    if (TrimBlanks(folder).isEmpty())
        return false;
    // Asked once per file: a look costs less than a refused mkdir.
    return QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

void TyaUrlInfo::Lock()
{
    FLock.lock();
}

void TyaUrlInfo::UnLock()
{
    FLock.unlock();
}

// Built on the first call; the language runs that construction once even when first calls arrive
// together. It lives until the program exits.
TyaUrlInfo *GetUrlInfo()
{
    static TyaUrlInfo instance;
    return &instance;
}
