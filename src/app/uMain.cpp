#include "app/uMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/AppFileCheck.h"
#include "app/AppSkinController.h"
#include "app/DesktopNotice.h"
#include "app/DownloadListModel.h"
#include "app/ElidedLabel.h"
#include "app/Icons.h"
#include "app/MainTray.h"
#include "app/PackText.h"
#include "app/ToolkitTranslation.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uObjectDrawUtils.h"
#include "app/uRun.h"
#include "app/uTableViewUtils.h"
#include "app/uUpdater.h"
#include "data/PlugInCrashes.h"
#include "data/Settings.h"
#include "data/yApp.h"
#include "data/yMapper.h"
#include "data/yTask.h"
#include "download/FileFilter.h"
#include "download/yDownload.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"
#include "platform/LocalMessage.h"
#include "platform/WorkerThread.h"
#include "run/ChooseCache.h"
#include "ui/MessageBoxes.h"
#include "ui/yCommonMaster.h"

namespace {

// "30 too small": the files this run's filters kept out, as trovex-cli's summary counts them.
QString RunFilteredOutText(const TyaDownloadListModel *AModel)
{
    return FilteredOutCountText(AModel->RunFilteredOut(yfoTooSmall), AModel->RunFilteredOut(yfoSize));
}

}

TfrmMain::TfrmMain(QWidget *AParent)
    : QMainWindow(AParent)
    , FSettings(GetClientMaster()->Settings())
    , FRunFlow(std::make_unique<TyaRunFlow>(*FSettings, *GetClientMaster()->DownloadController()))
    , FSkinController(std::make_unique<TyaAppSkinController>())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Trovex"));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    CreateActions();
    CreateMenus();
    CreateCentralArea();
    CreateStatusBar();
    InstallEngineHandlers();
    InstallTaskHooks();
    FSkinController->OnTooLarge = [this](const QString &ASkinName) {
        ShowMessageText(PackText("rsSkinTooLarge", "The skin %1 was not applied: its file is larger than 1 MiB")
                            .arg(ASkinName));
    };
    FSettings->OnChange = [this](TyaDownloadSettings *) {
        ApplySettings();
        WriteSettings();
    };
    resize(1000, 640);
    if (FSettings->SaveUI())
        resize(FSettings->MainWidth() > 0 ? FSettings->MainWidth() : width(),
               FSettings->MainHeight() > 0 ? FSettings->MainHeight() : height());
    // At a large scale factor (or from a larger screen) the window would reach past the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableGeometry().size()));
    ApplyShortCuts();
    SetStatus(ytsNone);
    ShowProgress(false);
    CreateTray();
    ApplyCaptions();
    ListenForMessages();
}

TfrmMain::~TfrmMain()
{
    Shutdown();
    FSettings->OnChange = nullptr;
    TyaTaskManager *tasks = GetClientMaster()->TaskManager();
    tasks->OnDataChanged = nullptr;
    tasks->OnBeforeSave = nullptr;
    tasks->OnGetOpenFileName = nullptr;
    tasks->OnGetSaveFileName = nullptr;
    GetClientMaster()->DownloadController()->OnAfterDownload = nullptr;
}

void TfrmMain::ListenForMessages()
{
    FMessagePort = std::make_unique<LocalMessagePort>();
    FMessagePort->OnMessage = [this](const QByteArray &AMessage) {
        // Answered at once; the question waits for the user, the sender must not.
        if (AMessage == UpdateNoticeMessage)
            QMetaObject::invokeMethod(this, [this] { ShowUpdateNotice(this); }, Qt::QueuedConnection);
    };
    FMessagePort->Listen(LocalMessagePortPath(std::uint32_t(QCoreApplication::applicationPid())));
}

