// The main window's widgets: its commands, menus, tool bar, boxes, status bar and tray, their
// captions and keys, and their layout kept between runs.
#include "app/uMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/DownloadListFilter.h"
#include "app/DownloadListModel.h"
#include "app/ElidedLabel.h"
#include "app/GalleryView.h"
#include "app/Icons.h"
#include "app/MainTray.h"
#include "app/NamedComboBox.h"
#include "app/PackText.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uObjectDrawUtils.h"
#include "app/uTableViewUtils.h"
#include "data/Settings.h"
#include "data/yApp.h"
#include "data/yTask.h"
#include "foundation/yUrlUtils.h"
#include "platform/AccessibleAtPoint.h"
#include "platform/ChromiumProgram.h"
#include "platform/IniFile.h"
#include "ui/yCommonMaster.h"

namespace {

// Alt and the caption's first letter reach a menu or a label's control, unless the language
// pack chose the key.
QString WithMnemonic(QString AText)
{
    // A caption that already has an ampersand anywhere is left as it is. Otherwise one is put in
    // front, so "Save path" becomes "&Save path" and "Sa&ve path" stays unchanged.
    return AText.contains(u'&') ? AText : AText.prepend(u'&');
}

// Why the window cannot render pages, in the pack's words; empty when it can.
QString RenderUnavailableText()
{
    // FindChromium() is checked afresh on every call. Each of its three states has its own case,
    // and only Ready falls through to the empty result that callers read as "can render".
    switch (FindChromium().Check()) {
    case ChromiumProgram::Missing:
        return PackText("rsRenderNeedsChromium", "Rendering pages needs Chromium (the chromium package)");
    case ChromiumProgram::RootWithSandbox:
        return PackText("rsRenderNeedsNoSandbox", "As root, rendering pages needs TROVEX_CHROMIUM_FLAGS=--no-sandbox");
    case ChromiumProgram::Ready:
        break;
    }
    return {};
}

}

// The action is owned by the window and named so that Command() and the caption table find it. It
// gets a theme icon only when AIcon is not empty. A null ASlot leaves it unconnected, so the
// caller can wire a lambda or another object's slot afterwards, as CreateActions and
// CreateCentralArea do.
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

