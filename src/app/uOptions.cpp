/*
 * Builds the Options dialog in code: a General tab of labelled spin boxes, lists and check boxes,
 * and a Shortcuts tab with one row per entry of ShortCutSettings. The constructor builds the
 * widgets and fills the fixed lists. Every showEvent reloads the controls from the settings and
 * relabels them through ApplyCaptions, so what a Close discarded is gone and the texts follow the
 * current language pack. StoreControls first rejects shortcut conflicts, then writes each control
 * back through the settings' setters and the table's member pointers. It ends with
 * StoreUpdatePeriod, which works on App.xml separately. Row i of FShortCuts pairs with entry i of
 * ShortCutSettings because CreateHotKeysPage appends the rows in table order.
 */
#include "app/uOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/Icons.h"
#include "app/NamedComboBox.h"
#include "app/PackText.h"
#include "app/ShortCutCheck.h"
#include "data/Settings.h"
#include "data/yApp.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlUtils.h"
#include "ui/MessageBoxes.h"
#include "ui/yFormBase.h"

namespace {

// The five command shortcuts, in the order the HotKeys page lists them. Their labels have keys
// of their own: the commands' words carry no Alt key, a label's does.
struct ShortCutSetting
{
    // Fills the object names of the row's widgets, e.g. "URLCapture" gives cbbURLCaptureShortCut.
    const char *Name;
    // Language-pack key and fallback text for the row's label.
    const char *Key;
    const char *Caption;
    // Default key in PortableText form, loaded into the editor by the row's Default button.
    const char *Default;
    // Settings getter and setter, called through the row's index by LoadControls and
    // StoreControls.
    QString (TyaDownloadSettings::*Get)() const;
    void (TyaDownloadSettings::*Set)(const QString &);
};

// Order matters: entry i pairs with FShortCuts[i] and with the label order the Shortcuts page
// shows.
const ShortCutSetting ShortCutSettings[] = {
    {"URLCapture", "rsURLCaptureShortCut", "&URL capture", "F6", &TyaDownloadSettings::URLCaptureShortCut,
     &TyaDownloadSettings::SetURLCaptureShortCut},
    {"Download", "rsDownloadShortCut", "&Download", "F5", &TyaDownloadSettings::DownloadShortCut,
     &TyaDownloadSettings::SetDownloadShortCut},
    {"Stop", "rsStopShortCut", "&Stop", "Shift+F5", &TyaDownloadSettings::StopShortCut,
     &TyaDownloadSettings::SetStopShortCut},
    {"OpenFolder", "rsOpenFolderShortCut", "Open &folder", "F8", &TyaDownloadSettings::OpenFolderShortCut,
     &TyaDownloadSettings::SetOpenFolderShortCut},
    {"Options", "rsOptionsShortCut", "&Options", "Ctrl+O", &TyaDownloadSettings::OptionsShortCut,
     &TyaDownloadSettings::SetOptionsShortCut},
};

// The update-period list: an entry's index is the period stored in App.xml.
const std::pair<const char *, const char *> UpdatePeriods[] = {
    {"rsCheckUpdateDaily", "Daily"},   {"rsCheckUpdateWeekly", "Weekly"}, {"rsCheckUpdateMonthly", "Monthly"},
    {"rsCheckUpdateYearly", "Yearly"}, {"rsCheckUpdateNever", "Never"},
};
// Index of "Weekly" in UpdatePeriods; it must move with that entry if the list is reordered.
constexpr int WeeklyPeriod = 1;

// The stored period as an index of the list; weekly when it is not one.
int UpdatePeriodIndex(const TyaAppInfo &AInfo)
{
    bool ok = false;
    // The stored text is trimmed first: " 2 " gives 2 (Monthly), while "7" or "abc" falls back to
    // 1.
    const int period = AInfo.UpdatePeriod().trimmed().toInt(&ok);
    // The bound check keeps the result a valid index of cbbCheckUpdate, which holds exactly the
    // UpdatePeriods entries.
    return ok && period >= 0 && period < int(std::size(UpdatePeriods)) ? period : WeeklyPeriod;
}

QSpinBox *NewSpin(QWidget *AParent, const char *AName, const TyaSettingRange &ARange, int AStep = 1)
{
    auto *spin = new QSpinBox(AParent);
    spin->setObjectName(QLatin1String(AName));
    // The range comes from the settings' own limits, so QSpinBox::setValue clamps a stored value
    // outside them.
    spin->setRange(ARange.Min, ARange.Max);
    // AStep is the arrow step: 1000 for the time-outs, 1024 for the rate limit.
    spin->setSingleStep(AStep);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

QLabel *NewLabel(QWidget *AParent, const char *AName, QWidget *ABuddy = nullptr)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(QLatin1String(AName));
    // The buddy lets the label's Alt key focus the control, and ApplyCaptions names the buddy
    // after the label; unit labels get none.
    label->setBuddy(ABuddy);
    return label;
}

// A control and what stands behind it on its row, packed to the left.
// The widgets side by side; the first takes the spare width when AStretchFirst, else the
// spare width stays empty at the end.
QWidget *Row(QWidget *AParent, std::initializer_list<QWidget *> AWidgets, bool AStretchFirst = false)
{
    auto *row = new QWidget(AParent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : AWidgets) {
        // Reparented into the row, so the row's layout places them and the row owns them.
        widget->setParent(row);
        // Only the first widget stretches: in {edtPath, btnPath} the path box widens and the
        // button keeps its size.
        layout->addWidget(widget, AStretchFirst && widget == *AWidgets.begin() ? 1 : 0);
    }
    // Without a stretching first widget, a trailing stretch keeps the controls packed to the left.
    if (!AStretchFirst)
        layout->addStretch(1);
    return row;
}

// A shortcut is one key with its modifiers: a second key replaces the first rather than
// making a sequence that the commands could not be given.
void KeepOneKey(QKeySequenceEdit *AEdit)
{
    // The editor is the connection's context, so the connection ends when the editor is destroyed.
    QObject::connect(AEdit, &QKeySequenceEdit::keySequenceChanged, AEdit, [AEdit](const QKeySequence &AKeys) {
        // Pressing F5 and then Ctrl+O gives "F5, Ctrl+O", which is replaced by "Ctrl+O". The
        // change signal then fires again with one key and does nothing more.
        if (AKeys.count() > 1)
            AEdit->setKeySequence(QKeySequence(AKeys[AKeys.count() - 1]));
    });
}

}