void TfrmMain::InstallEngineHandlers()
{
    TyaRunFlow &flow = *FRunFlow;
    flow.OnMessage = [this](const QString &AText) { ShowMessageText(AText); };
    flow.OnStateText = [this](const QString &AText) { ShowStatusText(AText, 0); };
    flow.OnShowInfo = [this](const QString &AText) {
        ShowMessageText(AText);
        if (!FClosing)
            ShowInfo(AText);
    };
    // A link checked only for its type that failed costs nothing: said, not asked about.
    flow.OnWarning = [this](const QString &AUrl, const QString &AMessage) {
        ShowMessageText(AUrl + QStringLiteral(": ") + AMessage);
    };
    flow.OnStatusChanged = [this](TyaTaskStatus AStatus) { SetStatus(AStatus); };
    flow.OnPrepareAnalysis = [this](TyaAnalysisInfo *AInfo) { AInfo->SetFullSize(FFullSizeBox->isChecked()); };
    // The files wait in the cache, with a record of their own, until the user saves them. Each
    // has a file of its own there, named as its download: equal bytes are told apart only once
    // they are saved. The window's own runs keep no duplicates.
    flow.OnPrepareDownload = [this](TyaDownloadControllerInfo &AInfo) {
        AInfo.KeepDuplicates = Choosing();
        if (!Choosing())
            return;
        AInfo.OutputPath = ChooseFolder();
        AInfo.RecordsFolder = ChooseRecordsFolder();
    };
    flow.OnAllFinished = [this](TyaTaskStatus AFinished) {
        ShowProgress(false);
        RefreshProgress();
        // Not "All done.": the failed files are what is left to do, and the files kept out are
        // not among those saved.
        const TyaDownloadListModel *model = DownloadListClient()->Model();
        const QString keptOut = RunFilteredOutText(model);
        if (AFinished == ytsDownloading && Choosing()) {
            // Nothing is in the save folder yet: the files wait to be chosen.
            QString text = PackText("rsChosenFetched", "%1 files fetched: select the ones to keep and save them")
                               .arg(model->RunSaved());
            if (!keptOut.isEmpty())
                text += QStringLiteral(" (") + keptOut + QLatin1Char(')');
            ShowMessageText(text);
        } else if (AFinished == ytsDownloading && (model->RunFailed() > 0 || !keptOut.isEmpty())) {
            QString text = model->RunFailed() > 0 ? PackText("rsRunSavedFailed", "%1 saved, %2 failed")
                                                        .arg(model->RunSaved())
                                                        .arg(model->RunFailed())
                                                  : PackText("rsRunSaved", "%1 saved").arg(model->RunSaved());
            if (!keptOut.isEmpty())
                text += QStringLiteral(", ") + keptOut;
            ShowMessageText(text);
        }
        FUrlBox->setFocus();
    };
    flow.OnOpenFolder = [](const QString &AFolder) { QDesktopServices::openUrl(QUrl::fromLocalFile(AFolder)); };
    FNotice = new TyaDesktopNotice(this);
    flow.OnDownloadsFinished = [this](const QString &AFolder) {
        // Nothing is in the save folder of a choosing run yet: there is nothing to offer or open.
        return Choosing() || NoticeDownloadsFinished(AFolder);
    };
    flow.Analysis().OnAnalysis = [this](const QString &AUrl, bool &) {
        ShowMessageText(PackTextWithUrl("rsAnalysisUrl", "Analyzing page: %s", AUrl));
    };
    GetClientMaster()->DownloadController()->OnAfterDownload = [this](const QString &AUrl, bool &) {
        // A file the filters kept out ends as finished, yet nothing was saved. A run without
        // bounds keeps nothing out: its files need no lookup each.
        TyaDownloadController *download = GetClientMaster()->DownloadController();
        const TyaFileFilter &filter = download->DownloadInfo().FileFilter;
        const bool keepsAll = filter.MinSize <= 0 && filter.MaxSize <= 0 && !filter.JudgesPixels();
        const int index = keepsAll ? -1 : download->Helper()->Items()->IndexOfUrl(AUrl);
        if (index < 0 || download->GetDownloadItem(index)->FilteredOut() == yfoNone)
            ShowSavedSoon(AUrl);
    };
}

