/*
 * Keeps named download tasks, each stored as a settings file plus list files in the task folder.
 * TyaTaskItemInfo holds one task's settings, and three of its getters turn out-of-range values
 * into defaults. TyaTaskItem moves those settings between memory and its files. TyaTasks owns the
 * items, and TyaTaskManager links names to files and tracks which task is current. When a name is
 * added, GetOrAdd hooks the item's OnNameChanged, so each SetName rederives the file names.
 * Selecting a task with SetItemIndex reads it from disk and raises OnDataChanged. Saving runs
 * OnBeforeSave so the window can push its edits in, then writes.
 */
#include "data/yTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "data/ProgramFiles.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/FileList.h"
#include "platform/IniFile.h"
#include "platform/PathDelim.h"
#include "platform/TextCodec.h"

namespace {

// Every setting of a task lives in this one INI section.
const QString Section = QStringLiteral("Default");
// Used to scan the task folder, to build settings file names and as the dialogs' default
// extension.
const QString TaskFileExt = QStringLiteral(".tsk");

QString FileBaseName(const QString &AFileName)
{
    // Strips only the last suffix, so "a.b.tsk" gives the task name "a.b".
    return QFileInfo(AFileName).completeBaseName();
}

// The text of a list file: its lines, each followed by CR LF; empty when there is no file.
QString ReadListFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on LF alone lets both LF and CR LF files through; a CR left at a line's end is
    // chopped below.
    QStringList lines = TextCodec::DecodeTextFile(file.readAll()).split(u'\n');
    // A final line break leaves an empty last piece, which would otherwise turn into an extra
    // blank line: "a\r\nb\r\n" splits into "a\r", "b\r" and "", so only two lines stay. An empty
    // file splits into one empty piece and gives empty text.
    if (lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

// A task written while the default was the five old image extensions kept that default, which
// nobody chose: it reads as today's, with the web's newer formats.
QString StoredFileTypes(const QString &AText)
{
    // The match is exact text, so a list in another case or order is kept as stored.
    return AText == QStringLiteral(".jpg;.jpeg;.bmp;.png;.jpe") ? GetUrlInfo()->GetDefaultFileTypes() : AText;
}

// The text's lines, the last one included, each ended by CR LF; a lone CR also ends a line.
void WriteListFile(const QString &AFileName, const QString &AText)
{
    QString text = AText;
    // CR LF must become LF before a lone CR does; in the other order "a\r\nb" would turn into
    // "a\n\nb" and gain a blank line. Normalising to LF first also keeps the final LF-to-CR LF
    // step from doubling a CR: "a\rb\r\nc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // An empty text stays empty and is written as an empty file; any other text gets a final line
    // break, so its last line ends in CR LF too.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    WriteFileAtomic(AFileName, TextCodec::EncodeTextFile(text.replace(u'\n', QStringLiteral("\r\n"))));
}

// A language text names files here: it is made a valid file name, and never empty.
QString TaskNameFromText(const QString &AText, const QString &AFallback)
{
    // The fallback also covers a language text that is itself empty.
    const QString name = ReplaceInvalidFileNameChars(AText, u'_');
    return name.isEmpty() ? AFallback : name;
}

}

// --- TyaTaskItemInfo ---

TyaTaskItemInfo::TyaTaskItemInfo()
    : FFileTypes(GetUrlInfo()->GetDefaultFileTypes())
{
}

TyaTaskItemInfo::~TyaTaskItemInfo() = default;

void TyaTaskItemInfo::Assign(const TyaTaskItemInfo &ASource)
{
    FIncludeKeys = ASource.FIncludeKeys;
    FExcludeKeys = ASource.FExcludeKeys;
    FSavePath = ASource.FSavePath;
    FFileTypes = ASource.FFileTypes;
    FMaxDepth = ASource.FMaxDepth;
    FIgnoreList = ASource.FIgnoreList;
    FTagList = ASource.FTagList;
    FUrl = ASource.FUrl;
    FOnlyThisSite = ASource.FOnlyThisSite;
    // TagMode, Limits and SaveType are copied through their getters, so a source holding an
    // out-of-range value gives the target the default instead.
    FTagMode = ASource.TagMode();
    FTagLevel = ASource.FTagLevel;
    FBatchMode = ASource.FBatchMode;
    FLimits = ASource.Limits();
    FSaveType = ASource.SaveType();
    FFullSizeOnly = ASource.FFullSizeOnly;
    FChooseBeforeSaving = ASource.FChooseBeforeSaving;
}

QString TyaTaskItemInfo::IncludeKeys() const
{
    return FIncludeKeys;
}

void TyaTaskItemInfo::SetIncludeKeys(const QString &AValue)
{
    FIncludeKeys = AValue;
}

QString TyaTaskItemInfo::SavePath() const
{
    return FSavePath;
}

void TyaTaskItemInfo::SetSavePath(const QString &AValue)
{
    FSavePath = AValue;
}

QString TyaTaskItemInfo::FileTypes() const
{
    return FFileTypes;
}

void TyaTaskItemInfo::SetFileTypes(const QString &AValue)
{
    FFileTypes = AValue;
}

int TyaTaskItemInfo::MaxDepth() const
{
    return FMaxDepth;
}

void TyaTaskItemInfo::SetMaxDepth(int AValue)
{
    FMaxDepth = AValue;
}

QString TyaTaskItemInfo::IgnoreList() const
{
    return FIgnoreList;
}

void TyaTaskItemInfo::SetIgnoreList(const QString &AValue)
{
    FIgnoreList = AValue;
}

QString TyaTaskItemInfo::Url() const
{
    return FUrl;
}

void TyaTaskItemInfo::SetUrl(const QString &AValue)
{
    FUrl = AValue;
}

bool TyaTaskItemInfo::OnlyThisSite() const
{
    return FOnlyThisSite;
}

void TyaTaskItemInfo::SetOnlyThisSite(bool AValue)
{
    FOnlyThisSite = AValue;
}

bool TyaTaskItemInfo::AutoSetDir() const
{
    return FAutoSetDir;
}

void TyaTaskItemInfo::SetAutoSetDir(bool AValue)
{
    FAutoSetDir = AValue;
}

bool TyaTaskItemInfo::IgnoreExists() const
{
    return FIgnoreExists;
}

void TyaTaskItemInfo::SetIgnoreExists(bool AValue)
{
    FIgnoreExists = AValue;
}

int TyaTaskItemInfo::FilterFileSize() const
{
    return FFilterFileSize;
}

void TyaTaskItemInfo::SetFilterFileSize(int AValue)
{
    FFilterFileSize = AValue;
}

QString TyaTaskItemInfo::FileSizeOper() const
{
    return FFileSizeOper;
}

void TyaTaskItemInfo::SetFileSizeOper(const QString &AValue)
{
    FFileSizeOper = AValue;
}

QString TyaTaskItemInfo::ExcludeKeys() const
{
    return FExcludeKeys;
}

void TyaTaskItemInfo::SetExcludeKeys(const QString &AValue)
{
    FExcludeKeys = AValue;
}

int TyaTaskItemInfo::SaveType() const
{
    return FSaveType < 0 || FSaveType > 2 ? 0 : FSaveType;
}

void TyaTaskItemInfo::SetSaveType(int AValue)
{
    FSaveType = AValue;
}

int TyaTaskItemInfo::Limits() const
{
    return FLimits < 0 || FLimits > 2 ? 1 : FLimits;
}

void TyaTaskItemInfo::SetLimits(int AValue)
{
    FLimits = AValue;
}

QString TyaTaskItemInfo::TagList() const
{
    return FTagList;
}

void TyaTaskItemInfo::SetTagList(const QString &AValue)
{
    FTagList = AValue;
}

bool TyaTaskItemInfo::IgnoreExistedUrl() const
{
    return FIgnoreExistedUrl;
}

void TyaTaskItemInfo::SetIgnoreExistedUrl(bool AValue)
{
    FIgnoreExistedUrl = AValue;
}

QString TyaTaskItemInfo::BatchUrlList() const
{
    return FBatchUrlList;
}

void TyaTaskItemInfo::SetBatchUrlList(const QString &AValue)
{
    FBatchUrlList = AValue;
}

bool TyaTaskItemInfo::BatchMode() const
{
    return FBatchMode;
}

void TyaTaskItemInfo::SetBatchMode(bool AValue)
{
    FBatchMode = AValue;
}

int TyaTaskItemInfo::TagMode() const
{
    return FTagMode < 0 || FTagMode > 3 ? 2 : FTagMode;
}

void TyaTaskItemInfo::SetTagMode(int AValue)
{
    FTagMode = AValue;
}

int TyaTaskItemInfo::TagLevel() const
{
    return FTagLevel;
}

void TyaTaskItemInfo::SetTagLevel(int AValue)
{
    FTagLevel = AValue;
}

bool TyaTaskItemInfo::FullSizeOnly() const
{
    return FFullSizeOnly;
}

void TyaTaskItemInfo::SetFullSizeOnly(bool AValue)
{
    FFullSizeOnly = AValue;
}

bool TyaTaskItemInfo::ChooseBeforeSaving() const
{
    return FChooseBeforeSaving;
}

void TyaTaskItemInfo::SetChooseBeforeSaving(bool AValue)
{
    FChooseBeforeSaving = AValue;
}

// --- TyaTaskItem ---

TyaTaskItem::TyaTaskItem()
    : FItemInfo(std::make_unique<TyaTaskItemInfo>())
{
}

TyaTaskItem::~TyaTaskItem() = default;

void TyaTaskItem::Read()
{
    // A missing path or a folder skips the list files too, even when they exist.
    if (!QFileInfo(FTaskFileName).isFile())
        return;
    const IniFile ini(FTaskFileName);
    TyaTaskItemInfo &info = *FItemInfo;
    // Both the title and the save path default to the task's name.
    FTitle = ini.ReadString(Section, QStringLiteral("Title"), FName);
    info.SetIncludeKeys(ini.ReadString(Section, QStringLiteral("IncludeKeys"), QString()));
    info.SetExcludeKeys(ini.ReadString(Section, QStringLiteral("ExcludeKeys"), QString()));
    info.SetFilterFileSize(ini.ReadInteger(Section, QStringLiteral("FilterFileSize"), 0));
    info.SetFileSizeOper(ini.ReadString(Section, QStringLiteral("FileSizeOper"), QString()));
    info.SetSavePath(ini.ReadString(Section, QStringLiteral("SavePath"), FName));
    // A stored list equal to the old default is replaced by today's default while it is read.
    info.SetFileTypes(
        StoredFileTypes(ini.ReadString(Section, QStringLiteral("FileTypes"), GetUrlInfo()->GetDefaultFileTypes())));
    // These defaults equal the member initializers, so a settings file that lacks a key reads like
    // a new task.
    info.SetMaxDepth(ini.ReadInteger(Section, QStringLiteral("MaxDepth"), 9));
    info.SetUrl(ini.ReadString(Section, QStringLiteral("Url"), QString()));
    info.SetBatchMode(ini.ReadBool(Section, QStringLiteral("BatchMode"), false));
    info.SetOnlyThisSite(ini.ReadBool(Section, QStringLiteral("OnlyThisSite"), true));
    info.SetAutoSetDir(ini.ReadBool(Section, QStringLiteral("AutoSetDir"), false));
    info.SetIgnoreExists(ini.ReadBool(Section, QStringLiteral("IgnoreExists"), false));
    info.SetIgnoreExistedUrl(ini.ReadBool(Section, QStringLiteral("IgnoreExistedUrl"), true));
    info.SetLimits(ini.ReadInteger(Section, QStringLiteral("Limits"), 1));
    info.SetSaveType(ini.ReadInteger(Section, QStringLiteral("SaveType"), 0));
    info.SetTagMode(ini.ReadInteger(Section, QStringLiteral("TagMode"), 2));
    info.SetTagLevel(ini.ReadInteger(Section, QStringLiteral("TagLevel"), 1));
    info.SetFullSizeOnly(ini.ReadBool(Section, QStringLiteral("FullSizeOnly"), false));
    info.SetChooseBeforeSaving(ini.ReadBool(Section, QStringLiteral("ChooseBeforeSaving"), false));
    // A missing list file reads as empty, so unlike a missing settings file it does clear the list
    // in memory.
    info.SetIgnoreList(ReadListFile(FIgnoreListFileName));
    info.SetBatchUrlList(ReadListFile(FBatchUrlListFileName));
}

void TyaTaskItem::Write()
{
    IniFile ini(FTaskFileName);
    const TyaTaskItemInfo &info = *FItemInfo;
    ini.WriteString(Section, QStringLiteral("Title"), FTitle);
    ini.WriteString(Section, QStringLiteral("IncludeKeys"), info.IncludeKeys());
    ini.WriteString(Section, QStringLiteral("ExcludeKeys"), info.ExcludeKeys());
    ini.WriteInteger(Section, QStringLiteral("FilterFileSize"), info.FilterFileSize());
    ini.WriteString(Section, QStringLiteral("FileSizeOper"), info.FileSizeOper());
    ini.WriteString(Section, QStringLiteral("SavePath"), info.SavePath());
    ini.WriteString(Section, QStringLiteral("FileTypes"), info.FileTypes());
    ini.WriteInteger(Section, QStringLiteral("MaxDepth"), info.MaxDepth());
    ini.WriteString(Section, QStringLiteral("Url"), info.Url());
    ini.WriteBool(Section, QStringLiteral("BatchMode"), info.BatchMode());
    ini.WriteBool(Section, QStringLiteral("OnlyThisSite"), info.OnlyThisSite());
    ini.WriteBool(Section, QStringLiteral("AutoSetDir"), info.AutoSetDir());
    ini.WriteBool(Section, QStringLiteral("IgnoreExists"), info.IgnoreExists());
    ini.WriteBool(Section, QStringLiteral("IgnoreExistedUrl"), info.IgnoreExistedUrl());
    // Written through the normalising getters, so a stored SaveType of 7 goes back to the file as
    // 0.
    ini.WriteInteger(Section, QStringLiteral("SaveType"), info.SaveType());
    ini.WriteInteger(Section, QStringLiteral("Limits"), info.Limits());
    ini.WriteInteger(Section, QStringLiteral("TagMode"), info.TagMode());
    ini.WriteInteger(Section, QStringLiteral("TagLevel"), info.TagLevel());
    ini.WriteBool(Section, QStringLiteral("FullSizeOnly"), info.FullSizeOnly());
    ini.WriteBool(Section, QStringLiteral("ChooseBeforeSaving"), info.ChooseBeforeSaving());
    // The list files are written only after the settings file succeeds, so a failure here throws
    // with both lists left as they were.
    if (!ini.UpdateFile())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(FTaskFileName, ini.ErrorString()));
    WriteListFile(FIgnoreListFileName, info.IgnoreList());
    WriteListFile(FBatchUrlListFileName, info.BatchUrlList());
}

