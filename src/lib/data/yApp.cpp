/*
 * Keeps the program's identity, update details and chosen language in App.xml in the program
 * folder, and lists the language files a user may pick. A TyaAppInfo reads the file when it is
 * constructed, and Save writes the values back, building a new file through CreateNew when none
 * exists. The file has one root element holding a Language element, which every instance shares,
 * and one element per program, named after the instance's name or the executable's. GetAppInfo and
 * GetUpdaterInfo therefore keep separate entries in one file. The language list is loaded on first
 * use from the .en files in LanguageDir, which depends on the language set at that moment.
 */
#include "data/yApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "data/ProgramFiles.h"
#include "data/yXML.h"
#include "platform/FileList.h"
#include "platform/IniFile.h"
#include "platform/PathDelim.h"

namespace {

const QString DefaultMail = QStringLiteral("support@trovex.example");
const QString DefaultHomePage = QStringLiteral("https://www.trovex.example/");
// The maker's web site, with and without the web server's host label.
const QString SiteRoots[] = {QStringLiteral("https://www.trovex.example"), QStringLiteral("https://trovex.example")};

const QString RootName = QStringLiteral("Application");
const QString LanguageElement = QStringLiteral("Language");
// App.xml holds a few lines; a file this big is not one, and is not read into memory.
constexpr qint64 MaxAppFileSize = 1024 * 1024;

// Without a QCoreApplication the path comes from the /proc link, so the name can be found before
// the application object exists; completeBaseName drops only the last suffix, so "tool.bin" gives
// "tool".
QString ExecutableName()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(path).completeBaseName();
}

// An element name the reader finds again: letters, digits, '_', '-' and '.', not starting with a
// digit, '-' or '.'. Anything else (a blank in an executable's name) becomes '_'.
QString ElementNameOf(const QString &AName)
{
    // Only ASCII letters and digits survive, so a non-ASCII letter becomes '_' as well. For
    // example, "my app" gives "my_app", "7zip" gives "_7zip" and an empty name gives "_".
    QString name = AName;
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-' && c != u'.')
            c = u'_';
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_'))
        name.prepend(u'_');
    return name;
}

void LoadAppFile(TyaXMLDocument &ADoc, const QString &AFileName)
{
    // A missing file has size 0 and passes this check; the throw comes before any bytes are
    // loaded.
    if (QFileInfo(AFileName).size() > MaxAppFileSize)
        throw TyaInvalidXMLException();
    ADoc.LoadFromFile(AFileName);
}

void SetProps(TyaXMLItem &AItem, const std::vector<std::pair<QString, QString>> &AProps)
{
    // Props are set in the order of the list, so later pairs with the same name overwrite earlier
    // ones.
    for (const auto &[name, value] : AProps)
        AItem.SetProp(name, value);
}

}

// --- TyaLanguageList ---

TyaLanguageList::TyaLanguageList() = default;

TyaLanguageList::~TyaLanguageList()
{
    // Entries are popped from the back, so they are destroyed last-first; each unique_ptr frees
    // its TyaLanguageInfo.
    Clear();
}

void TyaLanguageList::Clear()
{
    while (!FList.empty())
        FList.pop_back();
}

TyaLanguageInfo *TyaLanguageList::Append(const QString &AName)
{
    // The list owns each info; the returned pointer stays valid until that entry is deleted or the
    // list is cleared. Append does not check for duplicates, so callers check IndexOfName first.
    auto info = std::make_unique<TyaLanguageInfo>();
    info->Language = AName;
    FList.emplace_back(AName, std::move(info));
    return FList.back().second.get();
}

void TyaLanguageList::Delete(int AIndex)
{
    // An index out of range is ignored rather than raised.
    if (AIndex >= 0 && AIndex < Count())
        FList.erase(FList.begin() + AIndex);
}

int TyaLanguageList::Count() const
{
    return int(FList.size());
}