bool TfrmMain::NoticeDownloadsFinished(const QString &AFolder)
{
    const TyaDownloadController *download = GetClientMaster()->DownloadController();
    // Finished counts the files the filters kept out too: they were fetched, not saved.
    int saved = 0;
    for (int i = 0; i < download->DownloadItemCount(); ++i) {
        const TyaDownloadItem *item = download->GetDownloadItem(i);
        saved += item->State() == ypsFinished && item->FilteredOut() == yfoNone;
    }
    QString body = PackText("rsNoticeSaved", "%1 files saved in %2").arg(saved).arg(AFolder);
    if (const int failed = download->GetStateCount(ypsFailed); failed > 0)
        body += u'\n' + PackText("rsNoticeFailed", "%1 files failed").arg(failed);
    return FNotice->Show(PackText("rsNoticeFinished", "Downloads finished"), body, PackText("rsOpenFolder", "Open folder"),
                         [this] { dbbOpenFolderClick(); });
}

void TfrmMain::InstallTaskHooks()
{
    TyaTaskManager *tasks = GetClientMaster()->TaskManager();
    tasks->OnDataChanged = [this](TyaTaskItem *AItem) { TaskDataChanged(AItem); };
    tasks->OnBeforeSave = [this](TyaTaskItem *AItem) { TaskBeforeSave(AItem); };
    tasks->OnConfirm = [](const QString &AText, const QString &) { return AskConfirm(AText); };
    // The task manager names its filters as "Title|*.ext|Title|*.ext"; Qt wants "Title (*.ext);;...".
    const auto qtFilter = [](const QString &AFilter) {
        const QStringList parts = AFilter.split(u'|');
        QStringList filters;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters.append(parts[i] + QStringLiteral(" (") + parts[i + 1] + u')');
        return filters.join(QStringLiteral(";;"));
    };
    tasks->OnGetOpenFileName = [this, qtFilter](const QString &AFilter, const QString &, const QString &AInitialDir) {
        return QFileDialog::getOpenFileName(this, QString(), AInitialDir, qtFilter(AFilter));
    };
    tasks->OnGetSaveFileName = [this, qtFilter](const QString &AFilter, const QString &ADefaultExt,
                                                const QString &AInitialDir) {
        QString name = QFileDialog::getSaveFileName(this, QString(), AInitialDir, qtFilter(AFilter));
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !ADefaultExt.isEmpty())
            name += (ADefaultExt.startsWith(u'.') ? QString() : QStringLiteral(".")) + ADefaultExt;
        return name;
    };
}

void TfrmMain::TaskDataChanged(TyaTaskItem *AItem)
{
    if (!AItem)
        return;
    FUrlBox->setEditText(AItem->ItemInfo()->Url());
    FSavePathBox->setText(AItem->ItemInfo()->SavePath());
    FFullSizeBox->setChecked(AItem->ItemInfo()->FullSizeOnly());
    Command(QStringLiteral("dbbChooseBeforeSaving"))->setChecked(AItem->ItemInfo()->ChooseBeforeSaving());
    TyaTaskItem *current = GetClientMaster()->TaskManager()->CurItem();
    if (!current)
        return;
    try {
        DownloadListClient()->LoadFromFile(current->DownloadListFileName());
    } catch (const FileError &AFailure) {
        ShowMessageText(AFailure.Message());
    }
    // What the last task fetched and nobody chose goes; so do the files a program that did not end
    // cleanly left, and the rows of this list that named them.
    DiscardChooseCache(*GetClientMaster()->DownloadController());
}

void TfrmMain::TaskBeforeSave(TyaTaskItem *AItem)
{
    if (!AItem)
        return;
    AItem->ItemInfo()->SetUrl(EditAUrl());
    AItem->ItemInfo()->SetSavePath(EditSavePath());
    AItem->ItemInfo()->SetFullSizeOnly(FFullSizeBox->isChecked());
    AItem->ItemInfo()->SetChooseBeforeSaving(Command(QStringLiteral("dbbChooseBeforeSaving"))->isChecked());
    if (!GetClientMaster()->TaskManager()->CurItem())
        return;
    // At the close the list is written here and now, where a failure can still be shown; before
    // that, off this thread, as every change of the list is.
    if (FClosing)
        DownloadListClient()->SaveDownloadList();
    else
        DownloadListClient()->SaveDownloadListSoon();
}

void TfrmMain::SaveTaskForRun()
{
    QString error;
    if (!GetClientMaster()->TaskSave(error))
        ShowMessageText(error);
    try {
        FRecentUrls.Save(FSettings->GetAUrlListFileName(), FSettings->SaveUrlListCount());
    } catch (const FileError &AFailure) {
        ShowMessageText(AFailure.Message());
    }
}

