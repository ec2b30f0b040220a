#include "app/uMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/AppSkinController.h"
#include "app/CaptureHint.h"
#include "app/DesktopNotice.h"
#include "app/DownloadListModel.h"
#include "app/Icons.h"
#include "app/MainTray.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uObjectDraw.h"
#include "app/uObjectDrawUtils.h"
#include "app/uOptions.h"
#include "app/uRun.h"
#include "app/uUpdater.h"
#include "data/Settings.h"
#include "data/yApp.h"
#include "data/yMapper.h"
#include "data/yTask.h"
#include "download/yDownload.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/AccessibleAtPoint.h"
#include "platform/LocalMessage.h"
#include "platform/WorkerThread.h"
#include "run/StartUrl.h"
#include "ui/MessageBoxes.h"
#include "ui/yCommonMaster.h"

namespace {

QString Text(const char *AKey, const char *ABuiltIn)
{
    return GetLanguageString(QLatin1String(AKey), QString::fromUtf8(ABuiltIn));
}

// A pack text with one "%s" place for a URL, as the packs write it.
QString TextWithUrl(const char *AKey, const char *ABuiltIn, const QString &AUrl)
{
    return Text(AKey, ABuiltIn).replace(QStringLiteral("%s"), QStringLiteral("%1")).arg(AUrl);
}

bool HasWebScheme(const QString &AUrl)
{
    const QString scheme = QUrl(AUrl).scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp";
}

// The links a drop or the clipboard carries: one per line, blank lines and other text left out.
QStringList LinksOf(const QStringList &ALines)
{
    QStringList links;
    for (const QString &line : ALines) {
        const QString url = TrimBlanks(line);
        if (HasWebScheme(url))
            links.append(url);
    }
    return links;
}

// A captured text the URL box takes: a window title or a paragraph is no start address.
bool IsCapturedAddress(const QString &AValue)
{
    return HasWebScheme(AValue) || AValue.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
}

// Keys held with another that still make the same shortcut.
constexpr Qt::KeyboardModifiers ShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// A refused capture is quoted this long in the status bar.
constexpr int QuotedCaptureLength = 60;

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
    FSettings->OnChange = [this](TyaDownloadSettings *) {
        ApplySettings();
        WriteSettings();
    };
    resize(1000, 640);
    if (FSettings->SaveUI())
        resize(FSettings->MainWidth() > 0 ? FSettings->MainWidth() : width(),
               FSettings->MainHeight() > 0 ? FSettings->MainHeight() : height());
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

QAction *TfrmMain::NewCommand(const QString &AName, const QString &AIcon, void (TfrmMain::*ASlot)())
{
    auto *action = new QAction(this);
    action->setObjectName(AName);
    if (!AIcon.isEmpty())
        action->setIcon(ThemeIcon(AIcon));
    if (ASlot)
        connect(action, &QAction::triggered, this, ASlot);
    FCommands.insert(AName, action);
    return action;
}

void TfrmMain::CreateActions()
{
    NewCommand(QStringLiteral("dbbDownload"), QStringLiteral("go-down"), &TfrmMain::dbbDownloadClick);
    NewCommand(QStringLiteral("dbbStop"), QStringLiteral("process-stop"), &TfrmMain::dbbStopClick);
    NewCommand(QStringLiteral("dbbOpenFolder"), QStringLiteral("folder-open"), &TfrmMain::dbbOpenFolderClick);
    NewCommand(QStringLiteral("dbbRestartAll"), QStringLiteral("view-refresh"), &TfrmMain::dbbRestartAllClick);
    NewCommand(QStringLiteral("dbbStartSelected"), QStringLiteral("media-playback-start"),
               &TfrmMain::dbbStartSelectedClick);
    NewCommand(QStringLiteral("dbbStopSelected"), QStringLiteral("media-playback-stop"),
               &TfrmMain::dbbStopSelectedClick);
    NewCommand(QStringLiteral("dbbDeleteSelected"), QStringLiteral("edit-delete"), &TfrmMain::dbbDeleteSelectedClick);
    NewCommand(QStringLiteral("dbbRetryFailed"), QStringLiteral("view-refresh"), &TfrmMain::dbbRetryFailedClick);
    NewCommand(QStringLiteral("dbbOptions"), QStringLiteral("preferences-system"), &TfrmMain::dbbOptionsClick);
    NewCommand(QStringLiteral("dbbURLCapture"), QStringLiteral("edit-find"), &TfrmMain::ToggleUrlCapture);
    Command(QStringLiteral("dbbURLCapture"))
        ->setEnabled(CaptureUnavailableText(QGuiApplication::platformName(), AccessibleAtPoint::Available()).isEmpty());
    NewCommand(QStringLiteral("dbbPasteUrls"), QStringLiteral("edit-paste"), &TfrmMain::PasteUrls);
    NewCommand(QStringLiteral("dbbCopyUrl"), QString(), &TfrmMain::CopyUrls);
    NewCommand(QStringLiteral("dbbOpenFile"), QStringLiteral("document-open"), nullptr);
    NewCommand(QStringLiteral("dbbSelectAll"), QString(), nullptr);
    NewCommand(QStringLiteral("dbbHelp"), QStringLiteral("help-contents"), nullptr);
    NewCommand(QStringLiteral("dbbHome"), QStringLiteral("go-home"), nullptr);
    NewCommand(QStringLiteral("dbbAbout"), QStringLiteral("help-about"), nullptr);
    NewCommand(QStringLiteral("dbbExit"), QStringLiteral("application-exit"), nullptr);
    connect(Command(QStringLiteral("dbbHelp")), &QAction::triggered, this, [] { GetCommonMaster()->DoHelp(); });
    connect(Command(QStringLiteral("dbbHome")), &QAction::triggered, this, [] { GetCommonMaster()->DoGotoHomePage(); });
    connect(Command(QStringLiteral("dbbAbout")), &QAction::triggered, this, [this] { GetCommonMaster()->DoAbout(this); });
    // The window may be hidden in the tray, where closing it would not end the program.
    connect(Command(QStringLiteral("dbbExit")), &QAction::triggered, this, [this] {
        if (close())
            QCoreApplication::quit();
    });
    Command(QStringLiteral("dbbHelp"))->setShortcut(QKeySequence(Qt::Key_F1));
    Command(QStringLiteral("dbbExit"))->setShortcut(QKeySequence::Quit);
    Command(QStringLiteral("dbbHelp"))->setShortcutContext(Qt::ApplicationShortcut);
}

QAction *TfrmMain::Command(const QString &AName) const
{
    return FCommands.value(AName, nullptr);
}

void TfrmMain::CreateMenus()
{
    FFileMenu = menuBar()->addMenu(QString());
    FFileMenu->setObjectName(QStringLiteral("bsiFile"));
    FFileMenu->addAction(Command(QStringLiteral("dbbDownload")));
    FFileMenu->addAction(Command(QStringLiteral("dbbStop")));
    FFileMenu->addSeparator();
    FFileMenu->addAction(Command(QStringLiteral("dbbOpenFolder")));
    FFileMenu->addAction(Command(QStringLiteral("dbbPasteUrls")));
    FFileMenu->addAction(Command(QStringLiteral("dbbURLCapture")));
    FFileMenu->addSeparator();
    FFileMenu->addAction(Command(QStringLiteral("dbbOptions")));
    FFileMenu->addSeparator();
    FFileMenu->addAction(Command(QStringLiteral("dbbExit")));
    FHelpMenu = menuBar()->addMenu(QString());
    FHelpMenu->setObjectName(QStringLiteral("bsiHelp"));
    FHelpMenu->addAction(Command(QStringLiteral("dbbHelp")));
    FHelpMenu->addAction(Command(QStringLiteral("dbbHome")));
    FHelpMenu->addSeparator();
    FHelpMenu->addAction(Command(QStringLiteral("dbbAbout")));

    FToolBar = addToolBar(QString());
    FToolBar->setObjectName(QStringLiteral("dbmXBarFile"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FToolBar->setIconSize(QSize(32, 32));
    FToolBar->setMovable(false);
    FToolBar->addAction(Command(QStringLiteral("dbbDownload")));
    FToolBar->addAction(Command(QStringLiteral("dbbStop")));
    FToolBar->addSeparator();
    FToolBar->addAction(Command(QStringLiteral("dbbOpenFolder")));
    FToolBar->addAction(Command(QStringLiteral("dbbURLCapture")));
    FToolBar->addSeparator();
    FToolBar->addAction(Command(QStringLiteral("dbbRestartAll")));
    FToolBar->addSeparator();
    FToolBar->addAction(Command(QStringLiteral("dbbOptions")));
}

void TfrmMain::CreateCentralArea()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 4);

    FGeneralBox = new QGroupBox(central);
    FGeneralBox->setObjectName(QStringLiteral("gbGeneral"));
    auto *grid = new QGridLayout(FGeneralBox);
    FUrlLabel = new QLabel(FGeneralBox);
    FUrlLabel->setObjectName(QStringLiteral("lblWebsite"));
    FUrlBox = new QComboBox(FGeneralBox);
    FUrlBox->setObjectName(QStringLiteral("cbAUrl"));
    FUrlBox->setEditable(true);
    FUrlBox->setMaxVisibleItems(16);
    FUrlBox->setInsertPolicy(QComboBox::NoInsert);
    FUrlBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FUrlBox->lineEdit()->setPlaceholderText(QStringLiteral("https://example.org/gallery.html"));
    FUrlBox->lineEdit()->setClearButtonEnabled(true);
    FUrlLabel->setBuddy(FUrlBox);
    connect(FUrlBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (FStatus == ytsNone)
            dbbDownloadClick();
    });
    connect(FUrlBox, &QComboBox::editTextChanged, this, [this](const QString &AText) {
        if (FSettings->UseSiteAsDir())
            FSavePathBox->setText(GetUrlHost(AText, false));
    });
    FBrowseUrlButton = new QToolButton(FGeneralBox);
    FBrowseUrlButton->setIcon(ThemeIcon(QStringLiteral("go-home")));
    FBrowseUrlButton->setAutoRaise(true);
    connect(FBrowseUrlButton, &QToolButton::clicked, this,
            [this] { OpenWebAddress(QUrl::fromUserInput(EditAUrl()).toString()); });
    FSavePathLabel = new QLabel(FGeneralBox);
    FSavePathLabel->setObjectName(QStringLiteral("lblSavePath"));
    FSavePathBox = new QLineEdit(FGeneralBox);
    FSavePathBox->setObjectName(QStringLiteral("edtSavePath"));
    FSavePathLabel->setBuddy(FSavePathBox);
    FSavePathButton = new QToolButton(FGeneralBox);
    FSavePathButton->setIcon(ThemeIcon(QStringLiteral("folder-open")));
    FSavePathButton->setAutoRaise(true);
    connect(FSavePathButton, &QToolButton::clicked, this, &TfrmMain::BrowseSaveFolder);
    grid->addWidget(FUrlLabel, 0, 0);
    grid->addWidget(FUrlBox, 0, 1);
    grid->addWidget(FBrowseUrlButton, 0, 2);
    grid->addWidget(FSavePathLabel, 1, 0);
    grid->addWidget(FSavePathBox, 1, 1);
    grid->addWidget(FSavePathButton, 1, 2);
    layout->addWidget(FGeneralBox);

