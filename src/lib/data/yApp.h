#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// App.xml in the program folder: one element per installed program (named after it; the
// external updater's is "Updater") under the root "Application", and one element "Language".
// Everything is held in attributes. Attributes and elements this program does not know are
// kept in place when it saves. Main thread only.

class TyaLanguageInfo
{
public:
    QString Language;
    QString DisplayName;
    QString Encoding;
};

// The language packs of the language folder by name, in the file system's order.
class TyaLanguageList
{
public:
    TyaLanguageList();
    TyaLanguageList(const TyaLanguageList &) = delete;
    TyaLanguageList &operator=(const TyaLanguageList &) = delete;
    virtual ~TyaLanguageList();

    void Clear();
    // A new entry with Language = AName.
    TyaLanguageInfo *Append(const QString &AName);
    void Delete(int AIndex);

    int Count() const;
    // Without regard to case; -1 when absent.
    int IndexOfName(const QString &AName) const;
    // The entry of that name, or nothing.
    TyaLanguageInfo *Languages(const QString &AName) const;

private:
    std::vector<std::pair<QString, std::unique_ptr<TyaLanguageInfo>>> FList;
};

// One program's entry of App.xml, read when the object is made.
class TyaAppInfo
{
public:
    // The entry named like the running executable.
    TyaAppInfo();
    // The entry named AName. Throws TyaInvalidXMLException for a malformed or oversized file.
    explicit TyaAppInfo(const QString &AName);
    TyaAppInfo(const TyaAppInfo &) = delete;
    TyaAppInfo &operator=(const TyaAppInfo &) = delete;
    virtual ~TyaAppInfo();

    void LoadLanguageList();
    // Writes a new App.xml holding this entry and the language.
    void CreateNew();
    // Without App.xml nothing changes. Throws TyaInvalidXMLException.
    void Read();
    // Sets this entry and the language in App.xml, keeping everything else, through a temporary
    // file renamed over the old one. Throws FileError or TyaInvalidXMLException; the old file is
    // then untouched.
    void Save();
    // The language folder while a language is set, else the program folder; trailing delimiter.
    QString LanguageDir() const;
    // LanguageDir, Language (or "Default") and ".en".
    QString LanguageFile() const;

    // True when the trimmed address lies on the maker's web site.
    bool CheckUrl(const QString &AUrl) const;

    QString Name() const;
    void SetName(const QString &AValue);
    QString DisplayName() const;
    void SetDisplayName(const QString &AValue);
    QString Version() const;
    void SetVersion(const QString &AValue);
    QString SetVer() const;
    void SetSetVer(const QString &AValue);
    // The built-in support address while none is set.
    QString Mail() const;
    void SetMail(const QString &AValue);
    // The built-in home page while none is set.
    QString HomePage() const;
    void SetHomePage(const QString &AValue);
    QString OnlineHelp() const;
    void SetOnlineHelp(const QString &AValue);
    QString BuildVer() const;
    void SetBuildVer(const QString &AValue);
    QString LastCheckDate() const;
    void SetLastCheckDate(const QString &AValue);
    QString LogoUrl() const;
    void SetLogoUrl(const QString &AValue);
    // Decimal text: 0 daily, 1 weekly, 2 monthly, 3 yearly, 4 never.
    QString UpdatePeriod() const;
    void SetUpdatePeriod(const QString &AValue);
    QString UpdateServer() const;
    void SetUpdateServer(const QString &AValue);
    QString DisplayVer() const;
    void SetDisplayVer(const QString &AValue);
    QString UpdateUrl() const;
    void SetUpdateUrl(const QString &AValue);
    QString Language() const;
    // A different name (letter case counts) also takes LanguageEx and Encoding from the
    // language list when the name is listed there.
    void SetLanguage(const QString &AValue);
    QString LanguageEx() const;
    void SetLanguageEx(const QString &AValue);
    QString Encoding() const;
    void SetEncoding(const QString &AValue);
    // Made and loaded on first use.
    TyaLanguageList *LanguageList();
    // The file every program info is read from and saved to.
    static QString AppFileName();

private:
    // Name through UpdateServer, in file order, as a new file holds them.
    std::vector<std::pair<QString, QString>> ProgramAttributes() const;

    QString FDisplayName;
    QString FVersion;
    QString FName;
    QString FLanguage;
    QString FLanguageEx;
    std::unique_ptr<TyaLanguageList> FLanguageList;
    QString FEncoding;
    QString FMail;
    QString FHomePage;
    QString FSetVer;
    QString FOnlineHelp;
    QString FLastCheckDate;
    QString FLogoUrl;
    QString FBuildVer;
    QString FUpdatePeriod;
    QString FUpdateServer;
    QString FDisplayVer;
    QString FUpdateUrl;
    // The name of this program's element: the name given, or the executable's. Fixed when the
    // object is made: the Name attribute read from the file must not move the entry elsewhere.
    QString FElementName;
};

// The program's own entry, read on first use.
TyaAppInfo *GetAppInfo();
// The entry of the external updater ("Updater"), read on first use.
TyaAppInfo *GetUpdaterInfo();
