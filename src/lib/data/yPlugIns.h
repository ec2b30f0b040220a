#pragma once

#include <QByteArray>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// A small, general host for plug-ins that are shared libraries: it finds the library files in a
// folder, loads each one, looks its exports up by name, calls exports that take no arguments,
// and unloads them again. It knows nothing about what a plug-in does; a plug-in kind supplies
// subclasses, chosen through the *Class operations. Those are virtual, so the objects they make
// are made on first use rather than in the constructors, where an override would not yet count.
//
// An export is a plain C function (extern "C", the platform's C calling convention); texts
// crossing the interface are zero-terminated UTF-8. A plug-in must not let a C++ exception
// escape an export: an exception that does get through is caught here and raised again as a
// TyaPlugInError, but one thrown while the library itself is being opened (from a static
// initialiser) ends the process.
//
// Every call into a plug-in's code (opening and closing the library included) runs under a
// CrashMark of its PlugInCrashLine: a plug-in that crashes the program is held off from the
// next start on (see PlugInCrashes.h).

class TyaPlugIns;
class TyaPlugInItem;
class TyaPlugInItemInfo;
class TyaPlugInController;
class TyaPlugInControllerInfo;

using TyaPlugInItemClass = std::unique_ptr<TyaPlugInItem> (*)(TyaPlugIns &ACollection);
using TyaPlugInItemInfoClass = std::unique_ptr<TyaPlugInItemInfo> (*)(TyaPlugInItem &AItem);
using TyaPlugInControllerInfoClass = std::unique_ptr<TyaPlugInControllerInfo> (*)(TyaPlugInController &AController);

// An error raised by a plug-in's code, named with the library and the export.
class TyaPlugInError : public std::runtime_error
{
public:
    explicit TyaPlugInError(const QString &AMessage);

    QString Message() const;
};

// Where plug-ins live and which files are plug-ins.
class TyaPlugInControllerInfo
{
public:
    explicit TyaPlugInControllerInfo(TyaPlugInController &AController);
    TyaPlugInControllerInfo(const TyaPlugInControllerInfo &) = delete;
    TyaPlugInControllerInfo &operator=(const TyaPlugInControllerInfo &) = delete;
    virtual ~TyaPlugInControllerInfo();

    // The folders holding plug-ins, each with a trailing delimiter: the program's "Plugins"
    // and an installed program's shipped ones (DataFolders). A file in an earlier folder hides
    // one of the same name in a later folder.
    virtual QStringList GetPlugInDirs() const;
    QString GetPlugInFileExtName() const;
    // True when the file name's extension, dot included, is GetPlugInFileExtName, ignoring case.
    bool IsValidPlugInFile(const QString &AFileName) const;
    // Debug output only; nothing else is done with the text.
    void LogMsg(const QString &AMessage) const;

    TyaPlugInController &Controller() const;

private:
    TyaPlugInController &FController;
};

// Descriptive data of one plug-in; a plug-in kind fills it in Load.
class TyaPlugInItemInfo
{
public:
    explicit TyaPlugInItemInfo(TyaPlugInItem &AItem);
    TyaPlugInItemInfo(const TyaPlugInItemInfo &) = delete;
    TyaPlugInItemInfo &operator=(const TyaPlugInItemInfo &) = delete;
    virtual ~TyaPlugInItemInfo();

    // Called after the library was loaded; does nothing here.
    virtual void Load();

    int PlugInType() const;
    QString Desc() const;
    TyaPlugInItem &Item() const;

protected:
    TyaPlugInItem &FItem;
    int FPlugInType = -1;
    QString FDesc;
};

// One plug-in library: not loaded (no module handle) or loaded.
class TyaPlugInItem
{
public:
    explicit TyaPlugInItem(TyaPlugIns &ACollection);
    TyaPlugInItem(const TyaPlugInItem &) = delete;
    TyaPlugInItem &operator=(const TyaPlugInItem &) = delete;
    // Unloads the library.
    virtual ~TyaPlugInItem();

    // Loads the library named FileName when the file exists and the item is not loaded yet, then
    // runs DoLoaded (also when the system refused the library: the exports then give nothing).
    // A library the system refuses leaves the item not loaded, silently. An error raised by
    // DoLoaded unloads the item and passes on.
    void Load();
    void UnLoad();
    // The export of that exact name; nothing when not loaded or when there is none.
    void *GetProcAddress(const QString &AProcName) const;
    // Call an export without arguments. Missing: false, 0 and an empty text. The Boolean is the
    // lowest byte of the 32-bit result, so an export declared as returning bool also serves.
    // The text stays owned by the plug-in and is returned unchanged, never null.
    bool CallBoolProc(const QString &AProcName) const;
    int CallIntProc(const QString &AProcName) const;
    const char *CallTextProc(const QString &AProcName) const;