QString TfrmMain::EditAUrl() const
{
    return FUrlBox->currentText();
}

void TfrmMain::SetEditAUrl(const QString &AValue)
{
    FUrlBox->setEditText(AValue);
}

QString TfrmMain::EditSavePath() const
{
    return FSavePathBox->text();
}

void TfrmMain::SetEditSavePath(const QString &AValue)
{
    FSavePathBox->setText(AValue);
}

const QStringList &TfrmMain::AutoUrlList() const
{
    return FRecentUrls.Items();
}

TyaDownloadSettings *TfrmMain::Settings() const
{
    return FSettings;
}

TyaRunFlow &TfrmMain::RunFlow()
{
    return *FRunFlow;
}

TfrmDownloadList *TfrmMain::DownloadListClient()
{
    return GetClientMaster()->GetClientInstance<TfrmDownloadList>(FListBox);
}

bool TfrmMain::Choosing() const
{
    return Command(QStringLiteral("dbbChooseBeforeSaving"))->isChecked() && !ChooseFolder().isEmpty();
}

QString TfrmMain::ChooseFolder() const
{
    const TyaTaskItem *task = GetClientMaster()->TaskManager()->CurItem();
    return task ? ChooseCacheFolder(task->Name()) : QString();
}

TyaTaskStatus TfrmMain::Status() const
{
    return FStatus;
}

QString TfrmMain::StateText() const
{
    return FStateLabel->text();
}

QString TfrmMain::MessageText() const
{
    return FMessageLabel->FullText();
}

QProgressBar *TfrmMain::ProgressBar() const
{
    return FProgressBar;
}

void TfrmMain::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (!FShowLoaded) {
        FShowLoaded = true;
        FirstShow();
    }
}

void TfrmMain::FirstShow()
{
    TfrmRun splash;
    splash.setFont(font());
    splash.show();
    splash.repaint();
    GetLanguageMaster()->Load(FSettings->Language());
    ApplyToolkitTranslation(GetLanguageMaster()->LanguageLocale());
    ApplyCaptions();
    FSkinController->ChangeSkin(FSettings->SkinName());
    FRecentUrls.Load(FSettings->GetAUrlListFileName());
    FUrlBox->addItems(FRecentUrls.Items());
    GetClientMaster()->InitTaskManager(FSettings->LastTask());
    const QString appFileNote = SetAsideUnreadableAppFile();
    if (!appFileNote.isEmpty())
        ShowMessageText(appFileNote);
    const QString plugInNote = CrashedPlugInsNote();
    if (!plugInNote.isEmpty())
        ShowMessageText(plugInNote);
    // Without a help address, Help would do nothing at all.
    Command(QStringLiteral("dbbHelp"))
        ->setEnabled(appFileNote.isEmpty() && !TrimBlanks(GetAppInfo()->OnlineHelp()).isEmpty());
    // After the list is loaded: loading resets the list's columns.
    LoadLayout();
    ApplyFonts();
    ShowStatusText(PackText("rsReady", "Ready"), 0);
    LaunchUpdater(std::uint32_t(QCoreApplication::applicationPid()));
    FUrlBox->setFocus();
    FUrlBox->lineEdit()->selectAll();
}

void TfrmMain::ApplySettings()
{
    GetLanguageMaster()->Load(FSettings->Language());
    ApplyToolkitTranslation(GetLanguageMaster()->LanguageLocale());
    ApplyCaptions();
    // The state and message of an earlier run were told in the language before.
    if (FStatus == ytsNone) {
        ShowStatusText(PackText("rsReady", "Ready"), 0);
        ShowMessageText(QString());
    }
    // After the texts: a skin that is refused says so in the new language, and it stays said.
    FSkinController->ChangeSkin(FSettings->SkinName());
    ApplyFonts();
    ApplyShortCuts();
    if (FUrlCapture)
        FUrlCapture->SetDelay(FSettings->URLCaptureDelay());
}

QStringList TfrmMain::SkinNames() const
{
    QStringList names;
    FSkinController->ToStrings(names);
    return names;
}