QString TyaTaskItem::Name() const
{
    return FName;
}

void TyaTaskItem::SetName(const QString &AValue)
{
    // Without this check, setting the same name would again rederive the file names through the
    // manager's hook.
    if (AValue == FName)
        return;
    FName = AValue;
    if (OnNameChanged)
        OnNameChanged(this);
}

QString TyaTaskItem::Title() const
{
    return FTitle.isEmpty() ? FName : FTitle;
}

void TyaTaskItem::SetTitle(const QString &AValue)
{
    FTitle = AValue;
}

QString TyaTaskItem::TaskFileName() const
{
    return FTaskFileName;
}

void TyaTaskItem::SetTaskFileName(const QString &AValue)
{
    FTaskFileName = AValue;
}

QString TyaTaskItem::DownloadListFileName() const
{
    return FDownloadListFileName;
}

void TyaTaskItem::SetDownloadListFileName(const QString &AValue)
{
    FDownloadListFileName = AValue;
}

QString TyaTaskItem::IgnoreListFileName() const
{
    return FIgnoreListFileName;
}

void TyaTaskItem::SetIgnoreListFileName(const QString &AValue)
{
    FIgnoreListFileName = AValue;
}

QString TyaTaskItem::TagListFileName() const
{
    return FTagListFileName;
}

