#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Skins: files Skins/NAME.skinres in the program folder or shipped with an installed program
// (DataFolders), each holding a style sheet; NAME is the skin's name. The controller lists them once and switches the program to one of them; how a
// style sheet reaches the windows is left to a subclass, since this layer knows no widgets.
// Main thread only.

class TyaSkinItem
{
public:
    QString FileName() const;
    void SetFileName(const QString &AValue);
    QString DisplayName() const;
    void SetDisplayName(const QString &AValue);
    // The name the skin is found by, without regard to case.
    QString SkinName() const;
    void SetSkinName(const QString &AValue);

private:
    QString FFileName;
    QString FDisplayName;
    QString FSkinName;
};

// The skins found, in the file system's order. Owns its items.
class TyaSkins
{
public:
    static std::unique_ptr<TyaSkins> CreateNew();

    TyaSkinItem *AddItem();
    TyaSkinItem *AddItem(const QString &AFileName, const QString &ASkinName, const QString &ADisplayName);
    void Clear();
    int Count() const;
    bool CheckIndex(int AIndex) const;
    // The item at AIndex, or nothing when the index is out of range.
    TyaSkinItem *GetSkinItem(int AIndex) const;
    // The first item whose SkinName equals ASkinName without regard to case, or nothing.
    TyaSkinItem *GetSkinItem(const QString &ASkinName) const;
    // Replaces AStrings by each item's DisplayName, or its SkinName when that is blank.
    void ToStrings(QStringList &AStrings) const;

private:
    std::vector<std::unique_ptr<TyaSkinItem>> FItems;
};

// Handed to the listeners of a skin change; it carries nothing yet.
class TyaSkinPainterData
{
};

// The style engine parses a sheet whole on the main thread and takes seconds for a few
// megabytes, while the window cannot answer: no hand-written skin comes near this size, so a
// larger file is refused unread.
inline constexpr qint64 MaxSkinFileSize = 1024 * 1024;

class TyaSkinController
{
public:
    // Lists the skins of the program's Skins folders.
    TyaSkinController();
    TyaSkinController(const TyaSkinController &) = delete;
    TyaSkinController &operator=(const TyaSkinController &) = delete;
    virtual ~TyaSkinController();

    // Lists the ".skinres" files (not folders of that name) of the folders, in order; a file
    // whose name an earlier folder already has is left out. Missing folders add nothing.
    void LoadSkins(const QStringList &AFolders);
    void ToStrings(QStringList &AStrings) const;
    // Applies the skin of that name (without regard to case) or at that position. False, with
    // the look unchanged, when there is no such skin, its file is larger than MaxSkinFileSize
    // (OnTooLarge is raised) or it cannot be read as UTF-8 text.
    bool ChangeSkin(const QString &ASkinName);
    bool ChangeSkin(int AIndex);
    bool CheckIndex(int AIndex) const;
    int SkinCount() const;
    TyaSkinPainterData *PainterData() const;

    // Raised after a skin was applied.
    std::function<void(TyaSkinController *ASender)> OnChangePainterData;
    // Raised with the skin's name when its file was refused for its size.
    std::function<void(const QString &ASkinName)> OnTooLarge;

protected:
    // Puts the style sheet into effect for every window; an empty sheet restores the
    // desktop's own look.
    virtual void ApplyStyleSheet(const QString &AStyleSheet) = 0;
    void DoChangePainterData();
    bool ApplySkin(const TyaSkinItem &AItem);

private:
    std::unique_ptr<TyaSkins> FSkins;
    std::unique_ptr<TyaSkinPainterData> FPainterData;
};