    FSplitter = new QSplitter(Qt::Horizontal, central);
    FSplitter->setObjectName(QStringLiteral("splitter"));
    FSidePanel = new QListWidget(FSplitter);
    FSidePanel->setObjectName(QStringLiteral("dbgQuickLaunch"));
    FSidePanel->setIconSize(QSize(24, 24));
    FSidePanel->setFrameShape(QFrame::NoFrame);
    for (const char *name : {"dbbDownload", "dbbOpenFolder", "dbbPasteUrls", "dbbURLCapture"}) {
        auto *entry = new QListWidgetItem(FSidePanel);
        entry->setData(Qt::UserRole, QString::fromLatin1(name));
    }
    connect(FSidePanel, &QListWidget::itemActivated, this, [this](QListWidgetItem *AItem) {
        if (QAction *action = Command(AItem->data(Qt::UserRole).toString()); action && action->isEnabled())
            action->trigger();
    });
    connect(FSidePanel, &QListWidget::itemClicked, FSidePanel, &QListWidget::itemActivated);
    FListBox = new QGroupBox(FSplitter);
    FListBox->setObjectName(QStringLiteral("gbDownloadList"));
    FSplitter->addWidget(FSidePanel);
    FSplitter->addWidget(FListBox);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({150, 850});
    layout->addWidget(FSplitter, 1);
    setCentralWidget(central);