    QString FileName() const;
    // A different name (letter case included) unloads the library first.
    void SetFileName(const QString &AFileName);
    bool Loaded() const;
    bool Disabled() const;
    void SetDisabled(bool AValue);
    TyaPlugInItemInfo *ItemInfo();
    TyaPlugIns &Collection() const;

    // Does nothing here.
    void Notify(int AValue);

protected:
    virtual TyaPlugInItemInfoClass GetItemInfoClass() const;
    // Runs right after the load attempt; here it loads the item info.
    virtual void DoLoaded();
    // To be called from inside a catch handler around a call into the plug-in: raises the
    // caught exception again as a TyaPlugInError naming this library and the export.
    [[noreturn]] void RaiseExportError(const QString &AProcName) const;
    // The line of a CrashMark around a call into the plug-in; set in Load, before the library
    // is opened.
    const QByteArray &CrashLine() const;

    // The handle from the system's library loader; null when not loaded.
    void *FModule = nullptr;

private:
    TyaPlugIns &FCollection;
    QString FFileName;
    std::once_flag FItemInfoMade;
    std::unique_ptr<TyaPlugInItemInfo> FItemInfo;
    bool FDisabled = false;
    QByteArray FCrashLine;
};

// The plug-in items in the order they were added; owns them.
class TyaPlugIns
{
public:
    explicit TyaPlugIns(TyaPlugInItemClass AItemClass);
    TyaPlugIns(const TyaPlugIns &) = delete;
    TyaPlugIns &operator=(const TyaPlugIns &) = delete;
    ~TyaPlugIns();

    // Appends an item of the collection's item class.
    TyaPlugInItem *AddItem();
    int Count() const;
    bool CheckIndex(int AIndex) const;
    // The item at AIndex; nothing when the index is out of range.
    TyaPlugInItem *Items(int AIndex) const;

private:
    TyaPlugInItemClass FItemClass;
    std::vector<std::unique_ptr<TyaPlugInItem>> FItems;
};

// Loads the plug-ins of one folder once and keeps them. FLock serialises loading, unloading,
// show and notify; reading the items takes no lock, as the set does not change after Load.
class TyaPlugInController
{
public:
    TyaPlugInController();
    TyaPlugInController(const TyaPlugInController &) = delete;
    TyaPlugInController &operator=(const TyaPlugInController &) = delete;
    // Unloads every plug-in, each through UnLoadItem, before the list
    // goes.
    virtual ~TyaPlugInController();

    // Loads every plug-in file of the plug-in folder, in the file system's order, except those
    // held off after a crash (CrashedPlugIns), which get disabled items. An error raised while
    // loading one ends the loading and passes on; the plug-ins before it stay.
    void Load();
    void UnLoad();
    void Show();
    void Notify(int AValue);
    void DisableItem(int AIndex);
    // The first item whose FileName equals AFileName, letter case included, as file names on
    // this system differ by case; nothing otherwise.
    TyaPlugInItem *FindItemByFileName(const QString &AFileName) const;
    void Lock();
    void Unlock();

    void LoadPlugIn(const QString &AFileName);
    void UnLoadItem(int AIndex);
    void ShowItem(int AIndex);
    void NotifyItem(int AIndex, int AValue);

    TyaPlugInControllerInfo *ControllerInfo();
    const TyaPlugIns &PlugIns() const;
    int PlugInCount() const;

protected:
    virtual TyaPlugInItemClass GetPlugInItemClass() const;
    virtual TyaPlugInControllerInfoClass GetControllerInfoClass() const;
    // Does nothing here.
    void DoShowItem(TyaPlugInItem *AItem);

private:
    TyaPlugIns &PlugInList() const;

    mutable std::once_flag FPlugInsMade;
    mutable std::unique_ptr<TyaPlugIns> FPlugIns;
    QRecursiveMutex FLock;
    std::once_flag FControllerInfoMade;
    std::unique_ptr<TyaPlugInControllerInfo> FControllerInfo;
    // Set by Load, before any plug-in is.
    QStringList FCrashed;
};
