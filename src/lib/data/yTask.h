#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Named tasks: each is a set of crawl and download settings with five files of its own in the
// folder Tasks of the program folder, all named after the task (Shop.tsk settings, Shop.edl
// download list, Shop.ils ignore list, Shop.bls batch URL list, Shop.tls tag list). A task is
// known by its name alone, compared without regard to case. Main thread only.

// The settings of one task, as the .tsk file keeps them.
class TyaTaskItemInfo
{
public:
    TyaTaskItemInfo();
    TyaTaskItemInfo(const TyaTaskItemInfo &) = delete;
    TyaTaskItemInfo &operator=(const TyaTaskItemInfo &) = delete;
    virtual ~TyaTaskItemInfo();

    // Copies the crawl settings; FilterFileSize, FileSizeOper, AutoSetDir, IgnoreExists,
    // IgnoreExistedUrl and BatchUrlList keep their values.
    virtual void Assign(const TyaTaskItemInfo &ASource);

    QString IncludeKeys() const;
    void SetIncludeKeys(const QString &AValue);
    QString SavePath() const;
    void SetSavePath(const QString &AValue);
    QString FileTypes() const;
    void SetFileTypes(const QString &AValue);
    int MaxDepth() const;
    void SetMaxDepth(int AValue);
    // Lines, each ended by CR LF.
    QString IgnoreList() const;
    void SetIgnoreList(const QString &AValue);
    QString Url() const;
    void SetUrl(const QString &AValue);
    bool OnlyThisSite() const;
    void SetOnlyThisSite(bool AValue);
    bool AutoSetDir() const;
    void SetAutoSetDir(bool AValue);
    bool IgnoreExists() const;
    void SetIgnoreExists(bool AValue);
    int FilterFileSize() const;
    void SetFilterFileSize(int AValue);
    QString FileSizeOper() const;
    void SetFileSizeOper(const QString &AValue);
    QString ExcludeKeys() const;
    void SetExcludeKeys(const QString &AValue);
    // 0 to 2; reads 0 when the stored value is out of range. Setters store any value.
    int SaveType() const;
    void SetSaveType(int AValue);
    // 0 to 2; reads 1 when out of range.
    int Limits() const;
    void SetLimits(int AValue);
    QString TagList() const;
    void SetTagList(const QString &AValue);
    bool IgnoreExistedUrl() const;
    void SetIgnoreExistedUrl(bool AValue);
    // Lines, each ended by CR LF.
    QString BatchUrlList() const;
    void SetBatchUrlList(const QString &AValue);
    bool BatchMode() const;
    void SetBatchMode(bool AValue);
    // 0 to 3; reads 2 when out of range.
    int TagMode() const;
    void SetTagMode(int AValue);
    int TagLevel() const;
    void SetTagLevel(int AValue);
    // Full size only (TyaAnalysisInfo::FullSize). Default false.
    bool FullSizeOnly() const;
    void SetFullSizeOnly(bool AValue);
    // A run fetches into a cache for the user to choose from, not into the save folder.
    // Default false.
    bool ChooseBeforeSaving() const;
    void SetChooseBeforeSaving(bool AValue);

private:
    QString FIncludeKeys;
    QString FSavePath;
    QString FFileTypes;
    int FMaxDepth = 9;
    QString FIgnoreList;
    QString FUrl;
    bool FOnlyThisSite = true;
    bool FAutoSetDir = false;
    bool FIgnoreExists = false;
    int FFilterFileSize = 0;
    QString FFileSizeOper;
    QString FExcludeKeys;
    int FSaveType = 0;
    int FLimits = 1;
    QString FTagList;
    bool FIgnoreExistedUrl = true;
    QString FBatchUrlList;
    bool FBatchMode = false;
    int FTagMode = 2;
    int FTagLevel = 1;
    bool FFullSizeOnly = false;
    bool FChooseBeforeSaving = false;
};

// One task. Its file names are set by the task manager whenever its name changes.
class TyaTaskItem
{
public:
    TyaTaskItem();
    TyaTaskItem(const TyaTaskItem &) = delete;
    TyaTaskItem &operator=(const TyaTaskItem &) = delete;
    virtual ~TyaTaskItem();

    // Reads the settings file and the two list files; without a settings file nothing changes.
    void Read();
    // Writes the settings file and the two list files, each through a temporary file renamed
    // over the old one. Throws FileError; a file that failed is left as it was.
    void Write();

    QString Name() const;
    // Stores a different text (letter case counts) and raises OnNameChanged.
    void SetName(const QString &AValue);
    // The name while no title is set.
    QString Title() const;
    void SetTitle(const QString &AValue);
    QString TaskFileName() const;
    void SetTaskFileName(const QString &AValue);
    QString DownloadListFileName() const;
    void SetDownloadListFileName(const QString &AValue);
    QString IgnoreListFileName() const;
    void SetIgnoreListFileName(const QString &AValue);
    QString TagListFileName() const;
    void SetTagListFileName(const QString &AValue);
    QString BatchUrlListFileName() const;
    void SetBatchUrlListFileName(const QString &AValue);
    TyaTaskItemInfo *ItemInfo() const;