    TfrmDownloadList *list = DownloadListClient();
    QMenu *popup = list->PopupMenu();
    popup->addAction(Command(QStringLiteral("dbbRestartAll")));
    popup->addAction(Command(QStringLiteral("dbbRetryFailed")));
    popup->addSeparator();
    popup->addAction(Command(QStringLiteral("dbbStartSelected")));
    popup->addAction(Command(QStringLiteral("dbbStopSelected")));
    popup->addAction(Command(QStringLiteral("dbbDeleteSelected")));
    popup->addSeparator();
    popup->addAction(Command(QStringLiteral("dbbOpenFile")));
    popup->addAction(Command(QStringLiteral("dbbCopyUrl")));
    popup->addAction(Command(QStringLiteral("dbbPasteUrls")));
    popup->addAction(Command(QStringLiteral("dbbSelectAll")));
    // Keys that act on rows only while the list has the focus; elsewhere they edit text.
    QTableView *table = list->TableView();
    const QList<std::pair<const char *, QKeySequence>> listKeys = {
        {"dbbDeleteSelected", QKeySequence::Delete},
        {"dbbCopyUrl", QKeySequence::Copy},
        {"dbbPasteUrls", QKeySequence::Paste},
        {"dbbSelectAll", QKeySequence::SelectAll},
        {"dbbOpenFile", QKeySequence(Qt::Key_Return)},
    };
    for (const auto &[name, key] : listKeys) {
        QAction *action = Command(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        table->addAction(action);
    }
    connect(Command(QStringLiteral("dbbSelectAll")), &QAction::triggered, table, &QTableView::selectAll);
    connect(Command(QStringLiteral("dbbOpenFile")), &QAction::triggered, this, [this] {
        const QList<int> records = DownloadListClient()->SelectedRecordIndexes();
        if (!records.isEmpty())
            OpenRecord(records.first());
    });
    connect(list, &TfrmDownloadList::RecordActivated, this, &TfrmMain::OpenRecord);
}

void TfrmMain::CreateStatusBar()
{
    FStateLabel = new QLabel(this);
    FStateLabel->setObjectName(QStringLiteral("sbXState"));
    FStateLabel->setMinimumWidth(110);
    FMessageLabel = new QLabel(this);
    FMessageLabel->setObjectName(QStringLiteral("sbXMessage"));
    FMessageLabel->setMinimumWidth(200);
    FMessageLabel->setTextFormat(Qt::PlainText);
    FSummaryLabel = new QLabel(this);
    FSummaryLabel->setObjectName(QStringLiteral("sbXSummary"));
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("pbX"));
    FProgressBar->setMaximumWidth(220);
    FProgressBar->setMinimumWidth(160);
    statusBar()->addWidget(FStateLabel);
    statusBar()->addWidget(FMessageLabel, 1);
    statusBar()->addPermanentWidget(FSummaryLabel);
    statusBar()->addPermanentWidget(FProgressBar);
    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TfrmMain::RefreshProgress);
    FTimer->start();
}

