/*
 * Implements the plug-in host on the system's dynamic loader (dlopen, dlsym, dlclose). A
 * controller makes its item list and its info on first use through the virtual *Class factories.
 * Load lists the plug-in files, records earlier crashes, then hands each file to LoadPlugIn, which
 * finds or adds an item, disables crashed ones and loads the rest under FLock. An item's Load
 * opens the library and runs DoLoaded, which makes the item info once and calls its Load. Calls
 * into exports go through GetProcAddress and run under the item's CrashMark.
 */
#include "data/yPlugIns.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>

#include "data/PlugInCrashes.h"
#include "platform/CrashMark.h"
#include "platform/FileList.h"
#include "platform/PathDelim.h"
#include "platform/ProgramFolder.h"

namespace {

using TyaIntProc = std::int32_t (*)();
using TyaTextProc = const char *(*)();

// Returned for a missing export or a null text, so callers of CallTextProc never get null; it
// lives as long as the program.
const char EmptyText[] = "";

// The default factories behind GetPlugInItemClass, GetItemInfoClass and GetControllerInfoClass; a
// plug-in kind returns its own functions instead.
std::unique_ptr<TyaPlugInItem> NewPlugInItem(TyaPlugIns &ACollection)
{
    return std::make_unique<TyaPlugInItem>(ACollection);
}

std::unique_ptr<TyaPlugInItemInfo> NewPlugInItemInfo(TyaPlugInItem &AItem)
{
    return std::make_unique<TyaPlugInItemInfo>(AItem);
}

std::unique_ptr<TyaPlugInControllerInfo> NewPlugInControllerInfo(TyaPlugInController &AController)
{
    return std::make_unique<TyaPlugInControllerInfo>(AController);
}

// dlsym also searches the libraries a plug-in depends on; an export counts only when the
// plug-in itself defines it.
bool IsOwnSymbol(void *AModule, void *ASymbol)
{
    // dlinfo gives the link map behind the plug-in's handle, dladdr1 the link map of the object
    // whose code holds the symbol's address; the symbol is the plug-in's own only when both maps
    // are the same. Any failing call counts as not own.
    link_map *module = nullptr;
    link_map *owner = nullptr;
    Dl_info info;
    return dlinfo(AModule, RTLD_DI_LINKMAP, &module) == 0
        && dladdr1(ASymbol, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) != 0
        && owner == module;
}

}

TyaPlugInError::TyaPlugInError(const QString &AMessage)
    : std::runtime_error(AMessage.toStdString())
{
}

QString TyaPlugInError::Message() const
{
    return QString::fromStdString(what());
}

TyaPlugInControllerInfo::TyaPlugInControllerInfo(TyaPlugInController &AController)
    : FController(AController)
{
}

TyaPlugInControllerInfo::~TyaPlugInControllerInfo() = default;

QStringList TyaPlugInControllerInfo::GetPlugInDirs() const
{
    return DataFolders(QStringLiteral("Plugins"));
}

QString TyaPlugInControllerInfo::GetPlugInFileExtName() const
{
    return QStringLiteral(".so");
}

bool TyaPlugInControllerInfo::IsValidPlugInFile(const QString &AFileName) const
{
    const qsizetype dot = AFileName.lastIndexOf(u'.');
    // Example: "/a/b.c/x" has its last dot before the last delimiter, so it has no extension and
    // is refused; "/p/Foo.SO" gives ".SO", which matches ".so" ignoring case.
    if (dot < 0 || dot < AFileName.lastIndexOf(PathDelim))
        return false;
    return AFileName.mid(dot).compare(GetPlugInFileExtName(), Qt::CaseInsensitive) == 0;
}

void TyaPlugInControllerInfo::LogMsg(const QString &AMessage) const
{
    qDebug().noquote() << AMessage;
}

TyaPlugInController &TyaPlugInControllerInfo::Controller() const
{
    return FController;
}

TyaPlugInItemInfo::TyaPlugInItemInfo(TyaPlugInItem &AItem)
    : FItem(AItem)
{
}

TyaPlugInItemInfo::~TyaPlugInItemInfo() = default;

void TyaPlugInItemInfo::Load()
{
}

int TyaPlugInItemInfo::PlugInType() const
{
    return FPlugInType;
}

QString TyaPlugInItemInfo::Desc() const
{
    return FDesc;
}

TyaPlugInItem &TyaPlugInItemInfo::Item() const
{
    return FItem;
}

TyaPlugInItem::TyaPlugInItem(TyaPlugIns &ACollection)
    : FCollection(ACollection)
{
}

TyaPlugInItem::~TyaPlugInItem()
{
    UnLoad();
}

void TyaPlugInItem::Load()
{
    // Loading twice would take a second reference on the library that UnLoad never drops.
    if (FFileName.isEmpty() || !QFileInfo(FFileName).isFile() || Loaded())
        return;
    // The crash line is set before the library is opened, so a crash inside dlopen, where static
    // initialisers run, already falls under the mark.
    FCrashLine = PlugInCrashLine(FFileName);
    try {
        // The mark covers both dlopen and DoLoaded and ends when the try block is left, normally
        // or by an exception.
        const CrashMark mark(FCrashLine);
        // RTLD_LOCAL: every plug-in exports the same names, so none may see another's.
        FModule = dlopen(QFile::encodeName(FFileName).constData(), RTLD_NOW | RTLD_LOCAL);
        DoLoaded();
    } catch (...) {
        UnLoad();
        throw;
    }
}

