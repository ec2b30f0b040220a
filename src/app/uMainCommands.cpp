// The main window's commands: the tool bar's and the list's, and the URLs handed to the window.
#include "app/uMain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "app/PackText.h"
#include "app/UrlText.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uOptions.h"
#include "app/uTableViewUtils.h"
#include "data/Settings.h"
#include "download/yDownload.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"
#include "run/BrowserHandOverFile.h"
#include "run/SaveChosen.h"
#include "run/StartUrl.h"
#include "ui/MessageBoxes.h"

void TfrmMain::dbbDownloadClick()
{
    // Analysis is started only when no run is going; otherwise the click does nothing.
    if (FStatus != ytsNone)
        return;
    QString error;
    // An empty result means the address was refused, and error holds the reason quoted to the
    // user.
    const QString url = NormalizeStartUrl(EditAUrl(), error);
    if (url.isEmpty()) {
        const QString text = PackText("rsInvalidStartUrl", "Cannot analyse this address: %1").arg(error);
        ShowMessageText(text);
        // The reason appears both on the status bar and in a message box, and the focus goes back
        // to the URL box for correction.
        ShowInfo(text);
        FUrlBox->setFocus();
        return;
    }
    FRecentUrls.Add(url);
    // MatchFixedString compares without case, so an address differing only in case is not added
    // again; a new one goes to the top of the list.
    if (FUrlBox->findText(url, Qt::MatchFixedString) < 0)
        FUrlBox->insertItem(0, url);
    FUrlBox->setEditText(url);
    // The files fetched are to be looked at and chosen from.
    if (Choosing()) {
        Command(QStringLiteral("dbbGalleryView"))->setChecked(true);
        Command(QStringLiteral("dbbFilter"))->setChecked(true);
    }
    FRunFlow->DownloadCommand(url, EditSavePath());
}

void TfrmMain::dbbStopClick()
{
    FRunFlow->Stop();
    ShowProgress(false);
}

void TfrmMain::dbbOpenFolderClick()
{
    // The run flow is given the save box's current text before each command that uses the save
    // folder, since the user may have edited it since the last run.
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

void TfrmMain::dbbSaveSelectedClick()
{
    // Saving needs an idle window and a task with a cache folder to move files out of.
    if (FStatus != ytsNone || ChooseFolder().isEmpty())
        return;
    FRunFlow->SetSavePathText(EditSavePath());
    const QString folder = TrimBlanks(FRunFlow->ResolveSaveFolder());
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ShowInfo(PackText("rsFailedCreateSavePath", "The folder could not be created"));
        return;
    }
    // As the window's runs into the save folder: no duplicates kept.
    const TyaChosenSave saved =
        SaveChosenFiles(*GetClientMaster()->DownloadController(), DownloadListClient()->SelectedRecordIndexes(),
                        ChooseFolder(), folder, FSettings->GetSaveRecordsFolder(), false);
    // Five files moved with two already present gives "5 saved in <folder>, 2 already there"; only
    // the first error is appended.
    QString text =
        PackText("rsChosenSaved", "%1 saved in %2, %3 already there").arg(saved.Saved).arg(folder).arg(saved.Kept);
    if (!saved.Errors.isEmpty())
        text += QStringLiteral("; ") + saved.Errors.first();
    ShowMessageText(text);
    // Moved files change the list's records, so the list is written and the commands re-enabled to
    // match.
    DownloadListClient()->SaveDownloadListSoon();
    UpdateListCommands();
}

void TfrmMain::dbbOptionsClick()
{
    // FOptionsShowing stops a second dialog opening while this one's exec loop is running.
    if (FStatus != ytsNone || FOptionsShowing)
        return;
    FOptionsShowing = true;
    TfrmOption dialog(FSettings, this);
    dialog.SetSkinList(SkinNames());
    if (dialog.exec() == QDialog::Accepted)
        ApplySettings();
    // This is checked whether or not OK was pressed, so a changed URL list file is reloaded either
    // way.
    if (dialog.UrlListChanged()) {
        try {
            FRecentUrls.Load(FSettings->GetAUrlListFileName());
        } catch (const FileError &AFailure) {
            // On a load failure the box is still refilled, from whatever FRecentUrls then holds.
            ShowInfo(AFailure.Message());
        }
        // The typed address is kept across clearing and refilling the box.
        const QString url = EditAUrl();
        FUrlBox->clear();
        FUrlBox->addItems(FRecentUrls.Items());
        FUrlBox->setEditText(url);
    }
    FOptionsShowing = false;
}