void TfrmMain::CreateTray()
{
    QList<QList<QAction *>> groups = {{}, {}, {}};
    const QList<std::pair<int, const char *>> entries = {
        {0, "dbbOpenFolder"}, {0, "dbbStop"}, {0, "dbbURLCapture"},
        {1, "dbbOptions"}, {1, "dbbHome"}, {1, "dbbAbout"}, {2, "dbbExit"},
    };
    for (const auto &[group, name] : entries)
        if (QAction *action = Command(QString::fromLatin1(name)))
            groups[group].append(action);
    FTray = new TyaMainTray(this, groups);
    FTray->Show();
}

TyaMainTray *TfrmMain::Tray() const
{
    return FTray;
}

TyaObjectDrawHelper *TfrmMain::UrlCapture()
{
    if (FUrlCapture)
        return FUrlCapture;
    FUrlCapture = new TyaObjectDrawHelper(this);
    FUrlCapture->SetDelay(FSettings->URLCaptureDelay());
    TfrmObjectDraw *overlay = FUrlCapture->ObjectDrawForm();
    overlay->OnDrawObjectAcceptEvent = [this](bool AAccept) { AcceptCapture(AAccept); };
    overlay->OnDrawObjectKeyDownEvent = [this](QObject *, int AKey, Qt::KeyboardModifiers AShift) {
        CaptureKeyDown(AKey, AShift);
    };
    TfrmCaptureHint *hint = FUrlCapture->HintForm();
    hint->OnKeyDown = overlay->OnDrawObjectKeyDownEvent;
    hint->OnCancel = [this] { EndUrlCapture(); };
    return FUrlCapture;
}

void TfrmMain::ToggleUrlCapture()
{
    TyaObjectDrawHelper *capture = UrlCapture();
    if (capture->ObjectFramed()) {
        AcceptCapture(true);
        return;
    }
    if (capture->Enabled()) {
        EndUrlCapture();
        return;
    }
    // Hidden outright, not to the tray: the prompt window is the way back.
    hide();
    capture->SetEnabled(true);
}

void TfrmMain::AcceptCapture(bool AAccept)
{
    TyaObjectDrawHelper *capture = UrlCapture();
    if (AAccept) {
        const QString value = TrimBlanks(capture->ObjectValue());
        if (IsCapturedAddress(value)) {
            FUrlBox->setEditText(value);
        } else if (!value.isEmpty()) {
            const QString quoted = value.size() > QuotedCaptureLength
                                       ? value.left(QuotedCaptureLength) + QStringLiteral("...")
                                       : value;
            ShowMessageText(Text("rsURLCaptureNotUrl", "Not a web address, the URL box is kept: %1").arg(quoted));
        }
    }
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    EndUrlCapture();
}

void TfrmMain::CaptureKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    if (AKey == Qt::Key_Escape) {
        AcceptCapture(false);
        return;
    }
    const QKeySequence shortCut = Command(QStringLiteral("dbbURLCapture"))->shortcut();
    if (!shortCut.isEmpty() && QKeySequence(QKeyCombination(AShift & ShortCutModifiers, Qt::Key(AKey))) == shortCut)
        ToggleUrlCapture();
}