    std::function<void(TyaTaskItem *ASender)> OnNameChanged;

private:
    std::unique_ptr<TyaTaskItemInfo> FItemInfo;
    QString FName;
    QString FTitle;
    QString FTaskFileName;
    QString FDownloadListFileName;
    QString FIgnoreListFileName;
    QString FTagListFileName;
    QString FBatchUrlListFileName;
};

// The tasks in the order they were added. Owns them.
class TyaTasks
{
public:
    static std::unique_ptr<TyaTasks> GetInstance();

    int Count() const;
    TyaTaskItem *Items(int AIndex) const;
    bool CheckIndex(int AIndex) const;
    // The first task named AName without regard to case, or -1.
    int IndexOfName(const QString &AName) const;
    TyaTaskItem *AddItem();
    // Deletes the task's five files (failures ignored), then the task.
    void DeleteItem(int AIndex);
    // Removes and frees the task, leaving its files alone.
    void RemoveItem(int AIndex);

private:
    std::vector<std::unique_ptr<TyaTaskItem>> FItems;
};

// Finds the tasks of the task folder, keeps the current one, and opens, saves, renames and
// deletes tasks. The file dialogs and the question box belong to the window, which installs
// them as the hooks below; without them Open and SaveAs work only with a file name given and
// never replace an existing task.
class TyaTaskManager
{
public:
    TyaTaskManager();
    TyaTaskManager(const TyaTaskManager &) = delete;
    TyaTaskManager &operator=(const TyaTaskManager &) = delete;
    virtual ~TyaTaskManager();

    // Adds a task for every .tsk file of the task folder (sorted by name, without regard to
    // case); selects the default task when there is none at all.
    void InitTasks();
    // Selects the default task when none is current.
    void CheckDefault();
    int IndexOfName(const QString &AName) const;
    void MoveByName(const QString &AName);
    // The task of that name, added when absent, made current. Characters a file name cannot
    // hold become '_'; an empty name gives nothing.
    TyaTaskItem *NewTask(const QString &AName);
    // "Untitled", "Untitled1", ...: the first name without a settings file; empty when none.
    QString GetUniqueName() const;
    // Makes the task named like the file current, adding it when absent; the file itself is not
    // read (a task's files are always those of the task folder). An empty name asks the window.
    void Open(const QString &AFileName);
    // Writes the current task, creating the task folder. Throws FileError.
    void Save();
    // Renames the current task after the file (asking before it replaces an existing task) and
    // writes it. An empty name asks the window. Throws FileError.
    void SaveAs(const QString &AFileName);
    // Deletes the current task and its files, unless it is the default task.
    void Delete();
    void BeginUpdate();
    // Signals a change once the outermost update ends.
    void EndUpdate();
    // Raises OnDataChanged for the current task.
    void ForceChange();

    int ItemIndex() const;
    // A different index becomes current: that task is read from disk.
    void SetItemIndex(int AValue);
    // The current task, or nothing.
    TyaTaskItem *CurItem() const;
    int Count() const;
    TyaTaskItem *Items(int AIndex) const;

    std::function<void(TyaTaskItem *ASender)> OnDataChanged;
    std::function<void(TyaTaskItem *ASender)> OnBeforeSave;
    std::function<void(TyaTaskManager *ASender)> OnChange;
    std::function<void(TyaTaskManager *ASender)> OnItemIndexChanged;
    std::function<void(TyaTaskItem *ASender)> OnItemNameChanged;

    // The window's file dialogs: AFilter in the form "Task file (*.tsk)|*.tsk|...", the default
    // extension and the starting folder; the chosen file, or empty for Cancel.
    std::function<QString(const QString &AFilter, const QString &ADefaultExt, const QString &AInitialDir)>
        OnGetOpenFileName;
    std::function<QString(const QString &AFilter, const QString &ADefaultExt, const QString &AInitialDir)>
        OnGetSaveFileName;
    // The question box with OK and Cancel: true for OK.
    std::function<bool(const QString &AText, const QString &ACaption)> OnConfirm;

protected:
    QString GetDownloadListFileName(const QString &AName) const;
    QString GetIgnoreListFileName(const QString &AName) const;
    QString GetBatchUrlListFileName(const QString &AName) const;
    QString GetTagListFileName(const QString &AName) const;
    QString GetTaskFileName(const QString &AName) const;
    void DoItemIndexChanged();
    void DoBeforeSave(TyaTaskItem *AItem);
    void DoDataChanged(TyaTaskItem *AItem);
    // Sets the item's five file names from its name, then raises OnItemNameChanged.
    void DoItemNameChanged(TyaTaskItem *AItem);
    // The program folder, "Tasks" and a delimiter.
    QString GetTaskDir() const;

private:
    // Points the item at the task files named ABaseName in the task folder.
    void SetTaskFiles(TyaTaskItem *AItem, const QString &ABaseName) const;
    void Change();
    void SelectDefault();
    QString DefaultName() const;
    TyaTaskItem *GetOrAdd(const QString &AName);
    bool ForceTaskDir() const;
    QString TaskFilters() const;

    std::unique_ptr<TyaTasks> FTaskList;
    int FItemIndex = -1;
    int FLockCount = 0;
};