QString TfrmMain::AddedUrlsText(int AAdded, const QStringList &ARefused)
{
    QString text = PackText("rsLinksAdded", "%1 links added").arg(AAdded);
    if (ARefused.isEmpty())
        return text;
    // A few lines are enough to recognise what was pasted; the rest are counted.
    constexpr qsizetype Named = 3;
    // With five refused lines, three are quoted and "2 more" is added; a line over 60 characters
    // is cut to 57 plus "...", so 60 in all.
    QStringList named = ARefused.first(qMin(Named, ARefused.size()));
    for (QString &line : named)
        line = u'"' + (line.size() > 60 ? line.left(57) + QStringLiteral("...") : line) + u'"';
    if (ARefused.size() > Named)
        named.append(PackText("rsMoreLines", "%1 more").arg(ARefused.size() - Named));
    return text + QStringLiteral("; ") + PackText("rsLinesRefused", "not web addresses: %1").arg(named.join(QStringLiteral(", ")));
}

void TfrmMain::AddUrls(const QStringList &AUrls)
{
    QStringList refused;
    const QStringList links = LinksOf(AUrls, &refused);
    // During analysis nothing is added and no message is shown; the split above is then unused.
    if (FStatus == ytsAnalysising)
        return;
    TfrmDownloadList *list = DownloadListClient();
    QList<int> records;
    for (const QString &url : links) {
        const int record = list->AddDownloadUrl(url);
        // A negative record number means the URL was not added, so it is neither selected nor
        // started.
        if (record >= 0)
            records.append(record);
    }
    DownloadRecords(records);
    // After the run's own start message, which would hide it.
    ShowMessageText(AddedUrlsText(int(records.size()), refused));
}

void TfrmMain::TakeFromBrowser(const QString &AName)
{
    TyaBrowserMessage message;
    if (!TakeBrowserHandOver(AName, message))
        return;
    showNormal();
    raise();
    activateWindow();
    // The window still comes forward during analysis, but the handed-over files are dropped.
    if (FStatus == ytsAnalysising)
        return;
    TfrmDownloadList *list = DownloadListClient();
    QList<int> records;
    for (const TyaBrowserFile &file : message.Files) {
        const int record =
            list->AddDownloadUrl(file.Url, message.Referer, message.Title, QStringLiteral("from the browser"));
        if (record >= 0)
            records.append(record);
    }
    // The log-in the user allowed the extension to pass on, for these files' hosts only.
    FRunFlow->AddCookies(BrowserCookieLines(message));
    DownloadRecords(records);
}

void TfrmMain::DownloadRecords(const QList<int> &ARecords)
{
    // With no records, the selection and the save path are left unchanged.
    if (ARecords.isEmpty())
        return;
    // The rows added are where the user looks next.
    DownloadListClient()->TableViewHelper()->SelectRecords(ARecords);
    FRunFlow->SetSavePathText(EditSavePath());
    FRunFlow->StartSelected(ARecords);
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
    // A finished item with a local file opens that file; any other item opens its web address with
    // the system's handler.
    if (item->State() == ypsFinished && !item->LocalFileName().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(item->LocalFileName()));
    else
        QDesktopServices::openUrl(QUrl(item->Url()));
}

void TfrmMain::BrowseSaveFolder()
{
    FRunFlow->SetSavePathText(EditSavePath());
    const QString folder = QFileDialog::getExistingDirectory(this, PackText("rsSaveFolderTitle", "Choose the save folder"),
                                                             FRunFlow->ResolveSaveFolder());
    // A cancelled dialog returns an empty string, which leaves the save box unchanged.
    if (!folder.isEmpty())
        FSavePathBox->setText(folder);
}

void TfrmMain::HandOver(const QString &AUrl, bool AStart)
{
    if (!TrimBlanks(AUrl).isEmpty())
        FUrlBox->setEditText(TrimBlanks(AUrl));
    showNormal();
    raise();
    activateWindow();
    // dbbDownloadClick itself refuses when a run is going, so AStart only starts an idle window.
    if (AStart && !TrimBlanks(AUrl).isEmpty())
        dbbDownloadClick();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // Both link and plain-text drops are accepted, matching the two sources dropEvent reads.
    if (AEvent->mimeData()->hasUrls() || AEvent->mimeData()->hasText())
        AEvent->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *AEvent)
{
    QStringList lines;
    for (const QUrl &url : AEvent->mimeData()->urls())
        lines.append(url.toString());
    // Plain text is used only when the drop carries no URLs, split into lines as a paste is.
    if (lines.isEmpty())
        lines = AEvent->mimeData()->text().split(u'\n');
    AddUrls(lines);
    AEvent->acceptProposedAction();
}