void TfrmMain::EndUrlCapture()
{
    UrlCapture()->SetEnabled(false);
    showNormal();
    raise();
    activateWindow();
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

// The tool bar, the side panel's width and the list's columns, in UISys.ini. A layout saved
// by another settings version is skipped once and replaced when the window closes.
void TfrmMain::LoadLayout()
{
    if (!FSettings->SaveUI())
        return;
    const QString version = GetAppInfo()->SetVer();
    if (FSettings->SetVer().compare(version, Qt::CaseInsensitive) != 0) {
        FSettings->SetSetVer(version);
        return;
    }
    if (!QFileInfo::exists(FSettings->GetUISysFileName()))
        return;
    const IniFile ini(FSettings->GetUISysFileName());
    const QString section = QStringLiteral("MainWindow");
    auto value = [&](const char *AKey) {
        return QByteArray::fromBase64(ini.ReadString(section, QString::fromLatin1(AKey), QString()).toLatin1());
    };
    const bool loaded = restoreState(value("State")) && FSplitter->restoreState(value("Splitter"))
                        && DownloadListClient()->TableView()->horizontalHeader()->restoreState(value("Columns"));
    if (!loaded)
        ShowMessageText(Text("rsErrorLoadingUI", "Error loading UI!"));
}

void TfrmMain::SaveLayout()
{
    IniFile ini(FSettings->GetUISysFileName());
    const QString section = QStringLiteral("MainWindow");
    ini.WriteString(section, QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
    ini.WriteString(section, QStringLiteral("Splitter"), QString::fromLatin1(FSplitter->saveState().toBase64()));
    ini.WriteString(section, QStringLiteral("Columns"),
                    QString::fromLatin1(DownloadListClient()->TableView()->horizontalHeader()->saveState().toBase64()));
    if (!ini.UpdateFile())
        ShowMessageText(ini.ErrorString());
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
    flow.OnStatusChanged = [this](TyaTaskStatus AStatus) { SetStatus(AStatus); };
    flow.OnAllFinished = [this](TyaTaskStatus) {
        ShowProgress(false);
        RefreshProgress();
        FUrlBox->setFocus();
    };
    flow.OnOpenFolder = [](const QString &AFolder) { QDesktopServices::openUrl(QUrl::fromLocalFile(AFolder)); };
    FNotice = new TyaDesktopNotice(this);
    flow.OnDownloadsFinished = [this](const QString &AFolder) { return NoticeDownloadsFinished(AFolder); };
    flow.Analysis().OnAnalysis = [this](const QString &AUrl, bool &) {
        ShowMessageText(TextWithUrl("rsAnalysisUrl", "Analyzing page: %s", AUrl));
    };
    GetClientMaster()->DownloadController()->OnAfterDownload = [this](const QString &AUrl, bool &) {
        ShowMessageText(TextWithUrl("rsFinishedFile", "Analyze finished: %s", AUrl));
    };
}

bool TfrmMain::NoticeDownloadsFinished(const QString &AFolder)
{
    const TyaDownloadController *download = GetClientMaster()->DownloadController();
    QString body = Text("rsNoticeSaved", "%1 files saved in %2").arg(download->GetStateCount(ypsFinished)).arg(AFolder);
    if (const int failed = download->GetStateCount(ypsFailed); failed > 0)
        body += u'\n' + Text("rsNoticeFailed", "%1 files failed").arg(failed);
    return FNotice->Show(Text("rsNoticeFinished", "Downloads finished"), body, Text("rsOpenFolder", "Open Folder"),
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
    TyaTaskItem *current = GetClientMaster()->TaskManager()->CurItem();
    if (!current)
        return;
    try {
        DownloadListClient()->LoadFromFile(current->DownloadListFileName());
    } catch (const FileError &AFailure) {
        ShowMessageText(AFailure.Message());
    }
}

void TfrmMain::TaskBeforeSave(TyaTaskItem *AItem)
{
    if (!AItem)
        return;
    AItem->ItemInfo()->SetUrl(EditAUrl());
    AItem->ItemInfo()->SetSavePath(EditSavePath());
    if (GetClientMaster()->TaskManager()->CurItem())
        DownloadListClient()->SaveDownloadList();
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
    return FMessageLabel->text();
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
    ApplyCaptions();
    FSkinController->ChangeSkin(FSettings->SkinName());
    FRecentUrls.Load(FSettings->GetAUrlListFileName());
    FUrlBox->addItems(FRecentUrls.Items());
    GetClientMaster()->InitTaskManager(FSettings->LastTask());
    // After the list is loaded: loading resets the list's columns.
    LoadLayout();
    ApplyFonts();
    ShowStatusText(Text("rsReady", "Ready"), 0);
    LaunchUpdater(std::uint32_t(QCoreApplication::applicationPid()));
    FUrlBox->setFocus();
    FUrlBox->lineEdit()->selectAll();
}

void TfrmMain::ApplySettings()
{
    FSkinController->ChangeSkin(FSettings->SkinName());
    GetLanguageMaster()->Load(FSettings->Language());
    ApplyCaptions();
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

void TfrmMain::ApplyCaptions()
{
    struct Caption
    {
        const char *Command;
        const char *Key;
        const char *Text;
        const char *HintKey;
        const char *Hint;
    };
    static const Caption Captions[] = {
        {"dbbDownload", "rsDownload", "Download", "rsDownloadHint", "Start download"},
        {"dbbStop", "rsStop", "Stop", "rsStopHint", "Stop"},
        {"dbbOpenFolder", "rsOpenFolder", "Open Folder", "rsOpenFolderHint", "Open save folder"},
        {"dbbHelp", "rsHelp", "Help", "rsHelpHint", "Help"},
        {"dbbAbout", "rsAbout", "About", "rsAbout", "About"},
        {"dbbExit", "rsExit", "Exit", "rsExitHint", "Exit application"},
        {"dbbHome", "rsHome", "Home Page", "rsHomeHint", "Trovex home page"},
        {"dbbRestartAll", "rsRestartAll", "Restart All", "rsRestartAllHint", "Restart All"},
        {"dbbStartSelected", "rsStartSelected", "Start", "rsStartSelectedHint", "Start Selected"},
        {"dbbStopSelected", "rsStopSelected", "Stop", "rsStopSelectedHint", "Stop Selected"},
        {"dbbDeleteSelected", "rsDeleteSelected", "Delete", "rsDeleteSelectedHint", "Delete Selected"},
        {"dbbRetryFailed", "rsRetryFailed", "Retry failed", "rsRetryFailed", "Retry failed"},
        {"dbbPasteUrls", "rsPasteUrls", "Paste URLs", "rsPasteUrls", "Paste URLs"},
        {"dbbOpenFile", "rsOpenFile", "Open File", "rsOpenFile", "Open File"},
        {"dbbCopyUrl", "rsCopyUrl", "Copy URL", "rsCopyUrl", "Copy URL"},
        {"dbbSelectAll", "rsSelectAll", "Select All", "rsSelectAll", "Select All"},
        {"dbbOptions", "rsOptions", "Options", "rsOptionsHint", "Options"},
        {"dbbURLCapture", "rsURLCapture", "URL Capture", "rsURLCaptureHint", "URL capture"},
    };
    for (const Caption &caption : Captions) {
        QAction *action = Command(QString::fromLatin1(caption.Command));
        action->setText(Text(caption.Key, caption.Text));
        action->setToolTip(Text(caption.HintKey, caption.Hint));
        action->setStatusTip(action->toolTip());
    }
    if (QAction *capture = Command(QStringLiteral("dbbURLCapture")); !capture->isEnabled()) {
        capture->setToolTip(CaptureUnavailableText(QGuiApplication::platformName(), AccessibleAtPoint::Available()));
        capture->setStatusTip(capture->toolTip());
    }
    FUrlLabel->setText(Text("rsSourceWebsite", "Website"));
    FSavePathLabel->setText(Text("rsSavePath", "Save path"));
    FToolBar->setWindowTitle(Text("rsTabFile", "File"));
    FGeneralBox->setTitle(Text("rsGeneral", "General"));
    FListBox->setTitle(Text("rsDownloadList", "Download List"));
    FFileMenu->setTitle(Text("rsTabFile", "File"));
    FHelpMenu->setTitle(Text("rsHelp", "Help"));
    FSidePanel->setAccessibleName(Text("rsQuickLaunch", "Quick Launch"));
    for (int i = 0; i < FSidePanel->count(); ++i) {
        QListWidgetItem *entry = FSidePanel->item(i);
        const QAction *action = Command(entry->data(Qt::UserRole).toString());
        entry->setText(action->text());
        entry->setIcon(action->icon());
        entry->setToolTip(action->toolTip());
    }
    FUrlBox->setAccessibleName(FUrlLabel->text());
    FSavePathBox->setAccessibleName(FSavePathLabel->text());
    // An empty box saves into the default folder: show which one.
    FSavePathBox->setPlaceholderText(FSettings->SavePath());
    FSavePathButton->setToolTip(Text("rsSaveFolderTitle", "Choose the save folder"));
    FSavePathButton->setAccessibleName(FSavePathButton->toolTip());
    FBrowseUrlButton->setToolTip(EditAUrl());
    FBrowseUrlButton->setAccessibleName(Text("rsSourceWebsite", "Website"));
    FProgressBar->setAccessibleName(Text("rsDownloading", "Downloading..."));
    FTray->SetRestoreText(Text("rsShowWindow", "Show Trovex"));
    DownloadListClient()->ApplyCaptions();
}

void TfrmMain::ApplyFonts()
{
    TyaCommonMaster *common = GetCommonMaster();
    common->SetFontName(FSettings->FontName());
    common->SetFontSize(FSettings->FontSize());
    QFont font = this->font();
    font.setFamily(common->FontName());
    font.setPointSize(common->FontSize());
    setFont(font);
    DownloadListClient()->ApplyCommonFont();
}

void TfrmMain::ApplyShortCuts()
{
    const QList<std::pair<const char *, QString>> keys = {
        {"dbbURLCapture", FSettings->URLCaptureShortCut()},
        {"dbbDownload", FSettings->DownloadShortCut()},
        {"dbbStop", FSettings->StopShortCut()},
        {"dbbOpenFolder", FSettings->OpenFolderShortCut()},
        {"dbbOptions", FSettings->OptionsShortCut()},
    };
    for (const auto &[name, text] : keys) {
        if (QAction *command = Command(QString::fromLatin1(name)))
            command->setShortcut(QKeySequence::fromString(text));
    }
}

void TfrmMain::SetStatus(TyaTaskStatus AStatus)
{
    FStatus = AStatus;
    const bool idle = AStatus == ytsNone;
    Command(QStringLiteral("dbbDownload"))->setEnabled(idle);
    Command(QStringLiteral("dbbStop"))->setEnabled(!idle);
    Command(QStringLiteral("dbbRestartAll"))->setEnabled(idle);
    Command(QStringLiteral("dbbRetryFailed"))->setEnabled(idle);
    Command(QStringLiteral("dbbOptions"))->setEnabled(idle);
    for (const char *name : {"dbbStartSelected", "dbbStopSelected", "dbbDeleteSelected", "dbbPasteUrls"})
        Command(QString::fromLatin1(name))->setEnabled(AStatus != ytsAnalysising);
    for (int i = 0; i < FSidePanel->count(); ++i) {
        QListWidgetItem *entry = FSidePanel->item(i);
        const bool enabled = Command(entry->data(Qt::UserRole).toString())->isEnabled();
        entry->setFlags(enabled ? entry->flags() | Qt::ItemIsEnabled : entry->flags() & ~Qt::ItemIsEnabled);
    }
    if (AStatus == ytsDownloading && !FProgressBar->isVisible())
        ShowProgress(true);
    if (idle)
        ShowProgress(false);
}

void TfrmMain::ShowStatusText(const QString &AText, int AIndex)
{
    if (AIndex == 0)
        FStateLabel->setText(AText);
    else if (AIndex == 1)
        FMessageLabel->setText(AText);
}

void TfrmMain::ShowMessageText(const QString &AText)
{
    // One line: an error text may carry line breaks.
    ShowStatusText(QString(AText).replace(u'\r', u' ').replace(u'\n', u' '), 1);
}

void TfrmMain::ShowProgress(bool AVisible)
{
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    if (AVisible) {
        FProgressMax = download->GetRealDownloadCount(ydmSingle) + download->EndCount();
        FProgressBar->setRange(0, qMax(1, FProgressMax));
        FProgressBar->setValue(0);
    }
    FProgressBar->setVisible(AVisible);
    FSummaryLabel->setVisible(AVisible);
}

void TfrmMain::RefreshProgress()
{
    if (FStatus != ytsDownloading)
        return;
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    const int done = download->EndCount();
    FProgressMax = qMax(FProgressMax, done + download->GetRealDownloadCount(ydmSingle));
    FProgressBar->setRange(0, qMax(1, FProgressMax));
    FProgressBar->setValue(qMin(done, FProgressMax));
    const TyaDownloadListModel *model = DownloadListClient()->Model();
    QString summary = Text("rsProgressSummary", "%1 of %2 files, %3")
                          .arg(done)
                          .arg(FProgressMax)
                          .arg(GetFileSizeText(model->ReceivedBytes()));
    if (model->Speed() > 0)
        summary += QStringLiteral(", ") + Text("rsSpeed", "%1/s").arg(GetFileSizeText(model->Speed()));
    FSummaryLabel->setText(summary);
}

void TfrmMain::dbbDownloadClick()
{
    if (FStatus != ytsNone)
        return;
    QString error;
    const QString url = NormalizeStartUrl(EditAUrl(), error);
    if (url.isEmpty()) {
        const QString text = Text("rsInvalidStartUrl", "Cannot analyse this address: %1").arg(error);
        ShowMessageText(text);
        ShowInfo(text);
        FUrlBox->setFocus();
        return;
    }
    FRecentUrls.Add(url);
    if (FUrlBox->findText(url, Qt::MatchFixedString) < 0)
        FUrlBox->insertItem(0, url);
    FUrlBox->setEditText(url);
    FRunFlow->DownloadCommand(url, EditSavePath());
}

void TfrmMain::dbbStopClick()
{
    FRunFlow->Stop();
    ShowProgress(false);
}

void TfrmMain::dbbOpenFolderClick()
{
    FRunFlow->SetSavePathText(EditSavePath());
    FRunFlow->OpenFolder();
}

void TfrmMain::dbbRestartAllClick()
{
    FRunFlow->SetSavePathText(EditSavePath());
    FRunFlow->RestartAll();
}

void TfrmMain::dbbStartSelectedClick()
{
    FRunFlow->SetSavePathText(EditSavePath());
    FRunFlow->StartSelected(DownloadListClient()->SelectedRecordIndexes());
}

void TfrmMain::dbbStopSelectedClick()
{
    FRunFlow->StopSelected(DownloadListClient()->SelectedRecordIndexes());
}

void TfrmMain::dbbDeleteSelectedClick()
{
    DownloadListClient()->DeleteSelectedTasks();
}

void TfrmMain::dbbRetryFailedClick()
{
    FRunFlow->SetSavePathText(EditSavePath());
    FRunFlow->RetryFailed();
}

void TfrmMain::dbbOptionsClick()
{
    if (FStatus != ytsNone || FOptionsShowing)
        return;
    FOptionsShowing = true;
    TfrmOption dialog(FSettings, this);
    dialog.SetSkinList(SkinNames());
    if (dialog.exec() == QDialog::Accepted)
        ApplySettings();
    if (dialog.UrlListChanged()) {
        try {
            FRecentUrls.Load(FSettings->GetAUrlListFileName());
        } catch (const FileError &AFailure) {
            ShowInfo(AFailure.Message());
        }
        const QString url = EditAUrl();
        FUrlBox->clear();
        FUrlBox->addItems(FRecentUrls.Items());
        FUrlBox->setEditText(url);
    }
    FOptionsShowing = false;
}

void TfrmMain::AddUrls(const QStringList &AUrls)
{
    const QStringList links = LinksOf(AUrls);
    if (links.isEmpty() || FStatus == ytsAnalysising)
        return;
    TfrmDownloadList *list = DownloadListClient();
    QList<int> records;
    for (const QString &url : links) {
        const int record = list->AddDownloadUrl(url);
        if (record >= 0)
            records.append(record);
    }
    FRunFlow->SetSavePathText(EditSavePath());
    FRunFlow->StartSelected(records);
}

void TfrmMain::PasteUrls()
{
    AddUrls(QApplication::clipboard()->text().split(u'\n'));
}

void TfrmMain::CopyUrls()
{
    QStringList urls;
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    for (int record : DownloadListClient()->SelectedRecordIndexes())
        urls.append(download->GetDownloadItem(record)->Url());
    if (!urls.isEmpty())
        QApplication::clipboard()->setText(urls.join(u'\n'));
}

void TfrmMain::OpenRecord(int ARecordIndex)
{
    const TyaDownloadItem *item = GetClientMaster()->DownloadController()->GetDownloadItem(ARecordIndex);
    if (!item)
        return;
    if (item->State() == ypsFinished && !item->LocalFileName().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(item->LocalFileName()));
    else
        QDesktopServices::openUrl(QUrl(item->Url()));
}

void TfrmMain::BrowseSaveFolder()
{
    FRunFlow->SetSavePathText(EditSavePath());
    const QString folder = QFileDialog::getExistingDirectory(this, Text("rsSaveFolderTitle", "Choose the save folder"),
                                                             FRunFlow->ResolveSaveFolder());
    if (!folder.isEmpty())
        FSavePathBox->setText(folder);
}

void TfrmMain::HandOver(const QString &AUrl)
{
    if (!TrimBlanks(AUrl).isEmpty())
        FUrlBox->setEditText(TrimBlanks(AUrl));
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (AEvent->mimeData()->hasUrls() || AEvent->mimeData()->hasText())
        AEvent->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *AEvent)
{
    QStringList lines;
    for (const QUrl &url : AEvent->mimeData()->urls())
        lines.append(url.toString());
    if (lines.isEmpty())
        lines = AEvent->mimeData()->text().split(u'\n');
    AddUrls(lines);
    AEvent->acceptProposedAction();
}

void TfrmMain::WriteSettings()
{
    QString error;
    if (!GetClientMaster()->WriteSettings(error))
        ShowInfo(Text("rsSettingsWriteFailed", "The settings could not be saved: %1").arg(error));
}

void TfrmMain::closeEvent(QCloseEvent *AEvent)
{
    // Only a running job is lost by closing, so only then is the user asked.
    if (FStatus != ytsNone) {
        if (!AskConfirm(Text("rsAskForExit", "Confirm to exit?"))) {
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
