/*
 * Finds, lists and loads the program's language packs. TyaLanguageMaster scans the language data
 * folders once for files with its extension and keeps them as TyaLanguageItem entries. Load turns
 * a stored name into a file in the first folder that holds it, and the helper reads that file's
 * Res section into the process-wide TyaLanguageStrings. GetLanguageString looks keys up there
 * without regard to case and falls back to the built-in text. The helper and the list are made on
 * first use; NameForLocale and LanguageLocale read each pack's Locale entry from disk when asked.
 */
#include "foundation/yLanguage.h"

#include <QFileInfo>

#include "foundation/yUrlUtils.h"
#include "platform/FileList.h"
#include "platform/IniFile.h"
#include "platform/PathDelim.h"
#include "platform/ProgramFolder.h"

namespace {

std::unique_ptr<TyaLanguageHelper> NewLanguageHelper()
{
    return std::make_unique<TyaLanguageHelper>();
}

// The file AName in the first of the folders that has it, or nothing.
QString FirstFileIn(const QStringList &ADirs, const QString &AName)
{
    for (const QString &dir : ADirs) {
        if (QFileInfo(dir + AName).isFile())
            return dir + AName;
    }
    return QString();
}

// The file-name part of APath has an extension when it holds a dot.
bool HasFileExt(const QString &APath)
{
    // A dot counts only after the last delimiter: "a.b" + delimiter + "c" has no extension. With
    // neither character present, both are -1 and the test is false.
    return APath.lastIndexOf(u'.') > APath.lastIndexOf(PathDelim);
}

}

TyaLanguageItem::TyaLanguageItem(const QString &AFileName, const QString &AName, const QString &ATitle)
    : FFileName(AFileName)
    , FName(AName)
    , FTitle(ATitle)
{
}

QString TyaLanguageItem::Name() const
{
    return FName;
}

QString TyaLanguageItem::Title() const
{
    return FTitle;
}

QString TyaLanguageItem::FileName() const
{
    return FFileName;
}

int TyaLanguages::Count() const
{
    return int(FItems.size());
}

TyaLanguageItem *TyaLanguages::AddItem(const QString &AFileName, const QString &AName, const QString &ATitle)
{
    // The list owns the items; the returned pointer stays valid until Clear, even as more are
    // added.
    FItems.push_back(std::make_unique<TyaLanguageItem>(AFileName, AName, ATitle));
    return FItems.back().get();
}

TyaLanguageItem *TyaLanguages::GetItem(int AIndex) const
{
    // An out-of-range index, such as IndexOfName's -1, gives null.
    return CheckIndex(AIndex) ? FItems[AIndex].get() : nullptr;
}

void TyaLanguages::Clear()
{
    FItems.clear();
}

bool TyaLanguages::CheckIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count();
}

int TyaLanguages::IndexOfName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[i]->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TyaLanguages::GetTitleByName(const QString &AName) const
{
    const TyaLanguageItem *item = GetItem(IndexOfName(AName));
    return item ? item->Title() : QString();
}

void TyaLanguageStrings::Clear()
{
    FLines.clear();
    FIndex.clear();
}

void TyaLanguageStrings::Add(const QString &AKey, const QString &AValue)
{
    const QString line = AKey + u'=' + AValue;
    // A line's key is what stands before its first "=", whatever the caller passed.
    const QString key = line.left(line.indexOf(u'=')).toCaseFolded();
    // Only a key's first line is indexed, so Find returns the earliest value of a duplicate key;
    // later lines stay in Lines.
    if (!FIndex.contains(key))
        FIndex.insert(key, FLines.size());
    FLines.append(line);
}

int TyaLanguageStrings::Count() const
{
    return int(FLines.size());
}

const QStringList &TyaLanguageStrings::Lines() const
{
    return FLines;
}

bool TyaLanguageStrings::Find(const QString &AKey, QString &AValue) const
{
    const auto it = FIndex.constFind(AKey.toCaseFolded());
    if (it == FIndex.constEnd())
        return false;
    const QString &line = FLines[*it];
    // The value is everything after the first '=', so it may itself hold '='.
    AValue = line.mid(line.indexOf(u'=') + 1);
    return true;
}

TyaLanguageHelper::~TyaLanguageHelper() = default;

void TyaLanguageHelper::LoadFromFile(const QString &AFileName)
{
    const QString section = QStringLiteral("Res");
    const IniFile ini(AFileName);
    TyaLanguageStrings *strings = GetLanguageStrings();
    // The strings are process-wide. Without Clear, keys from a pack loaded earlier would win,
    // since Find returns the first line added for a key.
    strings->Clear();
    for (const QString &key : ini.ReadSection(section))
        strings->Add(key, ini.ReadString(section, key, QString()));
}

QString TyaLanguageHelper::GetTitleByFileName(const QString &AFileName)
{
    // Empty when the file has no Title; ListLanguages then shows the pack's name instead.
    return IniFile(AFileName).ReadString(QStringLiteral("Language"), QStringLiteral("Title"), QString());
}

TyaLanguageMaster::~TyaLanguageMaster() = default;

void TyaLanguageMaster::Load(const QString &AName)
{
    FName = AName;
    LoadLanguage();
}

void TyaLanguageMaster::Load(int AIndex)
{
    const TyaLanguageItem *item = GetItem(AIndex);
    if (!item)
        return;
    // The full file name, so that a pack whose name holds a dot ("pt.BR") is found.
    FName = QFileInfo(item->FileName()).fileName();
    LoadLanguage();
}

