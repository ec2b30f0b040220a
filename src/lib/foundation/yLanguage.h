#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Language packs: INI files Languages/NAME.en (DataFolders) whose section "Res" maps text
// keys ("rsReady") to translated texts. Loading a pack fills one program-wide text table;
// GetLanguageString looks every visible text up there, with the built-in English text as the
// fallback. Used on the main thread only, so nothing here is locked.

// One pack file found in the language folder.
class TyaLanguageItem
{
public:
    TyaLanguageItem(const QString &AFileName, const QString &AName, const QString &ATitle);

    QString Name() const;
    QString Title() const;
    QString FileName() const;

private:
    QString FFileName;
    QString FName;
    QString FTitle;
};

// The packs found in the language folder, in the file system's order. Owns its items.
class TyaLanguages
{
public:
    int Count() const;
    TyaLanguageItem *AddItem(const QString &AFileName, const QString &AName, const QString &ATitle);
    // The item at AIndex, or nothing when the index is out of range.
    TyaLanguageItem *GetItem(int AIndex) const;
    void Clear();
    bool CheckIndex(int AIndex) const;
    // The first item whose name equals AName without regard to case, or -1.
    int IndexOfName(const QString &AName) const;
    // That item's title, empty when there is none.
    QString GetTitleByName(const QString &AName) const;

private:
    std::vector<std::unique_ptr<TyaLanguageItem>> FItems;
};

// The text table: lines "key=value" in the order they were added. Lookups ignore case and are
// served from an index built while adding, since every caption of every window goes through
// them; when a key occurs twice, the first line wins.
class TyaLanguageStrings
{
public:
    void Clear();
    void Add(const QString &AKey, const QString &AValue);
    int Count() const;
    const QStringList &Lines() const;
    // True when the table holds AKey; AValue then gets its text (empty when the line has none).
    bool Find(const QString &AKey, QString &AValue) const;

private:
    QStringList FLines;
    // The case-folded key of each line's first occurrence, to that line's index.
    QHash<QString, qsizetype> FIndex;
};

// Reads pack files.
class TyaLanguageHelper
{
public:
    TyaLanguageHelper() = default;
    TyaLanguageHelper(const TyaLanguageHelper &) = delete;
    TyaLanguageHelper &operator=(const TyaLanguageHelper &) = delete;
    virtual ~TyaLanguageHelper();

    // Replaces the program's text table with the section "Res" of the file, in file order.
    void LoadFromFile(const QString &AFileName);
    // The key "Title" of the section "Language"; empty when the file or the key is missing.
    virtual QString GetTitleByFileName(const QString &AFileName);
};

// Makes the pack-file reader a language master uses.
using TyaLanguageHelperClass = std::unique_ptr<TyaLanguageHelper> (*)();

// Lists the packs of the language folder and loads one of them into the text table.
// One shared instance: GetLanguageMaster. The reader and the list are made on first use rather
// than in the constructor, so that a subclass's GetHelperClass, GetLanguageDirs and
// GetLanguageFileExt take part; the list is then made once for the master's lifetime.
class TyaLanguageMaster
{
public:
    TyaLanguageMaster() = default;
    TyaLanguageMaster(const TyaLanguageMaster &) = delete;
    TyaLanguageMaster &operator=(const TyaLanguageMaster &) = delete;
    virtual ~TyaLanguageMaster();

    // Loads the pack named AName: "Deutsch" and "Deutsch.en" name the same file, an empty name
    // names "Default". When the file is missing the loaded texts stay as they are.
    void Load(const QString &AName);
    // Loads the listed pack at AIndex; an invalid index does nothing.
    void Load(int AIndex);
    int IndexOfName(const QString &AName);
    bool CheckIndex(int AIndex);
    TyaLanguageItem *GetItem(int AIndex);
    QString GetTitleByName(const QString &AName);
    int LanguageCount();
    // The pack written for the locale ("de_DE": a pack whose key "Locale" of the section
    // "Language" is "de_DE", else one whose is "de"); empty when none is.
    QString NameForLocale(const QString &ALocale);
    // The pack last asked for, normalised by LoadLanguage ("Deutsch.en").
    QString LanguageName() const;
    // The key "Locale" of the pack last asked for ("de"); empty when it has none.
    QString LanguageLocale() const;

protected:
    virtual TyaLanguageHelperClass GetHelperClass() const;
    virtual QString GetLanguageFileExt() const;
    // The folders holding packs, each with a delimiter; a pack in an earlier folder hides one
    // of the same name in a later folder. By default the program's and the installed ones.
    virtual QStringList GetLanguageDirs() const;
    // Loads the pack named FName, normalising FName first.
    void LoadLanguage();

    TyaLanguageHelper *Helper();
    TyaLanguages &Languages();

private:
    void ListLanguages();

    std::unique_ptr<TyaLanguageHelper> FHelper;
    QString FName;
    std::unique_ptr<TyaLanguages> FLanguages;
};

TyaLanguageMaster *GetLanguageMaster();
TyaLanguageStrings *GetLanguageStrings();
// The text of AKey in the loaded pack; ABuiltIn when the pack has no such key. A key present
// with an empty text gives the empty text.
QString GetLanguageString(const QString &AKey, const QString &ABuiltIn);
