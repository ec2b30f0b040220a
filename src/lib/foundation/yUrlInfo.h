#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_set>
#include <vector>

// A named set of file extensions, each with its leading dot; lookups ignore case.
// The plain class is a user-defined set filled through SetText.
class TyaFileTypes
{
public:
    TyaFileTypes();
    TyaFileTypes(const TyaFileTypes &) = delete;
    TyaFileTypes &operator=(const TyaFileTypes &) = delete;
    virtual ~TyaFileTypes();

    bool IsEmpty() const;
    int Count() const;
    QString Name() const;
    QString DisplayName() const;
    QString Description() const;
    // The extensions joined with ";".
    QString Text() const;
    // Splits at ";" and line breaks (a quoted part is one piece), drops empty items, trims
    // each and gives it a leading ".".
    void SetText(const QString &AValue);

    bool CheckExists(const QString &AFileExt) const;
    bool CheckExistsByUrl(const QString &AUrl) const;
    // An extension as the sets look it up: trimmed, with its leading ".", case folded; empty
    // for none. For a caller asking several sets about one extension.
    static QString ExtKey(const QString &AFileExt);
    bool HasExtKey(const QString &AKey) const;

protected:
    // The built-in sets call it from their constructors.
    virtual void InitFileTypes();
    void SetExtensions(const QStringList &AExtensions);
    virtual QString GetName() const;
    virtual QString GetDisplayName() const;
    QString GetDescription() const;

    QStringList FFileTypes;

private:
    // A hash for a few characters: Qt's seeded hash costs more than the rest of a lookup.
    // The keys are the set's own, so no page can choose them to collide.
    struct TKeyHash {
        size_t operator()(QStringView AKey) const noexcept;
    };

    // The extensions' keys: every link of a page is looked up, in every set.
    std::unordered_set<QString, TKeyHash> FKeys;
};

// Declares one built-in set whose constructor fills it.
#define TYA_BUILTIN_FILE_TYPES(ClassName)                         \
    class ClassName : public TyaFileTypes                         \
    {                                                             \
    public:                                                       \
        ClassName();                                              \
                                                                  \
    protected:                                                    \
        void InitFileTypes() override;                            \
        QString GetName() const override;                         \
        QString GetDisplayName() const override;                  \
    };

TYA_BUILTIN_FILE_TYPES(TyaImageFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaAudioFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaVideoFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaHTMLFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaArchiveFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaDocsFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaExecutablesFileTypes)
TYA_BUILTIN_FILE_TYPES(TyaGraphicFileTypes)

#undef TYA_BUILTIN_FILE_TYPES

// The program's knowledge of file types and URL kinds. One shared instance: GetUrlInfo.
class TyaUrlInfo
{
public:
    TyaUrlInfo();
    TyaUrlInfo(const TyaUrlInfo &) = delete;
    TyaUrlInfo &operator=(const TyaUrlInfo &) = delete;

    int Count() const;
    bool CheckIndex(int AIndex) const;
    TyaFileTypes *GetFileTypes(int AIndex) const;
    TyaFileTypes *GetFileTypesByName(const QString &AName) const;
    bool IsKnownFileExt(const QString &AFileExt) const;
    // The web's image formats, ".jpg;.jpeg;.jpe;.png;.bmp;.gif;.webp;.avif;.svg": what new
    // tasks, the window's crawl and trovex-cli look for unless told otherwise.
    QString GetDefaultFileTypes() const;

    static bool IsHttpUrl(const QString &AUrl);
    // A bare site address: nothing after the host, not even a slash.
    static bool IsFirstPage(const QString &AUrl);
    bool IsFinalPage(const QString &AUrl) const;
    static QString GetComineUrl(const QString &AHost, const QString &AUrl);

    // Normalises a link in place. ABase is the URL of the page the link was found on: the link
    // is then resolved against it by RFC 3986. A bare host (or nothing) joins relative links
    // to that host instead.
    void CheckUrl(QString &AUrl, const QString &ABase) const;
    // Creates the folder of AFileName with its parents, serialised between threads.
    bool CheckForceFileDir(const QString &AFileName);

    void Lock();
    void UnLock();

private:
    bool IsKnownExtKey(const QString &AKey) const;

    std::vector<std::unique_ptr<TyaFileTypes>> FList;
    // Asked for every link; the sets are made once, with the object.
    const TyaFileTypes *FHtmlTypes = nullptr;
    QStringList FUrlSchemes;
    QMutex FLock;
};

TyaUrlInfo *GetUrlInfo();