// This must run before CreateMenus, CreateCentralArea, CreateTray and ApplyCaptions, which all
// look commands up by name. Commands made here with a null slot get their handlers further down or
// in CreateCentralArea. ApplyShortCuts later sets the keys of Download, Stop, Open folder, Options
// and URL capture from the settings.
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
    // No theme names this; the bundled picture tells it from Restart All beside it.
    NewCommand(QStringLiteral("dbbRetryFailed"), QStringLiteral("retry-failed"), &TfrmMain::dbbRetryFailedClick);
    NewCommand(QStringLiteral("dbbOptions"), QStringLiteral("preferences-system"), &TfrmMain::dbbOptionsClick);
    NewCommand(QStringLiteral("dbbURLCapture"), QStringLiteral("edit-find"), &TfrmMain::ToggleUrlCapture);
    // URL capture is enabled only when CaptureUnavailableText finds no reason against it for this
    // platform name and AccessibleAtPoint::Available(). ApplyCaptions later shows that reason as
    // the disabled command's tooltip.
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
        // close() returns false when the close is refused, and then quit() is not reached and the
        // program keeps running.
        if (close())
            QCoreApplication::quit();
    });
    // One toggle: checked shows the gallery, unchecked the list.
    NewCommand(QStringLiteral("dbbGalleryView"), QStringLiteral("view-list-icons"), nullptr)->setCheckable(true);
    // Checking this action emits toggled only when its state changes.
    connect(Command(QStringLiteral("dbbGalleryView")), &QAction::toggled, this, &TfrmMain::ShowGallery);
    // Filter gets wired to the download list's filter bar in CreateCentralArea, once the list
    // exists.
    NewCommand(QStringLiteral("dbbFilter"), QStringLiteral("view-filter"), nullptr)->setCheckable(true);
    NewCommand(QStringLiteral("dbbChooseBeforeSaving"), QStringLiteral("edit-select-all"), nullptr)->setCheckable(true);
    // The state goes to the current task item. With no current item, only the check mark changes
    // and nothing is stored.
    connect(Command(QStringLiteral("dbbChooseBeforeSaving")), &QAction::toggled, this, [](bool AChecked) {
        if (TyaTaskItem *task = GetClientMaster()->TaskManager()->CurItem())
            task->ItemInfo()->SetChooseBeforeSaving(AChecked);
    });
    NewCommand(QStringLiteral("dbbSaveSelected"), QStringLiteral("document-save"), &TfrmMain::dbbSaveSelectedClick);
    NewCommand(QStringLiteral("dbbSelectShown"), QString(), nullptr);
    // Ctrl+G is fixed here. Find and Quit take whatever keys the platform defines for those
    // standard sequences.
    Command(QStringLiteral("dbbGalleryView"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Command(QStringLiteral("dbbFilter"))->setShortcut(QKeySequence::Find);
    Command(QStringLiteral("dbbHelp"))->setShortcut(QKeySequence(Qt::Key_F1));
    Command(QStringLiteral("dbbExit"))->setShortcut(QKeySequence::Quit);
    // ApplicationShortcut lets F1 open help from any window of the application, not only while the
    // main window is active.
    Command(QStringLiteral("dbbHelp"))->setShortcutContext(Qt::ApplicationShortcut);
}

// Unknown names give nullptr. CreateTray and ApplyShortCuts check for it; the other callers rely
// on the name having been made in CreateActions.
QAction *TfrmMain::Command(const QString &AName) const
{
    return FCommands.value(AName, nullptr);
}

void TfrmMain::CreateMenus()
{
    // Menu titles start empty and ApplyCaptions fills them. The same QAction objects sit in the
    // menus, the tool bar and the list popup, so enabling, checking or captioning one shows in
    // each place.
    FFileMenu = menuBar()->addMenu(QString());
    FFileMenu->setObjectName(QStringLiteral("bsiFile"));
    FFileMenu->addAction(Command(QStringLiteral("dbbDownload")));
    FFileMenu->addAction(Command(QStringLiteral("dbbStop")));
    FFileMenu->addAction(Command(QStringLiteral("dbbChooseBeforeSaving")));
    FFileMenu->addAction(Command(QStringLiteral("dbbSaveSelected")));
    FFileMenu->addSeparator();
    FFileMenu->addAction(Command(QStringLiteral("dbbOpenFolder")));
    FFileMenu->addAction(Command(QStringLiteral("dbbPasteUrls")));
    FFileMenu->addAction(Command(QStringLiteral("dbbURLCapture")));
    FFileMenu->addSeparator();
    FFileMenu->addAction(Command(QStringLiteral("dbbOptions")));
    FFileMenu->addSeparator();
    FFileMenu->addAction(Command(QStringLiteral("dbbExit")));
    FViewMenu = menuBar()->addMenu(QString());
    FViewMenu->setObjectName(QStringLiteral("bsiView"));
    FViewMenu->addAction(Command(QStringLiteral("dbbGalleryView")));
    FViewMenu->addAction(Command(QStringLiteral("dbbFilter")));
    FViewMenu->addAction(Command(QStringLiteral("dbbSelectShown")));
    FHelpMenu = menuBar()->addMenu(QString());
    FHelpMenu->setObjectName(QStringLiteral("bsiHelp"));
    FHelpMenu->addAction(Command(QStringLiteral("dbbHelp")));
    FHelpMenu->addAction(Command(QStringLiteral("dbbHome")));
    FHelpMenu->addSeparator();
    FHelpMenu->addAction(Command(QStringLiteral("dbbAbout")));

    FToolBar = addToolBar(QString());
    // QMainWindow's saveState and restoreState in the layout methods match the tool bar by this
    // object name. Being not movable, it stays where it was put.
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
    FToolBar->addAction(Command(QStringLiteral("dbbRetryFailed")));
    FToolBar->addSeparator();
    FToolBar->addAction(Command(QStringLiteral("dbbGalleryView")));
    FToolBar->addAction(Command(QStringLiteral("dbbFilter")));
    FToolBar->addSeparator();
    FToolBar->addAction(Command(QStringLiteral("dbbOptions")));
    // Last: where a narrow window, or the longer German texts at the first start's width, has no
    // room, these go behind the overflow button rather than Options; the File menu has them too.
    FToolBar->addSeparator();
    FToolBar->addAction(Command(QStringLiteral("dbbChooseBeforeSaving")));
    FToolBar->addAction(Command(QStringLiteral("dbbSaveSelected")));
}

// Builds the General box (URL, save path and two check boxes) above a splitter that holds the
// quick launch list and the download list group. It then hooks the download list's popup, keys and
// signals to the commands. CreateActions must have run first.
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
    FUrlBox = new NamedComboBox(FGeneralBox);
    FUrlBox->setObjectName(QStringLiteral("cbAUrl"));
    FUrlBox->setEditable(true);
    // Up to 16 entries show before the dropdown scrolls. NoInsert keeps Enter from adding the
    // typed text as a new entry, so the list holds only what the code adds.
    FUrlBox->setMaxVisibleItems(16);
    FUrlBox->setInsertPolicy(QComboBox::NoInsert);
    FUrlBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FUrlBox->lineEdit()->setPlaceholderText(QStringLiteral("https://example.org/gallery.html"));
    FUrlBox->lineEdit()->setClearButtonEnabled(true);
    FUrlLabel->setBuddy(FUrlBox);
    // Enter starts a download only while FStatus is ytsNone; in any other status it does nothing.
    connect(FUrlBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (FStatus == ytsNone)
            dbbDownloadClick();
    });
    connect(FUrlBox, &QComboBox::editTextChanged, this, [this](const QString &AText) {
        // With the site-as-folder setting on, each edit of the URL text overwrites the save path
        // box with GetUrlHost's result, discarding whatever was typed there.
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
    // Column 1 holds the editors, which take the spare width through their Expanding policy. The
    // two check boxes below span columns 1 and 2, so they line up under the editors and not under
    // the labels.
    grid->addWidget(FUrlLabel, 0, 0);
    grid->addWidget(FUrlBox, 0, 1);
    grid->addWidget(FBrowseUrlButton, 0, 2);
    grid->addWidget(FSavePathLabel, 1, 0);
    grid->addWidget(FSavePathBox, 1, 1);
    grid->addWidget(FSavePathButton, 1, 2);
    FRenderBox = new QCheckBox(FGeneralBox);
    FRenderBox->setObjectName(QStringLiteral("cbRenderPages"));
    // Without a Chromium that can run, the box is off and stays off, and so does the setting
    // the runs read.
    const bool canRender = RenderUnavailableText().isEmpty();
    FRenderBox->setEnabled(canRender);
    FSettings->SetRenderPages(canRender && FSettings->RenderPages());
    FRenderBox->setChecked(FSettings->RenderPages());
    // This is connected after setChecked, so the initial state is not written back through the
    // lambda. From then on, each click stores the setting at once.
    connect(FRenderBox, &QCheckBox::toggled, this, [this](bool AChecked) { FSettings->SetRenderPages(AChecked); });
    grid->addWidget(FRenderBox, 2, 1, 1, 2);
    // Unlike the render box, this box is not set from the settings here. Its clicks go to the
    // current task item, and without one they are not kept.
    FFullSizeBox = new QCheckBox(FGeneralBox);
    FFullSizeBox->setObjectName(QStringLiteral("cbFullSizeOnly"));
    connect(FFullSizeBox, &QCheckBox::toggled, this, [](bool AChecked) {
        if (TyaTaskItem *task = GetClientMaster()->TaskManager()->CurItem())
            task->ItemInfo()->SetFullSizeOnly(AChecked);
    });
    grid->addWidget(FFullSizeBox, 3, 1, 1, 2);
    layout->addWidget(FGeneralBox);

    FSplitter = new QSplitter(Qt::Horizontal, central);
    FSplitter->setObjectName(QStringLiteral("splitter"));
    FSidePanel = new QListWidget(FSplitter);
    FSidePanel->setObjectName(QStringLiteral("dbgQuickLaunch"));
    FSidePanel->setIconSize(QSize(24, 24));
    FSidePanel->setFrameShape(QFrame::NoFrame);
    // Each entry stores only a command name under Qt::UserRole. ApplyCaptions fills in its text,
    // icon and tooltip from that command, so the entries stay blank until then.
    for (const char *name : {"dbbDownload", "dbbOpenFolder", "dbbPasteUrls", "dbbURLCapture"}) {
        auto *entry = new QListWidgetItem(FSidePanel);
        entry->setData(Qt::UserRole, QString::fromLatin1(name));
    }
    connect(FSidePanel, &QListWidget::itemActivated, this, [this](QListWidgetItem *AItem) {
        // A disabled command is not triggered from the panel, matching its greyed menu item. An
        // entry whose name finds no command does nothing.
        if (QAction *action = Command(AItem->data(Qt::UserRole).toString()); action && action->isEnabled())
            action->trigger();
    });
    // Forwarding itemClicked to the itemActivated signal lets a single click run the entry,
    // whatever the platform's activation gesture is.
    connect(FSidePanel, &QListWidget::itemClicked, FSidePanel, &QListWidget::itemActivated);
    FListBox = new QGroupBox(FSplitter);
    FListBox->setObjectName(QStringLiteral("gbDownloadList"));
    FSplitter->addWidget(FSidePanel);
    FSplitter->addWidget(FListBox);
    // Stretch factor 1 on index 1 gives the list group all extra width when the window grows. The
    // panel starts at 150 and the list at 850. At any other splitter width, the difference is
    // shared in the ratio 150:850.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({150, 850});
    layout->addWidget(FSplitter, 1);
    setCentralWidget(central);

    // The popup shares these actions with the menus and tool bar, so the enabled state that
    // UpdateListCommands keeps is the same in each place.
    TfrmDownloadList *list = DownloadListClient();
    QMenu *popup = list->PopupMenu();
    popup->addAction(Command(QStringLiteral("dbbSaveSelected")));
    popup->addSeparator();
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
    popup->addAction(Command(QStringLiteral("dbbSelectShown")));
    // Keys that act on rows only while the list has the focus; elsewhere they edit text.
    QTableView *table = list->TableView();
    TyaGalleryView *gallery = list->GalleryView();
    const QList<std::pair<const char *, QKeySequence>> listKeys = {
        {"dbbDeleteSelected", QKeySequence::Delete},
        {"dbbCopyUrl", QKeySequence::Copy},
        {"dbbPasteUrls", QKeySequence::Paste},
        {"dbbSelectAll", QKeySequence::SelectAll},
        {"dbbOpenFile", QKeySequence(Qt::Key_Return)},
    };
    // Adding each action to both the table and the gallery makes its key work in whichever view is
    // shown. Setting the key here replaces any key the command had before.
    for (const auto &[name, key] : listKeys) {
        QAction *action = Command(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        table->addAction(action);
        gallery->addAction(action);
    }
    connect(Command(QStringLiteral("dbbSelectAll")), &QAction::triggered, table, &QTableView::selectAll);
    // Only the rows the filter shows, whatever was selected before.
    connect(Command(QStringLiteral("dbbSelectShown")), &QAction::triggered, table, [table] {
        table->clearSelection();
        table->selectAll();
    });
    // The row Open file was enabled for: the current one.
    connect(Command(QStringLiteral("dbbOpenFile")), &QAction::triggered, this,
            [this] { OpenRecord(DownloadListClient()->TableViewHelper()->RecordIndex()); });
    connect(list, &TfrmDownloadList::RecordActivated, this, &TfrmMain::OpenRecord);
    // UpdateListCommands runs when the current row moves, when rows come or go, on a model reset,
    // or when data changes outside the progress column.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmMain::UpdateListCommands);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(list->Model(), signal, this, &TfrmMain::UpdateListCommands);
    connect(list->Model(), &QAbstractItemModel::modelReset, this, &TfrmMain::UpdateListCommands);
    connect(list->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &ATopLeft) {
                // Only the top-left index of the changed range is looked at. A range starting in
                // the progress column is ignored, so progress updates alone do not recompute the
                // commands.
                if (ATopLeft.column() != TyaDownloadListModel::ColProgress)
                    UpdateListCommands();
            });
    connect(list, &TfrmDownloadList::SaveFailed, this, &TfrmMain::ShowMessageText);
    connect(list, &TfrmDownloadList::ShownCountChanged, this, &TfrmMain::ShowShownCount);
    connect(Command(QStringLiteral("dbbFilter")), &QAction::toggled, list, &TfrmDownloadList::ShowFilterBar);
    // This runs after the list and its connections exist. If the saved setting is on, the state
    // changes, toggled fires, and ShowGallery switches the list to the gallery and writes the same
    // value back. If it is off, nothing fires and the list keeps its default view.
    Command(QStringLiteral("dbbGalleryView"))->setChecked(FSettings->GalleryView());
}

void TfrmMain::ShowGallery(bool AGallery)
{
    // The choice is stored first so it outlasts the session; then the list switches. The Gallery
    // toggle calls this.
    FSettings->SetGalleryView(AGallery);
    DownloadListClient()->ShowGallery(AGallery);
}

void TfrmMain::ShowShownCount()
{
    // FShownLabel comes from CreateStatusBar, which must run before the first call. The label is
    // hidden while the unfiltered list is empty. For example, a filter rowCount of 1150 and a
    // HiddenCount of 50 show "1,150 files shown, 50 hidden" in an English locale.
    const TyaDownloadListFilter *filter = DownloadListClient()->Filter();
    FShownLabel->setVisible(filter->sourceModel()->rowCount() > 0);
    FShownLabel->setText(PackText("rsFilesShown", "%1 files shown, %2 hidden")
                             .arg(QLocale().toString(filter->rowCount()), QLocale().toString(filter->HiddenCount())));
}

// On the left, the state and message labels sit with the message taking spare width at stretch 1.
// On the right are the permanent widgets, which QStatusBar's temporary messages do not cover.
void TfrmMain::CreateStatusBar()
{
    FStateLabel = new QLabel(this);
    FStateLabel->setObjectName(QStringLiteral("sbXState"));
    FStateLabel->setMinimumWidth(110);
    FMessageLabel = new ElidedLabel(this);
    FMessageLabel->setObjectName(QStringLiteral("sbXMessage"));
    FMessageLabel->setMinimumWidth(200);
    FShowFailedButton = new QToolButton(this);
    FShowFailedButton->setObjectName(QStringLiteral("sbXShowFailed"));
    FShowFailedButton->setAutoRaise(true);
    FShowFailedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FShowFailedButton->setIcon(StateIcon(ypsFailed));
    // It stays hidden until other code shows it; a click selects the failed rows through
    // SelectFailedRows.
    FShowFailedButton->hide();
    connect(FShowFailedButton, &QToolButton::clicked, this, &TfrmMain::SelectFailedRows);
    FSummaryLabel = new QLabel(this);
    FSummaryLabel->setObjectName(QStringLiteral("sbXSummary"));
    // Shown from the first run on; the figures of the last run stay until the next one.
    FSummaryLabel->hide();
    FShownLabel = new QLabel(this);
    FShownLabel->setObjectName(QStringLiteral("sbXShown"));
    FShownLabel->hide();
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("pbX"));
    FProgressBar->setMaximumWidth(220);
    FProgressBar->setMinimumWidth(160);
    statusBar()->addWidget(FStateLabel);
    statusBar()->addWidget(FMessageLabel, 1);
    statusBar()->addPermanentWidget(FShowFailedButton);
    statusBar()->addPermanentWidget(FSummaryLabel);
    statusBar()->addPermanentWidget(FShownLabel);
    statusBar()->addPermanentWidget(FProgressBar);
    // This repeating one-second timer starts at once. RefreshProgress runs every second for the
    // life of the window, whether or not a download is running.
    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TfrmMain::RefreshProgress);
    FTimer->start();
    // It is single-shot and not started here. Each start() restarts the 250 ms countdown, so
    // starts at 0, 100 and 200 ms give one ShowSaved at 450 ms.
    FSavedTimer = new QTimer(this);
    FSavedTimer->setSingleShot(true);
    FSavedTimer->setInterval(250);
    connect(FSavedTimer, &QTimer::timeout, this, &TfrmMain::ShowSaved);
}

