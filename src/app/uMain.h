#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include <memory>

#include "run/RecentUrls.h"
#include "run/RunFlow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class ElidedLabel;
class LocalMessagePort;
class TfrmDownloadList;
class TyaSkinController;
class TyaDesktopNotice;
class TyaMainTray;
class TyaObjectDrawHelper;
class TyaDownloadSettings;
class TyaTaskItem;

// The main window: the URL and save-folder boxes, the download list and the commands that
// drive the run flow (analysis, then downloads), with the run's state on the status bar.
// The window only listens: its status follows the run flow's status notices.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *AParent = nullptr);
    ~TfrmMain() override;

    QString EditAUrl() const;
    void SetEditAUrl(const QString &AValue);
    QString EditSavePath() const;
    void SetEditSavePath(const QString &AValue);
    const QStringList &AutoUrlList() const;
    TyaDownloadSettings *Settings() const;
    TyaRunFlow &RunFlow();
    TfrmDownloadList *DownloadListClient();
    TyaTaskStatus Status() const;
    QString StateText() const;
    QString MessageText() const;
    QProgressBar *ProgressBar() const;
    // The command of that name ("dbbDownload", "dbbStop", ...), or nothing.
    QAction *Command(const QString &AName) const;
    TyaMainTray *Tray() const;
    // The URL capture driver, made on first use.
    TyaObjectDrawHelper *UrlCapture();

    // Another copy of the program was started: come to the front, and take its URL; with
    // AStart, download it at once when idle.
    void HandOver(const QString &AUrl, bool AStart = false);
    // Adds the URLs (one per line) to the list and downloads them into the save folder.
    void AddUrls(const QStringList &AUrls);
    // Adds the files the browser extension handed over in the file AName (BrowserHandOverFile),
    // with the reason "from the browser", and downloads them into the save folder, with the
    // cookies the message carries.
    void TakeFromBrowser(const QString &AName);
    // Skin, language, captions, fonts and shortcuts from the settings.
    void ApplySettings();
    // The skins the Options dialog offers.
    QStringList SkinNames() const;

    void dbbDownloadClick();
    void dbbStopClick();
    void dbbOpenFolderClick();
    void dbbRestartAllClick();
    void dbbStartSelectedClick();
    void dbbStopSelectedClick();
    void dbbDeleteSelectedClick();
    void dbbRetryFailedClick();
    // Moves the selected files a run fetched into the cache into the save folder.
    void dbbSaveSelectedClick();
    // Shows the Options dialog; applies the settings when it closes with OK.
    void dbbOptionsClick();
    // Takes the framed object when there is one; otherwise switches capture on (hiding this
    // window) or off (showing it).
    void ToggleUrlCapture();
    // A click on the framed object (AAccept) or Esc: takes its value when it is a web address,
    // then ends capture unless Ctrl is held.
    void AcceptCapture(bool AAccept);
    // A key pressed while capture has the focus: Esc cancels, the capture shortcut accepts.
    void CaptureKeyDown(int AKey, Qt::KeyboardModifiers AShift);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateCentralArea();
    void CreateStatusBar();
    void CreateTray();
    void ListenForMessages();
    void LoadLayout();
    void SaveLayout();
    void InstallEngineHandlers();
    bool NoticeDownloadsFinished(const QString &AFolder);
    void InstallTaskHooks();
    void FirstShow();
    void ApplyCaptions();
    void ApplyFonts();
    void ApplyShortCuts();
    void SetStatus(TyaTaskStatus AStatus);
    void ShowStatusText(const QString &AText, int AIndex);
    void ShowMessageText(const QString &AText);
    // "Saved: URL" for the last file saved, shown a few times a second at most: a run of small
    // files would otherwise spend the main thread laying out and painting the status bar.
    void ShowSavedSoon(const QString &AUrl);
    void ShowSaved();
    // "3 links added", with the lines that were no web address.
    static QString AddedUrlsText(int AAdded, const QStringList &ARefused);
    // Restart all and Open file are offered only where they have something to act on.
    void UpdateListCommands();
    void ShowProgress(bool AVisible);
    void RefreshProgress();
    // Downloads the rows of ARecords into the save folder the window shows.
    void DownloadRecords(const QList<int> &ARecords);
    // The run's figures on the status bar: files ended of all, bytes, speed.
    void ShowRunFigures();
    // A download run ended, by itself or stopped: its figures stay shown, and the way to its
    // failed files.
    void ShowRunSummary();
    void SelectFailedRows();
    // The list as a table or as a gallery, remembered in the settings.
    void ShowGallery(bool AGallery);
    // How many files the filter shows and hides, on the status bar.
    void ShowShownCount();
    // Whether runs fetch into the cache for the user to choose from; the current task's setting.
    bool Choosing() const;
    // The cache folder of the current task; empty without a task.
    QString ChooseFolder() const;
    void WriteSettings();
    void Shutdown();
    void TaskDataChanged(TyaTaskItem *AItem);
    void TaskBeforeSave(TyaTaskItem *AItem);
    // The current task (address, save folder) and the recent addresses, written when a run starts.
    void SaveTaskForRun();
    void OpenRecord(int ARecordIndex);
    void PasteUrls();
    void CopyUrls();
    void BrowseSaveFolder();
    void EndUrlCapture();
    QAction *NewCommand(const QString &AName, const QString &AIcon, void (TfrmMain::*ASlot)());

    TyaDownloadSettings *FSettings;
    std::unique_ptr<TyaRunFlow> FRunFlow;
    std::unique_ptr<TyaSkinController> FSkinController;
    TyaRecentUrls FRecentUrls;
    TyaTaskStatus FStatus = ytsNone;
    bool FShowLoaded = false;
    bool FClosing = false;
    bool FOptionsShowing = false;
    int FProgressMax = 0;

    QHash<QString, QAction *> FCommands;
    QMenu *FFileMenu = nullptr;
    QMenu *FViewMenu = nullptr;
    QMenu *FHelpMenu = nullptr;
    QToolBar *FToolBar = nullptr;
    QGroupBox *FGeneralBox = nullptr;
    QLabel *FUrlLabel = nullptr;
    QLabel *FSavePathLabel = nullptr;
    QComboBox *FUrlBox = nullptr;
    QToolButton *FBrowseUrlButton = nullptr;
    QLineEdit *FSavePathBox = nullptr;
    QToolButton *FSavePathButton = nullptr;
    QCheckBox *FRenderBox = nullptr;
    // Full size only, a setting of the current task (FullSizeOnly).
    QCheckBox *FFullSizeBox = nullptr;
    QSplitter *FSplitter = nullptr;
    QListWidget *FSidePanel = nullptr;
    QGroupBox *FListBox = nullptr;
    QLabel *FStateLabel = nullptr;
    ElidedLabel *FMessageLabel = nullptr;
    QToolButton *FShowFailedButton = nullptr;
    QLabel *FSummaryLabel = nullptr;
    QLabel *FShownLabel = nullptr;
    QProgressBar *FProgressBar = nullptr;
    QTimer *FTimer = nullptr;
    // The file named on the status bar when FSavedTimer fires; any other message cancels it.
    QString FLastSaved;
    QTimer *FSavedTimer = nullptr;
    TyaMainTray *FTray = nullptr;
    TyaDesktopNotice *FNotice = nullptr;
    TyaObjectDrawHelper *FUrlCapture = nullptr;
    // Where the updater and other processes reach this window.
    std::unique_ptr<LocalMessagePort> FMessagePort;
};