void TyaPlugInItem::UnLoad()
{
    if (!FModule)
        return;
    // dlclose may run the library's own finalisers, so closing also runs under the crash mark.
    const CrashMark mark(FCrashLine);
    dlclose(FModule);
    // Clearing the handle makes Loaded false and makes a second UnLoad, such as the destructor's,
    // do nothing.
    FModule = nullptr;
}

void *TyaPlugInItem::GetProcAddress(const QString &AProcName) const
{
    if (!FModule)
        return nullptr;
    // The name goes to dlsym as UTF-8; a hit found in one of the plug-in's dependencies is then
    // rejected by IsOwnSymbol.
    void *symbol = dlsym(FModule, AProcName.toUtf8().constData());
    return symbol && IsOwnSymbol(FModule, symbol) ? symbol : nullptr;
}

bool TyaPlugInItem::CallBoolProc(const QString &AProcName) const
{
    // Example: an export returning 0x100 gives false, as its lowest byte is 0; one returning 0x101
    // gives true.
    return (CallIntProc(AProcName) & 0xFF) != 0;
}

int TyaPlugInItem::CallIntProc(const QString &AProcName) const
{
    const auto proc = reinterpret_cast<TyaIntProc>(GetProcAddress(AProcName));
    if (!proc)
        return 0;
    try {
        const CrashMark mark(FCrashLine);
        return proc();
    } catch (...) {
        // RaiseExportError never returns, so no path leaves this function without a value.
        RaiseExportError(AProcName);
    }
}

const char *TyaPlugInItem::CallTextProc(const QString &AProcName) const
{
    const auto proc = reinterpret_cast<TyaTextProc>(GetProcAddress(AProcName));
    if (!proc)
        return EmptyText;
    try {
        const CrashMark mark(FCrashLine);
        const char *text = proc();
        return text ? text : EmptyText;
    } catch (...) {
        RaiseExportError(AProcName);
    }
}

QString TyaPlugInItem::FileName() const
{
    return FFileName;
}

void TyaPlugInItem::SetFileName(const QString &AFileName)
{
    if (AFileName == FFileName)
        return;
    // Unloading before the name changes keeps FModule from ever belonging to a file other than
    // FFileName.
    UnLoad();
    FFileName = AFileName;
}

bool TyaPlugInItem::Loaded() const
{
    return FModule != nullptr;
}

bool TyaPlugInItem::Disabled() const
{
    return FDisabled;
}

void TyaPlugInItem::SetDisabled(bool AValue)
{
    FDisabled = AValue;
}

TyaPlugInItemInfo *TyaPlugInItem::ItemInfo()
{
    // call_once makes the info exactly once through the virtual factory, after construction, so a
    // subclass's GetItemInfoClass counts. If the factory throws, the flag stays unset and the next
    // call tries again.
    std::call_once(FItemInfoMade, [this] { FItemInfo = GetItemInfoClass()(*this); });
    return FItemInfo.get();
}

TyaPlugIns &TyaPlugInItem::Collection() const
{
    return FCollection;
}

void TyaPlugInItem::Notify(int AValue)
{
    Q_UNUSED(AValue);
}

TyaPlugInItemInfoClass TyaPlugInItem::GetItemInfoClass() const
{
    return &NewPlugInItemInfo;
}

void TyaPlugInItem::DoLoaded()
{
    ItemInfo()->Load();
}

const QByteArray &TyaPlugInItem::CrashLine() const
{
    return FCrashLine;
}

void TyaPlugInItem::RaiseExportError(const QString &AProcName) const
{
    // Copy the message now: the exception object may belong to the plug-in's code.
    QString detail;
    try {
        // The bare throw rethrows the exception the caller's catch handler is holding; with none
        // active, std::terminate runs.
        throw;
    } catch (const std::exception &error) {
        detail = QString::fromUtf8(error.what());
    } catch (...) {
        detail = QStringLiteral("unknown error");
    }
    // Example: a std::runtime_error("bad state") from export Init of /p/a.so gives "Plug-in
    // /p/a.so failed in Init: bad state".
    throw TyaPlugInError(QStringLiteral("Plug-in %1 failed in %2: %3").arg(FFileName, AProcName, detail));
}

TyaPlugIns::TyaPlugIns(TyaPlugInItemClass AItemClass)
    : FItemClass(AItemClass)
{
}

TyaPlugIns::~TyaPlugIns() = default;

TyaPlugInItem *TyaPlugIns::AddItem()
{
    // The vector stores pointers, so the returned item stays at the same address when later items
    // are added.
    FItems.push_back(FItemClass(*this));
    return FItems.back().get();
}

int TyaPlugIns::Count() const
{
    return int(FItems.size());
}