void TfrmMain::CreateTray()
{
    // There are three groups, filled in list order, so every index in entries must be 0, 1 or 2.
    // Names that Command() does not know are skipped. TyaMainTray decides how the groups appear.
    QList<QList<QAction *>> groups = {{}, {}, {}};
    const QList<std::pair<int, const char *>> entries = {
        {0, "dbbOpenFolder"}, {0, "dbbStop"}, {0, "dbbURLCapture"},
        {1, "dbbOptions"}, {1, "dbbHome"}, {1, "dbbAbout"}, {2, "dbbExit"},
    };
    for (const auto &[group, name] : entries)
        if (QAction *action = Command(QString::fromLatin1(name)))
            groups[group].append(action);
    FTray = new TyaMainTray(this, groups);
    // Tray() returns null until this has run. ApplyCaptions uses FTray, so CreateTray must come
    // before it.
    FTray->Show();
}

TyaMainTray *TfrmMain::Tray() const
{
    return FTray;
}

// The tool bar, the side panel's width and the list's columns, in UISys.ini. A layout saved
// by another settings version is skipped once and replaced when the window closes.
void TfrmMain::LoadLayout()
{
    // With saving the layout turned off, the window keeps the layout it was built with.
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
    // Each value is base64 text of Qt's binary state; a missing key reads as an empty string.
    auto value = [&](const char *AKey) {
        return QByteArray::fromBase64(ini.ReadString(section, QString::fromLatin1(AKey), QString()).toLatin1());
    };
    // && stops at the first part that fails, so the parts after it keep their current layout. One
    // message then covers all three.
    const bool loaded = restoreState(value("State")) && FSplitter->restoreState(value("Splitter"))
                        && DownloadListClient()->TableView()->horizontalHeader()->restoreState(value("Columns"));
    if (!loaded)
        ShowMessageText(PackText("rsErrorLoadingUI", "Error loading the window"));
    // Layouts stored before kept the URL column stretched, which never gives up its width.
    DownloadListClient()->TableView()->horizontalHeader()->setSectionResizeMode(TyaDownloadListModel::ColUrl,
                                                                               QHeaderView::Interactive);
}