int TyaLanguageList::IndexOfName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i) {
        // Names match case-insensitively, so "english" finds "English"; the first match wins.
        if (FList[std::size_t(i)].first.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TyaLanguageInfo *TyaLanguageList::Languages(const QString &AName) const
{
    const int index = IndexOfName(AName);
    return index < 0 ? nullptr : FList[std::size_t(index)].second.get();
}

// --- TyaAppInfo ---

TyaAppInfo::TyaAppInfo()
    : TyaAppInfo(QString())
{
}

// The element name is fixed here and never changes, even if SetName is called later. Read runs at
// once, so a malformed file makes the constructor throw.
TyaAppInfo::TyaAppInfo(const QString &AName)
    : FName(AName)
    , FElementName(ElementNameOf(AName.isEmpty() ? ExecutableName() : AName))
{
    Read();
}

TyaAppInfo::~TyaAppInfo() = default;

QString TyaAppInfo::AppFileName()
{
    return ProgramFilePath(QStringLiteral("App.xml"));
}

std::vector<std::pair<QString, QString>> TyaAppInfo::ProgramAttributes() const
{
    // Mail and HomePage go through their getters, so a save writes the default values into the
    // file when the fields are empty. A later Read then loads them as explicit values.
    return {
        {QStringLiteral("Name"), FName},
        {QStringLiteral("DisplayName"), FDisplayName},
        {QStringLiteral("Version"), FVersion},
        {QStringLiteral("SetVer"), FSetVer},
        {QStringLiteral("Mail"), Mail()},
        {QStringLiteral("Home"), HomePage()},
        {QStringLiteral("OnlineHelp"), FOnlineHelp},
        {QStringLiteral("BuildVer"), FBuildVer},
        {QStringLiteral("LastCheckDate"), FLastCheckDate},
        {QStringLiteral("LogoUrl"), FLogoUrl},
        {QStringLiteral("UpdatePeriod"), FUpdatePeriod},
        {QStringLiteral("UpdateServer"), FUpdateServer},
    };
}

void TyaAppInfo::LoadLanguageList()
{
    // The list is created on the first call and cleared on later calls, so a reload drops
    // languages whose files are gone.
    if (!FLanguageList)
        FLanguageList = std::make_unique<TyaLanguageList>();
    FLanguageList->Clear();
    QStringList files;
    GetFileListByExt(LanguageDir(), files, QStringLiteral(".en"));
    for (const QString &fileName : std::as_const(files)) {
        const IniFile ini(fileName);
        const QString name = ini.ReadString(LanguageElement, QStringLiteral("Name"), QString());
        // A file without a Name is skipped, and for a name already seen, compared
        // case-insensitively, only the first file listed counts.
        if (name.isEmpty() || FLanguageList->IndexOfName(name) >= 0)
            continue;
        TyaLanguageInfo *info = FLanguageList->Append(name);
        info->DisplayName = ini.ReadString(LanguageElement, QStringLiteral("DisplayName"), QString());
        info->Encoding = ini.ReadString(LanguageElement, QStringLiteral("Encoding"), QString());
    }
}

void TyaAppInfo::CreateNew()
{
    TyaXMLDocument doc;
    // CreateNew writes only ProgramAttributes, without UpdateUrl and DisplayVer, unlike Save.
    doc.SetAutoIndent(true);
    TyaXMLItem *root = doc.Root();
    root->SetName(RootName);
    TyaXMLItem *program = root->Add();
    program->SetName(FElementName);
    SetProps(*program, ProgramAttributes());
    TyaXMLItem *language = root->Add();
    language->SetName(LanguageElement);
    SetProps(*language, {{QStringLiteral("Name"), FLanguage},
                         {QStringLiteral("DisplayName"), FLanguageEx},
                         {QStringLiteral("Encoding"), FEncoding}});
    // The folder may not exist on first start; it is made before saving.
    QDir().mkpath(QFileInfo(AppFileName()).path());
    doc.SaveToFile(AppFileName());
}

void TyaAppInfo::Read()
{
    const QString fileName = AppFileName();
    // Without the file, every field keeps the value it had, which is only FName from the
    // constructor.
    if (!QFileInfo(fileName).isFile())
        return;
    TyaXMLDocument doc;
    LoadAppFile(doc, fileName);
    const TyaXMLItem *root = doc.Root();
    // The language is read first, through SetLanguage, so the list's display name and encoding are
    // taken when the language changes. The file's own values then overwrite them on the next two
    // lines.
    if (const TyaXMLItem *language = root->Items(root->Find(LanguageElement))) {
        SetLanguage(language->GetProp(QStringLiteral("Name")));
        FLanguageEx = language->GetProp(QStringLiteral("DisplayName"));
        SetEncoding(language->GetProp(QStringLiteral("Encoding")));
    }
    const TyaXMLItem *program = root->Items(root->Find(FElementName));
    // When this program has no element yet, its fields stay as they are, while the shared language
    // values above have already been applied.
    if (!program)
        return;
    FName = program->GetProp(QStringLiteral("Name"));
    FDisplayName = program->GetProp(QStringLiteral("DisplayName"));
    FVersion = program->GetProp(QStringLiteral("Version"));
    FSetVer = program->GetProp(QStringLiteral("SetVer"));
    FMail = program->GetProp(QStringLiteral("Mail"));
    FHomePage = program->GetProp(QStringLiteral("Home"));
    FOnlineHelp = program->GetProp(QStringLiteral("OnlineHelp"));
    FBuildVer = program->GetProp(QStringLiteral("BuildVer"));
    FLastCheckDate = program->GetProp(QStringLiteral("LastCheckDate"));
    FLogoUrl = program->GetProp(QStringLiteral("LogoUrl"));
    FUpdatePeriod = program->GetProp(QStringLiteral("UpdatePeriod"));
    FUpdateServer = program->GetProp(QStringLiteral("UpdateServer"));
    FUpdateUrl = program->GetProp(QStringLiteral("UpdateUrl"));
    FDisplayVer = program->GetProp(QStringLiteral("DisplayVer"));
}

void TyaAppInfo::Save()
{
    const QString fileName = AppFileName();
    // A missing file is built from scratch; CreateNew does not write UpdateUrl or DisplayVer.
    if (!QFileInfo::exists(fileName)) {
        CreateNew();
        return;
    }
    TyaXMLDocument doc;
    LoadAppFile(doc, fileName);
    doc.SetAutoIndent(true);
    TyaXMLItem *root = doc.Root();
    // A root whose name is empty gets the usual name, so the file stays readable by Read.
    if (root->Name().isEmpty())
        root->SetName(RootName);
    SetProps(*root->FindItem(LanguageElement), {{QStringLiteral("Name"), FLanguage},
                                                {QStringLiteral("DisplayName"), FLanguageEx},
                                                {QStringLiteral("Encoding"), FEncoding}});
    auto attributes = ProgramAttributes();
    // These two come after the shared attributes, since only Save writes them.
    attributes.emplace_back(QStringLiteral("UpdateUrl"), FUpdateUrl);
    attributes.emplace_back(QStringLiteral("DisplayVer"), FDisplayVer);
    SetProps(*root->FindItem(FElementName), attributes);
    doc.SaveToFile(fileName);
}

QString TyaAppInfo::LanguageDir() const
{
    // With no language chosen, the .en files are looked for in the data folder; otherwise they are
    // looked for in the Languages folder, with a trailing delimiter so a file name can be
    // appended.
    if (FLanguage.isEmpty())
        return ProgramFolder(ProgramFileKind::Data);
    return ProgramFilePath(QStringLiteral("Languages")) + PathDelim;
}

QString TyaAppInfo::LanguageFile() const
{
    // With no language, the file is "Default.en" in the data folder; otherwise it is the language
    // name plus ".en" under Languages.
    return LanguageDir() + (FLanguage.isEmpty() ? QStringLiteral("Default") : FLanguage) + QStringLiteral(".en");
}

bool TyaAppInfo::CheckUrl(const QString &AUrl) const
{
    // Leading and trailing blanks are ignored, and the prefix match is case-insensitive. For
    // example, a root followed by "/page" matches, but the same root followed by ":8080" does not,
    // because ':' is not one of the allowed following characters.
    const QString url = AUrl.trimmed();
    for (const QString &root : SiteRoots) {
        // The root must end where the host ends: "https://trovex.example.evil/" is not the site.
        if (url.startsWith(root, Qt::CaseInsensitive)
            && (url.size() == root.size() || QStringLiteral("/?#").contains(url[root.size()])))
            return true;
    }
    return false;
}

QString TyaAppInfo::Name() const
{
    return FName;
}

void TyaAppInfo::SetName(const QString &AValue)
{
    FName = AValue;
}

QString TyaAppInfo::DisplayName() const
{
    return FDisplayName;
}

void TyaAppInfo::SetDisplayName(const QString &AValue)
{
    FDisplayName = AValue;
}

QString TyaAppInfo::Version() const
{
    return FVersion;
}

void TyaAppInfo::SetVersion(const QString &AValue)
{
    FVersion = AValue;
}

QString TyaAppInfo::SetVer() const
{
    return FSetVer;
}

void TyaAppInfo::SetSetVer(const QString &AValue)
{
    FSetVer = AValue;
}

QString TyaAppInfo::Mail() const
{
    return FMail.isEmpty() ? DefaultMail : FMail;
}

void TyaAppInfo::SetMail(const QString &AValue)
{
    FMail = AValue;
}

QString TyaAppInfo::HomePage() const
{
    return FHomePage.isEmpty() ? DefaultHomePage : FHomePage;
}

void TyaAppInfo::SetHomePage(const QString &AValue)
{
    FHomePage = AValue;
}

QString TyaAppInfo::OnlineHelp() const
{
    return FOnlineHelp;
}

void TyaAppInfo::SetOnlineHelp(const QString &AValue)
{
    FOnlineHelp = AValue;
}

QString TyaAppInfo::BuildVer() const
{
    return FBuildVer;
}

void TyaAppInfo::SetBuildVer(const QString &AValue)
{
    FBuildVer = AValue;
}

QString TyaAppInfo::LastCheckDate() const
{
    return FLastCheckDate;
}

void TyaAppInfo::SetLastCheckDate(const QString &AValue)
{
    FLastCheckDate = AValue;
}

QString TyaAppInfo::LogoUrl() const
{
    return FLogoUrl;
}

void TyaAppInfo::SetLogoUrl(const QString &AValue)
{
    FLogoUrl = AValue;
}

QString TyaAppInfo::UpdatePeriod() const
{
    return FUpdatePeriod;
}

void TyaAppInfo::SetUpdatePeriod(const QString &AValue)
{
    FUpdatePeriod = AValue;
}

QString TyaAppInfo::UpdateServer() const
{
    return FUpdateServer;
}

void TyaAppInfo::SetUpdateServer(const QString &AValue)
{
    FUpdateServer = AValue;
}

QString TyaAppInfo::DisplayVer() const
{
    return FDisplayVer;
}

void TyaAppInfo::SetDisplayVer(const QString &AValue)
{
    FDisplayVer = AValue;
}

QString TyaAppInfo::UpdateUrl() const
{
    return FUpdateUrl;
}

void TyaAppInfo::SetUpdateUrl(const QString &AValue)
{
    FUpdateUrl = AValue;
}

QString TyaAppInfo::Language() const
{
    return FLanguage;
}

void TyaAppInfo::SetLanguage(const QString &AValue)
{
    // Returning on an equal value keeps any display name and encoding set by hand.
    if (AValue == FLanguage)
        return;
    FLanguage = AValue;
    // This may load the language list for the first time, from the folder of the language just
    // set. A language missing from the list leaves the display name and encoding unchanged.
    if (const TyaLanguageInfo *info = LanguageList()->Languages(AValue)) {
        FLanguageEx = info->DisplayName;
        SetEncoding(info->Encoding);
    }
}

QString TyaAppInfo::LanguageEx() const
{
    return FLanguageEx;
}

void TyaAppInfo::SetLanguageEx(const QString &AValue)
{
    FLanguageEx = AValue;
}

QString TyaAppInfo::Encoding() const
{
    return FEncoding;
}

void TyaAppInfo::SetEncoding(const QString &AValue)
{
    FEncoding = AValue;
}

TyaLanguageList *TyaAppInfo::LanguageList()
{
    // The list is loaded lazily, and only once, unless LoadLanguageList is called again.
    if (!FLanguageList)
        LoadLanguageList();
    return FLanguageList.get();
}

TyaAppInfo *GetAppInfo()
{
    // A malformed file throws out of the first call; the next call tries again.
    static const auto info = std::make_unique<TyaAppInfo>();
    return info.get();
}

TyaAppInfo *GetUpdaterInfo()
{
    // This is a separate instance that reads and writes the same App.xml under the "Updater"
    // element, sharing the Language element with GetAppInfo. Like GetAppInfo, it is made on the
    // first call.
    static const auto info = std::make_unique<TyaAppInfo>(QStringLiteral("Updater"));
    return info.get();
}