void TfrmMain::UpdateListCommands()
{
    TfrmDownloadList *list = DownloadListClient();
    Command(QStringLiteral("dbbRestartAll"))->setEnabled(FStatus == ytsNone && list->Model()->rowCount() > 0);
    const int record = list->TableViewHelper()->RecordIndex();
    const TyaDownloadItem *item = GetClientMaster()->DownloadController()->GetDownloadItem(record);
    Command(QStringLiteral("dbbOpenFile"))
        ->setEnabled(item && item->State() == ypsFinished && !item->LocalFileName().isEmpty());
}

void TfrmMain::SetStatus(TyaTaskStatus AStatus)
{
    const bool downloading = FStatus == ytsDownloading;
    const bool starting = FStatus == ytsNone && AStatus != ytsNone;
    FStatus = AStatus;
    const bool idle = AStatus == ytsNone;
    // An analysis adds rows by the thousand: the views hear of them a batch at a time, and of
    // the last ones as it ends, before its files start.
    DownloadListClient()->Model()->SetBatchingRows(AStatus == ytsAnalysising);
    // A crash, a kill or a power loss during the run must not take the task's address and
    // folder with it; its list follows as it changes.
    if (starting && !FClosing)
        SaveTaskForRun();
    Command(QStringLiteral("dbbDownload"))->setEnabled(idle);
    Command(QStringLiteral("dbbStop"))->setEnabled(!idle);
    UpdateListCommands();
    Command(QStringLiteral("dbbRetryFailed"))->setEnabled(idle);
    Command(QStringLiteral("dbbOptions"))->setEnabled(idle);
    Command(QStringLiteral("dbbChooseBeforeSaving"))->setEnabled(idle);
    Command(QStringLiteral("dbbSaveSelected"))->setEnabled(idle);
    for (const char *name : {"dbbStartSelected", "dbbStopSelected", "dbbDeleteSelected", "dbbPasteUrls"})
        Command(QString::fromLatin1(name))->setEnabled(AStatus != ytsAnalysising);
    for (int i = 0; i < FSidePanel->count(); ++i) {
        QListWidgetItem *entry = FSidePanel->item(i);
        const bool enabled = Command(entry->data(Qt::UserRole).toString())->isEnabled();
        entry->setFlags(enabled ? entry->flags() | Qt::ItemIsEnabled : entry->flags() & ~Qt::ItemIsEnabled);
    }
    // Each start of downloading is a new run, with its own count; the figures of the last
    // run never show in it.
    if (AStatus == ytsDownloading && !downloading)
        ShowProgress(true);
    if (downloading && AStatus != ytsDownloading)
        ShowRunSummary();
    if (downloading != (AStatus == ytsDownloading))
        DownloadListClient()->Model()->RunStateChanged();
    if (idle)
        ShowProgress(false);
}

void TfrmMain::ShowStatusText(const QString &AText, int AIndex)
{
    if (AIndex == 0)
        FStateLabel->setText(AText);
    else if (AIndex == 1)
        FMessageLabel->SetFullText(AText);
}

void TfrmMain::ShowMessageText(const QString &AText)
{
    // A message told later than a saved file must not be covered by it.
    FSavedTimer->stop();
    // One line: an error text may carry line breaks.
    ShowStatusText(QString(AText).replace(u'\r', u' ').replace(u'\n', u' '), 1);
}

void TfrmMain::ShowSavedSoon(const QString &AUrl)
{
    FLastSaved = AUrl;
    if (!FSavedTimer->isActive())
        FSavedTimer->start();
}

void TfrmMain::ShowSaved()
{
    ShowMessageText(PackTextWithUrl("rsFinishedFile", "Saved: %s", FLastSaved));
}

void TfrmMain::ShowProgress(bool AVisible)
{
    if (AVisible) {
        FProgressMax = 0;
        FProgressBar->setRange(0, 1);
        FProgressBar->setValue(0);
        FSummaryLabel->clear();
        FSummaryLabel->show();
        FShowFailedButton->hide();
        DownloadListClient()->Model()->StartRun();
        // The engine starts right after the status change: its count is there once it has.
        QTimer::singleShot(0, this, &TfrmMain::RefreshProgress);
    }
    FProgressBar->setVisible(AVisible);
}