int TyaLanguageMaster::IndexOfName(const QString &AName)
{
    return Languages().IndexOfName(AName);
}

bool TyaLanguageMaster::CheckIndex(int AIndex)
{
    return Languages().CheckIndex(AIndex);
}

TyaLanguageItem *TyaLanguageMaster::GetItem(int AIndex)
{
    return Languages().GetItem(AIndex);
}

QString TyaLanguageMaster::GetTitleByName(const QString &AName)
{
    return Languages().GetTitleByName(AName);
}

int TyaLanguageMaster::LanguageCount()
{
    return Languages().Count();
}

QString TyaLanguageMaster::LanguageName() const
{
    return FName;
}

namespace {

QString PackLocale(const QString &AFileName)
{
    return TrimBlanks(IniFile(AFileName).ReadString(QStringLiteral("Language"), QStringLiteral("Locale"), QString()));
}

}

QString TyaLanguageMaster::LanguageLocale() const
{
    // Found as Load finds it: the list of packs is made once and may name files gone since.
    if (FName.contains(u'/') || FName.contains(u'\\'))
        return {};
    const QString path = FirstFileIn(GetLanguageDirs(), FName);
    return path.isEmpty() ? QString() : PackLocale(path);
}

TyaLanguageHelperClass TyaLanguageMaster::GetHelperClass() const
{
    return &NewLanguageHelper;
}

QString TyaLanguageMaster::GetLanguageFileExt() const
{
    return QStringLiteral(".en");
}

QStringList TyaLanguageMaster::GetLanguageDirs() const
{
    return DataFolders(QStringLiteral("Languages"));
}

void TyaLanguageMaster::LoadLanguage()
{
    // A blank name loads the pack named Default, with the extension added below.
    if (TrimBlanks(FName).isEmpty())
        FName = QStringLiteral("Default");
    // The name comes from a settings file: it names a pack in the pack folders, never a path
    // to some other file.
    if (FName.contains(u'/') || FName.contains(u'\\'))
        return;
    const QStringList dirs = GetLanguageDirs();
    const QString ext = GetLanguageFileExt();
    // A name with some other extension is taken as a file name only when that file exists;
    // otherwise the dot belongs to the pack's name, as the Options dialog stores it.
    if (!HasFileExt(FName)
        || (!FName.endsWith(ext, Qt::CaseInsensitive) && FirstFileIn(dirs, FName).isEmpty()))
        FName += ext;
    // By here "pt.BR" has become "pt.BR.en", "German" has become "German.en", and "x.en" is kept.
    // A pack in no folder loads nothing and leaves the current strings as they were.
    const QString path = FirstFileIn(dirs, FName);
    if (!path.isEmpty())
        Helper()->LoadFromFile(path);
}

TyaLanguageHelper *TyaLanguageMaster::Helper()
{
    // Made through the virtual GetHelperClass on first use, so a subclass can supply its own
    // helper.
    if (!FHelper)
        FHelper = GetHelperClass()();
    return FHelper.get();
}

TyaLanguages &TyaLanguageMaster::Languages()
{
    if (!FLanguages) {
        FLanguages = std::make_unique<TyaLanguages>();
        // The list is assigned before ListLanguages runs, because that method adds to FLanguages
        // directly.
        ListLanguages();
    }
    return *FLanguages;
}

QString TyaLanguageMaster::NameForLocale(const QString &ALocale)
{
    // The language alone: "pt_BR" gives "pt".
    const QString language = ALocale.section(u'_', 0, 0);
    QString match;
    for (int i = 0; i < LanguageCount(); ++i) {
        const TyaLanguageItem *item = GetItem(i);
        // Read where Load would find the pack now: the list is made once per process.
        const QString locale = PackLocale(FirstFileIn(GetLanguageDirs(), QFileInfo(item->FileName()).fileName()));
        if (locale.isEmpty())
            continue;
        // An exact locale match returns at once. Otherwise the first pack whose locale is only the
        // language is kept. For "pt_BR", a pack marked "pt_BR" beats an earlier "pt" one, and the
        // "pt" pack is used when none has "pt_BR".
        if (locale.compare(ALocale, Qt::CaseInsensitive) == 0)
            return item->Name();
        if (match.isEmpty() && locale.compare(language, Qt::CaseInsensitive) == 0)
            match = item->Name();
    }
    return match;
}

void TyaLanguageMaster::ListLanguages()
{
    QStringList files;
    GetFileListByExt(GetLanguageDirs(), files, GetLanguageFileExt());
    for (const QString &file : std::as_const(files)) {
        // completeBaseName drops only the last extension, so "pt.BR.en" is listed as "pt.BR", the
        // form LoadLanguage accepts back.
        const QString name = QFileInfo(file).completeBaseName();
        QString title = Helper()->GetTitleByFileName(file);
        if (TrimBlanks(title).isEmpty())
            title = name;
        FLanguages->AddItem(file, name, title);
    }
}

TyaLanguageMaster *GetLanguageMaster()
{
    // Function-local statics: made on the first call and shared by the whole process.
    static TyaLanguageMaster instance;
    return &instance;
}

TyaLanguageStrings *GetLanguageStrings()
{
    static TyaLanguageStrings instance;
    return &instance;
}

QString GetLanguageString(const QString &AKey, const QString &ABuiltIn)
{
    QString value;
    // An unknown key, or any key asked before a pack is loaded, gives ABuiltIn.
    return GetLanguageStrings()->Find(AKey, value) ? value : ABuiltIn;
}