TfrmOption::TfrmOption(TyaDownloadSettings *ASettings, QWidget *AParent)
    : QDialog(AParent)
    , FSettings(ASettings)
{
    setObjectName(QStringLiteral("frmOption"));
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcOptions"));
    // Tab texts start empty and are set by ApplyCaptions; General must stay index 0 and Shortcuts
    // index 1, which StoreControls and ApplyCaptions rely on.
    FPages->addTab(CreateGeneralPage(), QString());
    FPages->addTab(CreateHotKeysPage(), QString());

    // Buttons of the standard roles but not standard buttons: Qt relabels those when its own
    // translation changes, over the pack's words and mnemonics.
    FButtons = new QDialogButtonBox(this);
    // Buttons start without text; ApplyCaptions labels them from the pack.
    btnOk = FButtons->addButton(QString(), QDialogButtonBox::AcceptRole);
    btnApply = FButtons->addButton(QString(), QDialogButtonBox::ApplyRole);
    btnClose = FButtons->addButton(QString(), QDialogButtonBox::RejectRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter in any field triggers Ok.
    btnOk->setDefault(true);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // The buttons' own clicked signals are used, not the box's accepted and rejected, so Ok can
    // keep the dialog open when StoreControls refuses.
    connect(btnOk, &QPushButton::clicked, this, &TfrmOption::btnOkClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmOption::btnApplyClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmOption::btnCloseClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    layout->addWidget(FButtons);
    // A fixed-size dialog that still fits its texts in every language and font.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // List index equals language-master index: StoreControls maps currentIndex back through
    // GetItem and LoadControls selects through IndexOfName. This needs the pages built above,
    // since cbbLanguages is created there.
    for (int i = 0; i < GetLanguageMaster()->LanguageCount(); ++i)
        cbbLanguages->addItem(GetLanguageMaster()->GetItem(i)->Title());
    // Filled in table order, so an item's index is the period value stored.
    for (const auto &[key, text] : UpdatePeriods)
        cbbCheckUpdate->addItem(PackText(key, text));
    try {
        // The updater may have changed App.xml since the program read it.
        GetUpdaterInfo()->Read();
    } catch (const std::runtime_error &) {
        // The entry read before stays; a file that cannot be read is reported when a changed
        // period is to be saved.
    }
    // After a failed Read this is the entry read before, or Weekly when that entry is not a valid
    // period.
    cbbCheckUpdate->setCurrentIndex(UpdatePeriodIndex(*GetUpdaterInfo()));
}

TfrmOption::~TfrmOption() = default;

QWidget *TfrmOption::CreateGeneralPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto *form = new QFormLayout(page);
    // Fields widen with the dialog, apart from the fixed-size ones.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    edtPath = new QLineEdit(page);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setMinimumWidth(320);
    btnPath = new QToolButton(page);
    btnPath->setObjectName(QStringLiteral("btnPath"));
    btnPath->setIcon(ThemeIcon(QStringLiteral("folder-open")));
    connect(btnPath, &QToolButton::clicked, this, &TfrmOption::edtPathPropertiesButtonClick);
    lblSavePath = NewLabel(page, "lblSavePath", edtPath);
    form->addRow(lblSavePath, Row(page, {edtPath, btnPath}, true));

    seWorkCount = NewSpin(page, "seWorkCount", TyaDownloadSettings::DownloadCountRange);
    lblDownloadCount = NewLabel(page, "lblDownloadCount", seWorkCount);
    form->addRow(lblDownloadCount, Row(page, {seWorkCount}));
    seAnalysisThreadCount = NewSpin(page, "seAnalysisThreadCount", TyaDownloadSettings::AnalysisThreadCountRange);
    lblAnalyzeThreadCount = NewLabel(page, "lblAnalyzeThreadCount", seAnalysisThreadCount);
    form->addRow(lblAnalyzeThreadCount, Row(page, {seAnalysisThreadCount}));

    seReadTimeOut = NewSpin(page, "seReadTimeOut", TyaDownloadSettings::ReadTimeOutRange, 1000);
    lblReadTimeOut = NewLabel(page, "lblReadTimeOut", seReadTimeOut);
    lblMillisecond = NewLabel(page, "lblMillisecond");
    form->addRow(lblReadTimeOut, Row(page, {seReadTimeOut, lblMillisecond}));
    seAnalyzeReadTimeOut = NewSpin(page, "seAnalyzeReadTimeOut", TyaDownloadSettings::AnalyzeReadTimeOutRange, 1000);
    lblAnalyzeReadTimeOut = NewLabel(page, "lblAnalyzeReadTimeOut", seAnalyzeReadTimeOut);
    lblAMilliseconds = NewLabel(page, "lblAMilliseconds");
    form->addRow(lblAnalyzeReadTimeOut, Row(page, {seAnalyzeReadTimeOut, lblAMilliseconds}));

    seRetryCount = NewSpin(page, "seRetryCount", TyaDownloadSettings::RetryCountRange);
    lblRetryCount = NewLabel(page, "lblRetryCount", seRetryCount);
    form->addRow(lblRetryCount, Row(page, {seRetryCount}));
    seHostConnectionCount = NewSpin(page, "seHostConnectionCount", TyaDownloadSettings::HostConnectionCountRange);
    lblHostConnectionCount = NewLabel(page, "lblHostConnectionCount", seHostConnectionCount);
    form->addRow(lblHostConnectionCount, Row(page, {seHostConnectionCount}));
    seRequestWait = NewSpin(page, "seRequestWait", TyaDownloadSettings::RequestWaitRange, 100);
    lblRequestWait = NewLabel(page, "lblRequestWait", seRequestWait);
    lblWaitMilliseconds = NewLabel(page, "lblWaitMilliseconds");
    form->addRow(lblRequestWait, Row(page, {seRequestWait, lblWaitMilliseconds}));
    seLimitRate = NewSpin(page, "seLimitRate", TyaDownloadSettings::LimitRateRange, 1024);
    lblLimitRate = NewLabel(page, "lblLimitRate", seLimitRate);
    lblBytesPerSecond = NewLabel(page, "lblBytesPerSecond");
    form->addRow(lblLimitRate, Row(page, {seLimitRate, lblBytesPerSecond}));
    seMinImageWidth = NewSpin(page, "seMinImageWidth", TyaDownloadSettings::MinImagePixelsRange, 100);
    lblMinImageWidth = NewLabel(page, "lblMinImageWidth", seMinImageWidth);
    lblWidthPixels = NewLabel(page, "lblWidthPixels");
    form->addRow(lblMinImageWidth, Row(page, {seMinImageWidth, lblWidthPixels}));
    seMinImageHeight = NewSpin(page, "seMinImageHeight", TyaDownloadSettings::MinImagePixelsRange, 100);
    lblMinImageHeight = NewLabel(page, "lblMinImageHeight", seMinImageHeight);
    lblHeightPixels = NewLabel(page, "lblHeightPixels");
    form->addRow(lblMinImageHeight, Row(page, {seMinImageHeight, lblHeightPixels}));

    cbbSkinList = new NamedComboBox(page);
    cbbSkinList->setObjectName(QStringLiteral("cbbSkinList"));
    lblSkin = NewLabel(page, "lblSkin", cbbSkinList);
    form->addRow(lblSkin, cbbSkinList);
    cbbLanguages = new NamedComboBox(page);
    cbbLanguages->setObjectName(QStringLiteral("cbbLanguages"));
    lblLanguage = NewLabel(page, "lblLanguage", cbbLanguages);
    form->addRow(lblLanguage, cbbLanguages);

    cbbFontName = new QFontComboBox(page);
    cbbFontName->setObjectName(QStringLiteral("cbbFontName"));
    // The width follows a 16-character minimum rather than the longest font name.
    cbbFontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbFontName->setMinimumContentsLength(16);
    // Left empty, the font is the desktop's, and stays so when the desktop's changes.
    cbbFontName->lineEdit()->setPlaceholderText(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // The range minimum shows as "Default" through the special-value text set in ApplyCaptions.
    seFontSize = NewSpin(page, "seFontSize", TyaDownloadSettings::FontSizeRange);
    lblFont = NewLabel(page, "lblFont", cbbFontName);
    form->addRow(lblFont, Row(page, {cbbFontName, seFontSize}, true));

    seSaveUrlListCount = NewSpin(page, "seSaveUrlListCount", TyaDownloadSettings::SaveUrlListCountRange);
    btnClearUrlList = new QToolButton(page);
    btnClearUrlList->setObjectName(QStringLiteral("btnClearUrlList"));
    btnClearUrlList->setIcon(ThemeIcon(QStringLiteral("edit-delete")));
    connect(btnClearUrlList, &QToolButton::clicked, this, &TfrmOption::btnClearUrlListClick);
    lblSaveUrlListCount = NewLabel(page, "lblSaveUrlListCount", seSaveUrlListCount);
    form->addRow(lblSaveUrlListCount, Row(page, {seSaveUrlListCount, btnClearUrlList}));

    cbbCheckUpdate = new NamedComboBox(page);
    cbbCheckUpdate->setObjectName(QStringLiteral("cbbCheckUpdate"));
    lblCheckUpdate = NewLabel(page, "lblCheckUpdate", cbbCheckUpdate);
    form->addRow(lblCheckUpdate, cbbCheckUpdate);

    cbOpenFolderAfterDownload = new QCheckBox(page);
    cbOpenFolderAfterDownload->setObjectName(QStringLiteral("cbOpenFolderAfterDownload"));
    form->addRow(cbOpenFolderAfterDownload);
    cbUseSiteAsDir = new QCheckBox(page);
    cbUseSiteAsDir->setObjectName(QStringLiteral("cbUseSiteAsDir"));
    form->addRow(cbUseSiteAsDir);
    cbHonorRobotsTxt = new QCheckBox(page);
    cbHonorRobotsTxt->setObjectName(QStringLiteral("cbHonorRobotsTxt"));
    form->addRow(cbHonorRobotsTxt);

    // The number boxes line up: all as wide as the widest.
    const QList<QSpinBox *> spins = page->findChildren<QSpinBox *>();
    int width = 0;
    for (const QSpinBox *spin : spins)
        width = qMax(width, spin->sizeHint().width());
    for (QSpinBox *spin : spins)
        spin->setMinimumWidth(width);
    return page;
}

QWidget *TfrmOption::CreateHotKeysPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsHotKeys"));
    auto *form = new QFormLayout(page);
    // One row per table entry, appended in table order so FShortCuts lines up with
    // ShortCutSettings.
    for (const ShortCutSetting &setting : ShortCutSettings) {
        const QString name = QLatin1String(setting.Name);
        auto *edit = new QKeySequenceEdit(page);
        edit->setObjectName(QStringLiteral("cbb%1ShortCut").arg(name));
        edit->setClearButtonEnabled(true);
        KeepOneKey(edit);
        auto *reset = new QPushButton(page);
        reset->setObjectName(QStringLiteral("btn%1ShortCutDefault").arg(name));
        // Parsed once per row; the lambda captures a copy of the key, so the table is not
        // consulted again on click.
        const QKeySequence defaultKey = QKeySequence::fromString(QLatin1String(setting.Default), QKeySequence::PortableText);
        // The editor is the context, so the connection goes with it.
        connect(reset, &QPushButton::clicked, edit, [edit, defaultKey] { edit->setKeySequence(defaultKey); });
        auto *row = new QWidget(page);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(edit, 1);
        rowLayout->addWidget(reset);
        auto *label = new QLabel(page);
        label->setObjectName(QStringLiteral("lbl%1ShortCut").arg(name));
        label->setBuddy(edit);
        form->addRow(label, row);
        FShortCuts.append({label, edit, reset});
    }
    return page;
}

// Texts as currently shown, so the language the labels are in at the moment.
QStringList TfrmOption::SkinList() const
{
    QStringList items;
    for (int i = 0; i < cbbSkinList->count(); ++i)
        items.append(cbbSkinList->itemText(i));
    return items;
}

void TfrmOption::SetSkinList(const QStringList &AValue)
{
    // Clearing drops the selection; showEvent selects by SkinName again.
    cbbSkinList->clear();
    cbbSkinList->addItems(AValue);
}

QStringList TfrmOption::LanguageList() const
{
    QStringList items;
    for (int i = 0; i < cbbLanguages->count(); ++i)
        items.append(cbbLanguages->itemText(i));
    return items;
}

QStringList TfrmOption::CheckUpdateList() const
{
    QStringList items;
    for (int i = 0; i < cbbCheckUpdate->count(); ++i)
        items.append(cbbCheckUpdate->itemText(i));
    return items;
}

bool TfrmOption::UrlListChanged() const
{
    return FUrlListChanged;
}

void TfrmOption::showEvent(QShowEvent *AEvent)
{
    // Font, contents and captions are reapplied on every showing, so settings changed while the
    // dialog was hidden show, and edits left by Close are discarded.
    ApplyCommonFont(this);
    // Always opens on the General tab.
    FPages->setCurrentIndex(0);
    LoadControls();
    ApplyCaptions();
    // Typing goes to the first control, not to whatever button the layout happened to list first.
    edtPath->setFocus();
    QDialog::showEvent(AEvent);
}

void TfrmOption::LoadControls()
{
    edtPath->setText(FSettings->SavePath());
    seWorkCount->setValue(FSettings->DownloadCount());
    seAnalysisThreadCount->setValue(FSettings->AnalysisThreadCount());
    seReadTimeOut->setValue(FSettings->ReadTimeOut());
    seFontSize->setValue(FSettings->FontSize());
    seSaveUrlListCount->setValue(FSettings->SaveUrlListCount());
    seRetryCount->setValue(FSettings->RetryCount());
    seHostConnectionCount->setValue(FSettings->HostConnectionCount());
    seRequestWait->setValue(FSettings->RequestWait());
    seLimitRate->setValue(FSettings->LimitRate());
    seMinImageWidth->setValue(FSettings->MinImageWidth());
    seMinImageHeight->setValue(FSettings->MinImageHeight());
    seAnalyzeReadTimeOut->setValue(FSettings->AnalyzeReadTimeOut());
    // MatchFixedString compares without regard to case; a name not in the list gives -1, leaving
    // no entry selected.
    cbbSkinList->setCurrentIndex(cbbSkinList->findText(FSettings->SkinName(), Qt::MatchFixedString));
    cbUseSiteAsDir->setChecked(FSettings->UseSiteAsDir());
    // No language set means the default pack, which the window then speaks: it is shown.
    const QString language = TrimBlanks(FSettings->Language());
    // A name IndexOfName does not find gives an index the list treats as no selection.
    cbbLanguages->setCurrentIndex(
        GetLanguageMaster()->IndexOfName(language.isEmpty() ? QStringLiteral("Default") : language));
    cbbFontName->setEditText(FSettings->FontName());
    cbOpenFolderAfterDownload->setChecked(FSettings->OpenFolderAfterDownload());
    cbHonorRobotsTxt->setChecked(FSettings->HonorRobotsTxt());
    // By index, relying on FShortCuts and ShortCutSettings having the same order.
    for (qsizetype i = 0; i < FShortCuts.size(); ++i) {
        const QString text = (FSettings->*ShortCutSettings[i].Get)();
        // An empty stored text gives an empty sequence, which shows as a cleared editor.
        FShortCuts[i].Edit->setKeySequence(QKeySequence::fromString(text, QKeySequence::PortableText));
    }
}

bool TfrmOption::StoreControls()
{
    TyaNamedShortCuts shortCuts;
    for (const ShortCutRow &row : FShortCuts)
        shortCuts.append({WithoutMnemonic(row.Label->text()), row.Edit->keySequence()});
    // Checked before any setter runs, so a conflict leaves every setting untouched.
    if (const QString conflict = ShortCutConflict(shortCuts); !conflict.isEmpty()) {
        // Index 1 is the Shortcuts page, so the user sees the clashing rows.
        FPages->setCurrentWidget(FPages->widget(1));
        QMessageBox::warning(this, windowTitle(), conflict);
        return false;
    }
    FSettings->SetSavePath(edtPath->text());
    FSettings->SetDownloadCount(seWorkCount->value());
    FSettings->SetAnalysisThreadCount(seAnalysisThreadCount->value());
    FSettings->SetSkinName(cbbSkinList->currentText());
    FSettings->SetReadTimeOut(seReadTimeOut->value());
    FSettings->SetUseSiteAsDir(cbUseSiteAsDir->isChecked());
    const TyaLanguageItem *language = GetLanguageMaster()->GetItem(cbbLanguages->currentIndex());
    // GetItem may give null, e.g. with no selection; an empty language is stored then.
    FSettings->SetLanguage(language ? language->Name() : QString());
    // An empty font box, showing only the placeholder, stores an empty name.
    FSettings->SetFontName(cbbFontName->currentText());
    FSettings->SetFontSize(seFontSize->value());
    FSettings->SetSaveUrlListCount(seSaveUrlListCount->value());
    FSettings->SetOpenFolderAfterDownload(cbOpenFolderAfterDownload->isChecked());
    FSettings->SetHonorRobotsTxt(cbHonorRobotsTxt->isChecked());
    FSettings->SetRetryCount(seRetryCount->value());
    FSettings->SetHostConnectionCount(seHostConnectionCount->value());
    FSettings->SetRequestWait(seRequestWait->value());
    FSettings->SetLimitRate(seLimitRate->value());
    FSettings->SetMinImageWidth(seMinImageWidth->value());
    FSettings->SetMinImageHeight(seMinImageHeight->value());
    FSettings->SetAnalyzeReadTimeOut(seAnalyzeReadTimeOut->value());
    for (qsizetype i = 0; i < FShortCuts.size(); ++i)
        (FSettings->*ShortCutSettings[i].Set)(FShortCuts[i].Edit->keySequence().toString(QKeySequence::PortableText));
    // Runs last and never blocks: a failure here is only shown, the other settings stay stored,
    // and the result is still true.
    StoreUpdatePeriod();
    return true;
}

void TfrmOption::StoreUpdatePeriod()
{
    TyaAppInfo *updater = GetUpdaterInfo();
    const int period = cbbCheckUpdate->currentIndex();
    QString failure;
    try {
        // The updater writes App.xml too: start from its current entry, not the one read at
        // program start, so that its address and version are not written back stale.
        updater->Read();
    } catch (const std::runtime_error &AFailure) {
        // A failed read is remembered but does not stop the comparison, which then uses the entry
        // held before.
        failure = QString::fromStdString(AFailure.what());
    }
    // An unchanged period returns silently, even after a failed read.
    if (period == UpdatePeriodIndex(*updater))
        return;
    // Saved only after a good read, so an entry that may be stale is never written back.
    if (failure.isEmpty()) {
        try {
            // Stored as the decimal index: Monthly becomes "2".
            updater->SetUpdatePeriod(QString::number(period));
            updater->Save();
            return;
        } catch (const std::runtime_error &AFailure) {
            failure = QString::fromStdString(AFailure.what());
        }
    }
    // %1 is the read or the save error, whichever happened.
    QMessageBox::warning(this, windowTitle(),
                         PackText("rsUpdatePeriodNotSaved", "The update check period could not be saved: %1").arg(failure));
}

void TfrmOption::btnOkClick()
{
    // On a conflict the dialog stays open with the warning shown.
    if (StoreControls())
        accept();
}

void TfrmOption::btnApplyClick()
{
    if (!StoreControls())
        return;
    // Notifies listeners through the settings, then reapplies the font and captions, since the
    // language or font may just have changed.
    FSettings->Change();
    ApplyCommonFont(this);
    ApplyCaptions();
}

void TfrmOption::btnCloseClick()
{
    reject();
}

void TfrmOption::btnClearUrlListClick()
{
    // Both stored lists are cleared together, and the owner learns of it through UrlListChanged.
    if (!AskConfirm(PackText("rsAskForClearUrlList", "Clear the list of recent URLs?")))
        return;
    FSettings->DeleteAUrlList();
    FSettings->DeleteMUrlList();
    FUrlListChanged = true;
}

void TfrmOption::edtPathPropertiesButtonClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), edtPath->text());
    // A cancelled folder dialog returns an empty string, and the typed path is kept.
    if (!folder.isEmpty())
        edtPath->setText(folder);
}