void TfrmMain::RefreshProgress()
{
    if (FStatus == ytsDownloading)
        ShowRunFigures();
}

void TfrmMain::ShowRunSummary()
{
    ShowRunFigures();
    FShowFailedButton->setVisible(DownloadListClient()->Model()->RunFailed() > 0);
}

void TfrmMain::SelectFailedRows()
{
    const TyaDownloadController *download = GetClientMaster()->DownloadController();
    QList<int> failed;
    for (int i = 0; i < download->DownloadItemCount(); ++i) {
        if (download->GetDownloadItem(i)->State() == ypsFailed)
            failed.append(i);
    }
    DownloadListClient()->TableViewHelper()->SelectRecords(failed);
    DownloadListClient()->TableView()->setFocus();
}

void TfrmMain::ShowRunFigures()
{
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    const int done = download->EndCount();
    FProgressMax = qMax(FProgressMax, download->RunItemCount());
    FProgressBar->setRange(0, qMax(1, FProgressMax));
    FProgressBar->setValue(qMin(done, FProgressMax));
    const TyaDownloadListModel *model = DownloadListClient()->Model();
    const qint64 bytes = model->ReceivedBytes();
    QString summary = PackText("rsProgressSummary", "%1 of %2 files, %3")
                          .arg(done)
                          .arg(FProgressMax)
                          .arg(GetDataSizeText(bytes));
    const int alreadyThere = model->RunKept(ykfAlreadyThere);
    const int sameAs = model->RunKept(ykfSameAs);
    if (alreadyThere + sameAs > 0)
        summary += QStringLiteral(", ")
                   + PackText("rsRunKeptSummary", "%1 already there, %2 same as another").arg(alreadyThere).arg(sameAs);
    if (const QString keptOut = RunFilteredOutText(model); !keptOut.isEmpty())
        summary += QStringLiteral(", ") + keptOut;
    if (model->Speed() > 0)
        summary += QStringLiteral(", ") + PackText("rsSpeed", "%1/s").arg(GetFileSizeText(model->Speed()));
    FSummaryLabel->setText(summary);
}

void TfrmMain::WriteSettings()
{
    QString error;
    if (!GetClientMaster()->WriteSettings(error))
        ShowInfo(PackText("rsSettingsWriteFailed", "The settings could not be saved: %1").arg(error));
}

void TfrmMain::closeEvent(QCloseEvent *AEvent)
{
    // Only a running job is lost by closing, so only then is the user asked.
    if (FStatus != ytsNone) {
        if (!AskConfirm(PackText("rsAskForExit", "Exit Trovex?"))) {
            AEvent->ignore();
            return;
        }
        dbbStopClick();
    }
    Shutdown();
    AEvent->accept();
}

void TfrmMain::changeEvent(QEvent *AEvent)
{
    QMainWindow::changeEvent(AEvent);
    // Hidden after the minimise has been handled, else the window manager restores it.
    if (AEvent->type() == QEvent::WindowStateChange && isMinimized() && !FClosing)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                FTray->HideWindow();
        });
}

void TfrmMain::Shutdown()
{
    if (FClosing)
        return;
    FClosing = true;
    FTimer->stop();
    if (FUrlCapture)
        FUrlCapture->SetEnabled(false);
    if (FStatus != ytsNone)
        FRunFlow->Stop();
    GetClientMaster()->DownloadController()->Stop();
    // Workers hand their last reports to this thread; nothing may outlive the engines.
    WorkerThread::WaitForAll();
    // Before the list is saved, so that it names no file of the cache.
    DiscardChooseCache(*GetClientMaster()->DownloadController());
    QString error;
    if (!GetClientMaster()->TaskSave(error))
        ShowInfo(error);
    if (TyaTaskItem *task = GetClientMaster()->TaskManager()->CurItem())
        FSettings->SetLastTask(task->Name());
    FSettings->SetMainHeight(height());
    FSettings->SetMainWidth(width());
    SaveLayout();
    WriteSettings();
    try {
        FRecentUrls.Save(FSettings->GetAUrlListFileName(), FSettings->SaveUrlListCount());
    } catch (const FileError &AFailure) {
        ShowInfo(AFailure.Message());
    }
}