void TyaTaskItem::SetTagListFileName(const QString &AValue)
{
    FTagListFileName = AValue;
}

QString TyaTaskItem::BatchUrlListFileName() const
{
    return FBatchUrlListFileName;
}

void TyaTaskItem::SetBatchUrlListFileName(const QString &AValue)
{
    FBatchUrlListFileName = AValue;
}

TyaTaskItemInfo *TyaTaskItem::ItemInfo() const
{
    return FItemInfo.get();
}

// --- TyaTasks ---

std::unique_ptr<TyaTasks> TyaTasks::GetInstance()
{
    return std::make_unique<TyaTasks>();
}

int TyaTasks::Count() const
{
    return int(FItems.size());
}

TyaTaskItem *TyaTasks::Items(int AIndex) const
{
    // Any index out of range, including the -1 from IndexOfName, gives nullptr, and callers rely
    // on this for lookups.
    return CheckIndex(AIndex) ? FItems[std::size_t(AIndex)].get() : nullptr;
}

bool TyaTasks::CheckIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count();
}

int TyaTasks::IndexOfName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i) {
        // A linear scan in insertion order; with names that differ only in case, the first one
        // wins.
        if (FItems[std::size_t(i)]->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TyaTaskItem *TyaTasks::AddItem()
{
    FItems.push_back(std::make_unique<TyaTaskItem>());
    return FItems.back().get();
}

void TyaTasks::DeleteItem(int AIndex)
{
    const TyaTaskItem *item = Items(AIndex);
    if (!item)
        return;
    // An item whose names were never set has empty file names; those are skipped rather than
    // passed to remove.
    for (const QString &fileName : {item->TaskFileName(), item->DownloadListFileName(), item->IgnoreListFileName(),
                                    item->BatchUrlListFileName(), item->TagListFileName()}) {
        if (!fileName.isEmpty())
            QFile::remove(fileName);
    }
    RemoveItem(AIndex);
}

void TyaTasks::RemoveItem(int AIndex)
{
    // Erasing moves every later item down one place, so an index kept elsewhere must be adjusted
    // by the caller, as SaveAs does.
    if (CheckIndex(AIndex))
        FItems.erase(FItems.begin() + AIndex);
}

// --- TyaTaskManager ---

TyaTaskManager::TyaTaskManager()
    : FTaskList(TyaTasks::GetInstance())
{
}

TyaTaskManager::~TyaTaskManager() = default;

QString TyaTaskManager::GetDownloadListFileName(const QString &AName) const
{
    return AName + QStringLiteral(".edl");
}

QString TyaTaskManager::GetIgnoreListFileName(const QString &AName) const
{
    return AName + QStringLiteral(".ils");
}

QString TyaTaskManager::GetBatchUrlListFileName(const QString &AName) const
{
    return AName + QStringLiteral(".bls");
}

QString TyaTaskManager::GetTagListFileName(const QString &AName) const
{
    return AName + QStringLiteral(".tls");
}

QString TyaTaskManager::GetTaskFileName(const QString &AName) const
{
    return AName + TaskFileExt;
}

QString TyaTaskManager::GetTaskDir() const
{
    // The trailing delimiter lets the file names built by the Get…FileName methods be appended
    // directly.
    return ProgramFilePath(QStringLiteral("Tasks")) + PathDelim;
}

void TyaTaskManager::DoItemIndexChanged()
{
    // The task is read from disk each time it becomes current, replacing whatever its settings
    // held in memory; the window is then given the result.
    if (TyaTaskItem *item = CurItem()) {
        item->Read();
        DoDataChanged(item);
    }
    // Raised even when the new index points at no task, for example -1 after deleting the first
    // task.
    if (OnItemIndexChanged)
        OnItemIndexChanged(this);
}

void TyaTaskManager::DoBeforeSave(TyaTaskItem *AItem)
{
    // Lets the window copy its edits into the item; Save and SaveAs call it right before Write.
    if (OnBeforeSave)
        OnBeforeSave(AItem);
}

void TyaTaskManager::DoDataChanged(TyaTaskItem *AItem)
{
    if (OnDataChanged)
        OnDataChanged(AItem);
}

void TyaTaskManager::DoItemNameChanged(TyaTaskItem *AItem)
{
    // Only the names change: files under the old name stay on disk, and the next Write creates
    // files under the new one.
    SetTaskFiles(AItem, AItem->Name());
    if (OnItemNameChanged)
        OnItemNameChanged(AItem);
}

void TyaTaskManager::SetTaskFiles(TyaTaskItem *AItem, const QString &ABaseName) const
{
    const QString folder = GetTaskDir();
    AItem->SetTaskFileName(folder + GetTaskFileName(ABaseName));
    AItem->SetDownloadListFileName(folder + GetDownloadListFileName(ABaseName));
    AItem->SetIgnoreListFileName(folder + GetIgnoreListFileName(ABaseName));
    AItem->SetBatchUrlListFileName(folder + GetBatchUrlListFileName(ABaseName));
    AItem->SetTagListFileName(folder + GetTagListFileName(ABaseName));
}

void TyaTaskManager::Change()
{
    // A count at or below zero counts as unlocked, so an extra EndUpdate does not block later
    // changes.
    if (FLockCount <= 0 && OnChange)
        OnChange(this);
}

QString TyaTaskManager::DefaultName() const
{
    // The translated default name goes through the same file name rules as any task name, so it
    // can be compared with stored names.
    return TaskNameFromText(GetLanguageString(QStringLiteral("rsTaskNameDefault"), QStringLiteral("Default")),
                            QStringLiteral("Default"));
}

QString TyaTaskManager::TaskFilters() const
{
    return GetLanguageString(QStringLiteral("rsTaskFilters"), QStringLiteral("Task file (*.tsk)|*.tsk|Any file (*.*)|*.*"));
}

TyaTaskItem *TyaTaskManager::GetOrAdd(const QString &AName)
{
    // The name becomes file names in the task folder: it must not lead out of it.
    const QString name = ReplaceInvalidFileNameChars(AName, u'_');
    if (name.isEmpty())
        return nullptr;
    // Looking up the cleaned name makes two names that clean to the same text find the same task.
    if (TyaTaskItem *item = FTaskList->Items(FTaskList->IndexOfName(name)))
        return item;
    TyaTaskItem *item = FTaskList->AddItem();
    // The hook goes in before SetName; the new item's name is empty and this one is not, so
    // SetName always fires it and the item gets its five file names at once.
    item->OnNameChanged = [this](TyaTaskItem *ASender) { DoItemNameChanged(ASender); };
    item->SetName(name);
    // Signals the grown list; inside InitTasks this waits for EndUpdate.
    Change();
    return item;
}

void TyaTaskManager::SelectDefault()
{
    const QString name = DefaultName();
    GetOrAdd(name);
    // The index is looked up again because GetOrAdd may have found an existing task instead of
    // adding one.
    SetItemIndex(IndexOfName(name));
}

bool TyaTaskManager::ForceTaskDir() const
{
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(GetTaskDir());
}

void TyaTaskManager::InitTasks()
{
    // Batches the OnChange that each added task would raise into the one from EndUpdate.
    BeginUpdate();
    QStringList files;
    GetFileListByExt(GetTaskDir(), files, TaskFileExt);
    // Sorting case-insensitively gives the same order whatever order the file system lists the
    // files in.
    std::sort(files.begin(), files.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    for (const QString &fileName : std::as_const(files)) {
        // A file name the task rules would change ("What?") keeps its files under the listed
        // name, or the task could never be read nor deleted.
        const QString base = FileBaseName(fileName);
        // Checked before GetOrAdd, which would always find the cleaned name afterwards.
        const bool known = IndexOfName(ReplaceInvalidFileNameChars(base, u'_')) >= 0;
        TyaTaskItem *item = GetOrAdd(base);
        // A file "What?.tsk" adds a task named "What_" whose files are then set back to What?.tsk,
        // What?.edl and so on. When cleaning changes nothing, the names GetOrAdd set already
        // match.
        if (item && !known && item->Name() != base)
            SetTaskFiles(item, base);
    }
    EndUpdate();
    // When tasks were found, the current index is left as it was; CheckDefault covers that case
    // later.
    if (Count() == 0)
        SelectDefault();
}

void TyaTaskManager::CheckDefault()
{
    // Only -1 counts, which is what Delete leaves after removing the first task.
    if (FItemIndex == -1)
        SelectDefault();
}

int TyaTaskManager::IndexOfName(const QString &AName) const
{
    return FTaskList->IndexOfName(AName);
}

void TyaTaskManager::MoveByName(const QString &AName)
{
    const int index = IndexOfName(AName);
    // An unknown name leaves the current task unchanged.
    if (index >= 0)
        SetItemIndex(index);
}

TyaTaskItem *TyaTaskManager::NewTask(const QString &AName)
{
    TyaTaskItem *item = GetOrAdd(AName);
    // The stored, cleaned name is looked up rather than AName, whose replaced characters would not
    // match. If the task is already current, it is not read again.
    if (item)
        SetItemIndex(IndexOfName(item->Name()));
    return item;
}

QString TyaTaskManager::GetUniqueName() const
{
    const QString base = TaskNameFromText(GetLanguageString(QStringLiteral("rsNewTaskName"), QStringLiteral("Untitled")),
                                          QStringLiteral("Untitled"));
    // Uniqueness is tested against settings files in the task folder; only the base name is
    // returned.
    const QString fileName = GetUniqueFileName(GetTaskDir() + base + TaskFileExt, QStringLiteral("%d"));
    return fileName.isEmpty() ? QString() : FileBaseName(fileName);
}

void TyaTaskManager::Open(const QString &AFileName)
{
    QString fileName = AFileName;
    // Without the hook an empty name stays empty, and nothing is opened.
    if (fileName.isEmpty() && OnGetOpenFileName)
        fileName = OnGetOpenFileName(TaskFilters(), TaskFileExt, GetTaskDir());
    // Only the base name counts: "/backup/Shop.tsk" makes the task Shop current, read from
    // Shop.tsk in the task folder.
    if (!fileName.isEmpty())
        NewTask(FileBaseName(fileName));
}

void TyaTaskManager::Save()
{
    TyaTaskItem *item = CurItem();
    // When the folder cannot be made, Save returns without writing and without raising anything.
    if (!item || !ForceTaskDir())
        return;
    DoBeforeSave(item);
    item->Write();
}

void TyaTaskManager::SaveAs(const QString &AFileName)
{
    TyaTaskItem *item = CurItem();
    if (!item || !ForceTaskDir())
        return;
    QString fileName = AFileName;
    if (fileName.isEmpty() && OnGetSaveFileName)
        fileName = OnGetSaveFileName(TaskFilters(), TaskFileExt, GetTaskDir());
    // A cancelled dialog gives an empty name, and SaveAs stops here.
    const QString name = ReplaceInvalidFileNameChars(FileBaseName(fileName), u'_');
    if (name.isEmpty())
        return;
    // What gets replaced is the task's settings file in the task folder, wherever the chosen
    // file lies.
    if (QFileInfo::exists(fileName) || QFileInfo::exists(GetTaskDir() + GetTaskFileName(name))) {
        const QString question = GetLanguageString(QStringLiteral("rsAskForTaskExists"),
                                                   QStringLiteral("The task has already exists, Do you want to replace it?"));
        // Without a question box, an existing task is never replaced.
        if (!OnConfirm || !OnConfirm(question, QStringLiteral("Hint")))
            return;
    }
    // A task already known by the new name is the one being replaced: keeping it would list
    // two tasks over the same files.
    const int replaced = IndexOfName(name);
    // Saving under the task's own name, in any letter case, finds the current item itself, which
    // is kept.
    if (replaced >= 0 && FTaskList->Items(replaced) != item) {
        FTaskList->RemoveItem(replaced);
        // Keeps the index on the same item: with tasks A, B and C and C current at 2, saving as
        // "a" removes index 0 and current becomes 1. SetItemIndex is avoided so the current task
        // is not re-read and its edits survive.
        if (replaced < FItemIndex)
            --FItemIndex;
        Change();
    }
    // Rederives the file names through the hook, so the Write below goes to the new files.
    item->SetName(name);
    DoBeforeSave(item);
    item->Write();
}

void TyaTaskManager::Delete()
{
    const TyaTaskItem *item = CurItem();
    // The default task is matched without regard to case and is never deleted.
    if (!item || item->Name().compare(DefaultName(), Qt::CaseInsensitive) == 0)
        return;
    const int index = FItemIndex;
    FTaskList->DeleteItem(index);
    // Moves to the previous task; deleting at index 0 gives -1, which always differs from the old
    // index, so the change is announced.
    SetItemIndex(index - 1);
    Change();
}

void TyaTaskManager::BeginUpdate()
{
    ++FLockCount;
}

void TyaTaskManager::EndUpdate()
{
    --FLockCount;
    // Every call runs Change, which fires only once the count is back to zero.
    Change();
}

void TyaTaskManager::ForceChange()
{
    if (TyaTaskItem *item = CurItem())
        DoDataChanged(item);
}

int TyaTaskManager::ItemIndex() const
{
    return FItemIndex;
}

void TyaTaskManager::SetItemIndex(int AValue)
{
    // Selecting the current task again returns here, so its edits in memory are not replaced by
    // the file.
    if (AValue == FItemIndex)
        return;
    FItemIndex = AValue;
    DoItemIndexChanged();
}

TyaTaskItem *TyaTaskManager::CurItem() const
{
    // nullptr while the index is -1 or beyond the list.
    return FTaskList->Items(FItemIndex);
}

int TyaTaskManager::Count() const
{
    return FTaskList->Count();
}

TyaTaskItem *TyaTaskManager::Items(int AIndex) const
{
    return FTaskList->Items(AIndex);
}