void TfrmOption::ApplyCaptions()
{
    setWindowTitle(PackText("rsOptions", "Options"));
    seFontSize->setSpecialValueText(PackText("rsDefault", "Default"));
    btnOk->setText(PackText("rsOk", "OK"));
    btnApply->setText(PackText("rsApply", "A&pply"));
    btnClose->setText(PackText("rsClose", "&Close"));
    // Each label with its pack key and fallback; one key can serve several labels, as
    // rsMillisecond does three times.
    const std::pair<QLabel *, std::pair<const char *, const char *>> labels[] = {
        {lblSavePath, {"rsDefaultDownloadPath", "&Default download folder"}},
        {lblDownloadCount, {"rsDownloadThreadCount", "Do&wnload threads"}},
        {lblSkin, {"rsSkin", "&Skin"}},
        {lblLanguage, {"rsLanguage", "&Language"}},
        {lblAnalyzeThreadCount, {"rsAnalyzeThreadCount", "&Analysis threads"}},
        {lblReadTimeOut, {"rsReadTimeOut", "Download &read time-out"}},
        {lblAnalyzeReadTimeOut, {"rsAnalyzeReadTimeOut", "Analysis read &time-out"}},
        {lblMillisecond, {"rsMillisecond", "Milliseconds"}},
        {lblAMilliseconds, {"rsMillisecond", "Milliseconds"}},
        {lblSaveUrlListCount, {"rsSaveUrlListCount", "Recent &URLs kept"}},
        {lblFont, {"rsFont", "&Font"}},
        {lblRetryCount, {"rsRetryCount", "&Number of retries"}},
        {lblHostConnectionCount, {"rsHostConnectionCount", "Connect&ions per host"}},
        {lblRequestWait, {"rsRequestWait", "Wait &between requests to a host"}},
        {lblWaitMilliseconds, {"rsMillisecond", "Milliseconds"}},
        {lblLimitRate, {"rsLimitRate", "Download rate li&mit (0: none)"}},
        {lblBytesPerSecond, {"rsBytesPerSecond", "Bytes a second"}},
        {lblMinImageWidth, {"rsMinImageWidth", "Least ima&ge width (0: any)"}},
        {lblWidthPixels, {"rsPixels", "Pixels"}},
        {lblMinImageHeight, {"rsMinImageHeight", "Least image height (0: an&y)"}},
        {lblHeightPixels, {"rsPixels", "Pixels"}},
        {lblCheckUpdate, {"rsCheckUpdate", "C&heck for updates"}},
    };
    for (const auto &[label, text] : labels) {
        label->setText(PackText(text.first, text.second));
        if (label->buddy())
            label->buddy()->setAccessibleName(WithoutMnemonic(label->text()));
    }
    cbUseSiteAsDir->setText(PackText("rsUseUrlAsFolderName", "Use the w&ebsite address as folder name"));
    cbOpenFolderAfterDownload->setText(PackText("rsOpenFolderAfterDownload", "&Open folder after download"));
    cbHonorRobotsTxt->setText(PackText("rsHonorRobotsTxt", "Follow only the pages robots.t&xt allows"));
    btnClearUrlList->setToolTip(PackText("rsClearUrlList", "Clear URL list"));
    btnClearUrlList->setAccessibleName(btnClearUrlList->toolTip());
    btnPath->setToolTip(PackText("rsSaveFolderTitle", "Choose the save folder"));
    btnPath->setAccessibleName(btnPath->toolTip());
    seFontSize->setAccessibleName(PackText("rsFontSize", "Font size"));
    // Relabelled with the rest, so that a language applied here shows in the list too.
    for (int i = 0; i < cbbCheckUpdate->count(); ++i)
        cbbCheckUpdate->setItemText(i, PackText(UpdatePeriods[i].first, UpdatePeriods[i].second));
    FPages->setTabText(0, PackText("rsGeneral", "General"));
    FPages->setTabText(1, PackText("rsHotKeys", "Shortcuts"));
    for (qsizetype i = 0; i < FShortCuts.size(); ++i) {
        const ShortCutRow &row = FShortCuts[i];
        row.Label->setText(PackText(ShortCutSettings[i].Key, ShortCutSettings[i].Caption));
        const QString name = WithoutMnemonic(row.Label->text());
        row.Edit->setAccessibleName(name);
        // The editor's own line edit takes the focus, and its clear button is a control too.
        if (auto *line = row.Edit->findChild<QLineEdit *>()) {
            line->setAccessibleName(name);
            for (QToolButton *clear : line->findChildren<QToolButton *>())
                clear->setAccessibleName(PackText("rsClearShortCut", "Clear shortcut") + QStringLiteral(": ") + name);
        }
        row.Default->setText(PackText("rsDefault", "Default"));
        // Names the button after its row, e.g. "Default: URL capture", so the five Default buttons
        // can be told apart.
        row.Default->setAccessibleName(WithoutMnemonic(row.Default->text()) + QStringLiteral(": ") + name);
    }
}