bool TyaPlugIns::CheckIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count();
}

TyaPlugInItem *TyaPlugIns::Items(int AIndex) const
{
    return CheckIndex(AIndex) ? FItems[size_t(AIndex)].get() : nullptr;
}

TyaPlugInController::TyaPlugInController() = default;

TyaPlugInController::~TyaPlugInController()
{
    // FPlugIns is tested first because PlugInList would otherwise make a list just to unload it.
    if (FPlugIns)
        UnLoad();
}

void TyaPlugInController::Load()
{
    QStringList files;
    // ControllerInfo is made here on first use, through the virtual factory.
    GetFileListByExt(ControllerInfo()->GetPlugInDirs(), files, ControllerInfo()->GetPlugInFileExtName());
    // With no plug-in files nothing else happens: crashes are not recorded and FCrashed keeps its
    // old value.
    if (files.isEmpty())
        return;
    // The crash record is brought up to date and read before any library is opened.
    RecordPlugInCrashes();
    FCrashed = CrashedPlugIns();
    for (const QString &file : std::as_const(files))
        LoadPlugIn(file);
}

void TyaPlugInController::UnLoad()
{
    for (int i = 0; i < PlugInCount(); ++i)
        UnLoadItem(i);
}

void TyaPlugInController::Show()
{
    for (int i = 0; i < PlugInCount(); ++i)
        ShowItem(i);
}

void TyaPlugInController::Notify(int AValue)
{
    for (int i = 0; i < PlugInCount(); ++i)
        NotifyItem(i, AValue);
}

void TyaPlugInController::DisableItem(int AIndex)
{
    if (TyaPlugInItem *item = PlugInList().Items(AIndex))
        item->SetDisabled(true);
}

TyaPlugInItem *TyaPlugInController::FindItemByFileName(const QString &AFileName) const
{
    const TyaPlugIns &items = PlugInList();
    for (int i = 0; i < items.Count(); ++i) {
        // Exact comparison: "/p/A.so" and "/p/a.so" are two different items.
        if (items.Items(i)->FileName() == AFileName)
            return items.Items(i);
    }
    return nullptr;
}

void TyaPlugInController::Lock()
{
    FLock.lock();
}

void TyaPlugInController::Unlock()
{
    FLock.unlock();
}

void TyaPlugInController::LoadPlugIn(const QString &AFileName)
{
    if (!ControllerInfo()->IsValidPlugInFile(AFileName))
        return;
    // Reusing an existing item means a repeated Load adds no duplicate, and that item's Load then
    // returns early while it is loaded.
    TyaPlugInItem *item = FindItemByFileName(AFileName);
    if (!item) {
        item = PlugInList().AddItem();
        item->SetFileName(AFileName);
    }
    // Not even opened: its static initialisers may be what crashed.
    if (FCrashed.contains(AFileName)) {
        item->SetDisabled(true);
        return;
    }
    // FLock is recursive, so code running under it on the same thread, such as a plug-in kind's
    // DoLoaded, may take it again through Lock or another locked operation.
    const std::lock_guard guard(FLock);
    item->Load();
}

void TyaPlugInController::UnLoadItem(int AIndex)
{
    if (TyaPlugInItem *item = PlugInList().Items(AIndex)) {
        const std::lock_guard guard(FLock);
        item->UnLoad();
    }
}

void TyaPlugInController::ShowItem(int AIndex)
{
    if (TyaPlugInItem *item = PlugInList().Items(AIndex)) {
        const std::lock_guard guard(FLock);
        DoShowItem(item);
    }
}

void TyaPlugInController::NotifyItem(int AIndex, int AValue)
{
    if (TyaPlugInItem *item = PlugInList().Items(AIndex)) {
        const std::lock_guard guard(FLock);
        item->Notify(AValue);
    }
}

TyaPlugInControllerInfo *TyaPlugInController::ControllerInfo()
{
    // Made once through the virtual factory after construction, so a subclass's
    // GetControllerInfoClass counts.
    std::call_once(FControllerInfoMade, [this] { FControllerInfo = GetControllerInfoClass()(*this); });
    return FControllerInfo.get();
}

const TyaPlugIns &TyaPlugInController::PlugIns() const
{
    return PlugInList();
}

int TyaPlugInController::PlugInCount() const
{
    return PlugInList().Count();
}

TyaPlugInItemClass TyaPlugInController::GetPlugInItemClass() const
{
    return &NewPlugInItem;
}

TyaPlugInControllerInfoClass TyaPlugInController::GetControllerInfoClass() const
{
    return &NewPlugInControllerInfo;
}

void TyaPlugInController::DoShowItem(TyaPlugInItem *AItem)
{
    Q_UNUSED(AItem);
}

TyaPlugIns &TyaPlugInController::PlugInList() const
{
    // The mutable members let const accessors such as PlugInCount and FindItemByFileName make the
    // list on first use.
    std::call_once(FPlugInsMade, [this] { FPlugIns = std::make_unique<TyaPlugIns>(GetPlugInItemClass()); });
    return *FPlugIns;
}