void TfrmMain::SaveLayout()
{
    // The configuration folder may not have been made yet.
    QDir().mkpath(QFileInfo(FSettings->GetUISysFileName()).path());
    IniFile ini(FSettings->GetUISysFileName());
    const QString section = QStringLiteral("MainWindow");
    // Base64 keeps Qt's binary state as plain ini text. LoadLayout decodes the same three keys
    // from the same section.
    ini.WriteString(section, QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
    ini.WriteString(section, QStringLiteral("Splitter"), QString::fromLatin1(FSplitter->saveState().toBase64()));
    ini.WriteString(section, QStringLiteral("Columns"),
                    QString::fromLatin1(DownloadListClient()->TableView()->horizontalHeader()->saveState().toBase64()));
    if (!ini.UpdateFile())
        ShowMessageText(ini.ErrorString());
}

// Every visible text is set from the language pack, each PackText call taking a key and the
// English fallback. The method only sets texts, so running it again replaces them all with the
// pack's current words. CreateActions, CreateMenus, CreateCentralArea, CreateStatusBar and
// CreateTray must have run first.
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
    // The columns are: command name, caption key and fallback, tooltip key and fallback. Several
    // entries reuse the caption key as the hint key, so both texts come from one pack entry.
    static const Caption Captions[] = {
        {"dbbDownload", "rsDownload", "Download", "rsDownloadHint", "Start download"},
        {"dbbStop", "rsStop", "Stop", "rsStopHint", "Stop"},
        {"dbbOpenFolder", "rsOpenFolder", "Open folder", "rsOpenFolderHint", "Open save folder"},
        {"dbbHelp", "rsHelp", "Help", "rsHelpHint", "Help"},
        {"dbbAbout", "rsAbout", "About", "rsAbout", "About"},
        {"dbbExit", "rsExit", "Exit", "rsExitHint", "Exit application"},
        {"dbbHome", "rsHome", "Home page", "rsHomeHint", "Trovex home page"},
        {"dbbRestartAll", "rsRestartAll", "Restart all", "rsRestartAllHint", "Restart All"},
        {"dbbStartSelected", "rsStartSelected", "Start", "rsStartSelectedHint", "Start Selected"},
        {"dbbStopSelected", "rsStopSelected", "Stop", "rsStopSelectedHint", "Stop Selected"},
        {"dbbDeleteSelected", "rsDeleteSelected", "Delete", "rsDeleteSelectedHint", "Delete Selected"},
        {"dbbRetryFailed", "rsRetryFailed", "Retry failed", "rsRetryFailed", "Retry failed"},
        {"dbbPasteUrls", "rsPasteUrls", "Paste URLs", "rsPasteUrls", "Paste URLs"},
        {"dbbOpenFile", "rsOpenFile", "Open file", "rsOpenFile", "Open File"},
        {"dbbCopyUrl", "rsCopyUrl", "Copy URL", "rsCopyUrl", "Copy URL"},
        {"dbbSelectAll", "rsSelectAll", "Select all", "rsSelectAll", "Select All"},
        {"dbbOptions", "rsOptions", "Options", "rsOptionsHint", "Options"},
        {"dbbURLCapture", "rsURLCapture", "URL capture", "rsURLCaptureHint", "URL capture"},
        {"dbbGalleryView", "rsGalleryView", "Gallery", "rsGalleryViewHint",
         "Show the files as pictures, not as a list"},
        {"dbbFilter", "rsFilter", "Filter", "rsFilterHint", "Show only the files that match"},
        {"dbbChooseBeforeSaving", "rsChooseBeforeSaving", "Choose before saving", "rsChooseBeforeSavingHint",
         "Fetch the files into a cache first and save only the ones you select"},
        {"dbbSaveSelected", "rsSaveSelected", "Save selected", "rsSaveSelectedHint",
         "Move the selected files from the cache into the save folder"},
        {"dbbSelectShown", "rsSelectShown", "Select all shown", "rsSelectShown", "Select all shown"},
    };
    for (const Caption &caption : Captions) {
        QAction *action = Command(QString::fromLatin1(caption.Command));
        action->setText(PackText(caption.Key, caption.Text));
        action->setToolTip(PackText(caption.HintKey, caption.Hint));
        // The status tip repeats the tooltip, so hovering a menu entry shows the hint in the
        // status bar.
        action->setStatusTip(action->toolTip());
    }
    // This runs after the loop so that the reason URL capture is disabled replaces its generic
    // hint.
    if (QAction *capture = Command(QStringLiteral("dbbURLCapture")); !capture->isEnabled()) {
        capture->setToolTip(CaptureUnavailableText(QGuiApplication::platformName(), AccessibleAtPoint::Available()));
        capture->setStatusTip(capture->toolTip());
    }
    FUrlLabel->setText(WithMnemonic(PackText("rsSourceWebsite", "Website")));
    FSavePathLabel->setText(WithMnemonic(PackText("rsSavePath", "Save path")));
    FToolBar->setWindowTitle(PackText("rsTabFile", "File"));
    // In a narrow window the commands that do not fit go behind Qt's extension button, which
    // a screen reader must be able to name too.
    if (auto *more = FToolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setToolTip(PackText("rsMoreCommands", "More commands"));
        more->setAccessibleName(more->toolTip());
    }
    FGeneralBox->setTitle(PackText("rsGeneral", "General"));
    FListBox->setTitle(PackText("rsDownloadList", "Download list"));
    FFileMenu->setTitle(WithMnemonic(PackText("rsTabFile", "File")));
    FViewMenu->setTitle(WithMnemonic(PackText("rsView", "View")));
    FHelpMenu->setTitle(WithMnemonic(PackText("rsHelp", "Help")));
    FSidePanel->setAccessibleName(PackText("rsQuickLaunch", "Quick launch"));
    // These are copied from the commands, so this must follow the loop above. Later changes to a
    // command do not reach its entry until this runs again.
    for (int i = 0; i < FSidePanel->count(); ++i) {
        QListWidgetItem *entry = FSidePanel->item(i);
        const QAction *action = Command(entry->data(Qt::UserRole).toString());
        entry->setText(action->text());
        entry->setIcon(action->icon());
        entry->setToolTip(action->toolTip());
    }
    // Accessible names reuse the label text without its ampersand; for example "&Website" gives
    // "Website".
    FUrlBox->setAccessibleName(WithoutMnemonic(FUrlLabel->text()));
    FSavePathBox->setAccessibleName(WithoutMnemonic(FSavePathLabel->text()));
    // An empty box saves into the default folder: show which one.
    FSavePathBox->setPlaceholderText(FSettings->SavePath());
    FSavePathButton->setToolTip(PackText("rsSaveFolderTitle", "Choose the save folder"));
    FSavePathButton->setAccessibleName(FSavePathButton->toolTip());
    FRenderBox->setText(PackText("rsRenderPages", "Render pages in Chromium"));
    FRenderBox->setToolTip(FRenderBox->isEnabled()
                               ? PackText("rsRenderPagesHint", "Load each page in headless Chromium and scroll it to "
                                                               "its end, for galleries built by JavaScript")
                               : RenderUnavailableText());
    FFullSizeBox->setText(PackText("rsFullSizeOnly", "Full size only"));
    FFullSizeBox->setToolTip(PackText("rsFullSizeOnlyHint", "Take the full image a thumbnail links to (or the largest "
                                                            "image of the page it links to) instead of the thumbnail"));
    // The tooltip holds the URL text as it is when captions are applied; the editTextChanged
    // handler does not update it.
    FBrowseUrlButton->setToolTip(EditAUrl());
    FBrowseUrlButton->setAccessibleName(PackText("rsSourceWebsite", "Website"));
    FProgressBar->setAccessibleName(PackText("rsDownloading", "Downloading..."));
    FShowFailedButton->setText(PackText("rsShowFailed", "Show failed"));
    FShowFailedButton->setToolTip(PackText("rsShowFailedHint", "Select the files that failed"));
    FTray->SetRestoreText(PackText("rsShowWindow", "Show Trovex"));
    // The list's own texts and the shown-count label come last, so they follow the same pack.
    DownloadListClient()->ApplyCaptions();
    ShowShownCount();
}

// The settings go into the common master first, and the window font is then built from the values
// the master returns. After that, the download list applies the common font too.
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

// Only these five commands take their keys from the settings. Each text is parsed by
// QKeySequence::fromString: "Ctrl+D" gives Ctrl+D, and an empty text clears the key. Names that
// Command() does not know are skipped.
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
