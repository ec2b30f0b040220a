/*
 * Drives the Options dialog over a fixture main window and checks what its controls show and what
 * Apply, OK, Close and the Default and clear buttons write: Settings.ini, the updater's App.xml,
 * the window's command labels and shortcuts, and the saved URL lists. ShowDialog builds a
 * non-modal dialog that a test reaches through object names with Control and Click.
 * RunOptionsCommand opens the dialog the way the window's command does and hands it to a handler.
 * Message boxes the dialog raises are modal, so AnswerNextMessageBox must be called before the
 * click that raises one.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

#include "WindowFixture.h"
#include "app/uClientMaster.h"
#include "app/uMain.h"
#include "app/uOptions.h"
#include "data/Settings.h"
#include "data/yApp.h"
#include "support/TempHome.h"

namespace {

const QByteArray AppXmlHeader = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";

// App.xml with the updater's entry on one line and LF line ends, so a rewrite always shows.
QByteArray AppXml(const QByteArray &APeriod, const QByteArray &AUpdateUrl = "https://updates.example/1",
                  const QByteArray &ADisplayVer = "1.0")
{
    // Tests compare the whole file against this text byte for byte, so each call with the same
    // arguments must give identical bytes.
    return AppXmlHeader + "\n<Application>\n<Updater Name=\"Updater\" UpdatePeriod=\"" + APeriod + "\" UpdateUrl=\""
           + AUpdateUrl + "\" DisplayVer=\"" + ADisplayVer + "\"/>\n</Application>\n";
}

class OptionsTest : public WindowTest
{
protected:
    // The dialog over the main window, shown as the command shows it but without a modal loop.
    std::unique_ptr<TfrmOption> ShowDialog()
    {
        // The parent is the main window and the settings are the window's own, so Apply acts on
        // what the window uses.
        auto dialog = std::make_unique<TfrmOption>(FWindow->Settings(), FWindow.get());
        dialog->show();
        return dialog;
    }

    template <typename T>
    static T *Control(const QWidget &ADialog, const char *AName)
    {
        T *control = ADialog.findChild<T *>(QLatin1String(AName));
        // A missing child is recorded as a failure that names AName, and null is returned.
        EXPECT_NE(control, nullptr) << AName;
        return control;
    }

    static void Click(const QWidget &ADialog, const char *AName)
    {
        Control<QAbstractButton>(ADialog, AName)->click();
    }

    // Answers the next message box with AButton; the text it showed comes back.
    static std::shared_ptr<QString> AnswerNextMessageBox(QMessageBox::StandardButton AButton)
    {
        // The string is shared because the handler fills it later, when the box appears inside the
        // caller's click; until then it stays empty.
        auto text = std::make_shared<QString>();
        OnNextModal<QMessageBox>([text, AButton](QMessageBox &ABox) {
            *text = ABox.text();
            ABox.button(AButton)->click();
        });
        return text;
    }

    // Runs the Options command; AWork acts on the modal dialog and closes it.
    void RunOptionsCommand(const std::function<void(TfrmOption &)> &AWork)
    {
        // The handler is registered before the trigger because the command's dialog is modal and
        // AWork must already be waiting when it appears.
        OnNextModal<TfrmOption>(AWork);
        FWindow->Command(QStringLiteral("dbbOptions"))->trigger();
    }
};

}

TEST_F(OptionsTest, ApplyRelabelsDialogAndWindowAtOnceAndCloseKeepsIt)
{
    // As on a desktop whose language no pack speaks.
    FWindow->Settings()->SetLanguage(QString());
    FWindow->Settings()->SetFontName(QStringLiteral("Tahoma"));
    auto dialog = ShowDialog();
    Screenshot(QStringLiteral("5-options-general"), dialog.get());
    Control<QTabWidget>(*dialog, "pcOptions")->setCurrentIndex(1);
    Screenshot(QStringLiteral("6-options-hotkeys"), dialog.get());
    EXPECT_EQ(dialog->windowTitle(), u"Options");
    // Two packs are offered: the default English one and Deutsch.
    EXPECT_EQ(dialog->LanguageList().size(), 2);
    EXPECT_TRUE(dialog->LanguageList().contains(QStringLiteral("Deutsch")));

    auto *languages = Control<QComboBox>(*dialog, "cbbLanguages");
    // The default pack, which the window speaks, is the one shown.
    EXPECT_EQ(languages->currentText(), u"English");
    // The entry is chosen by its text, so the test does not depend on the order of the list.
    languages->setCurrentIndex(languages->findText(QStringLiteral("Deutsch")));
    Control<QSpinBox>(*dialog, "seWorkCount")->setValue(7);
    // Apply saves and relabels but leaves the dialog open, so the checks below see the same dialog
    // in German.
    Click(*dialog, "btnApply");
    // Qt's own translation, changed with the pack, relabels nothing over the pack's words.
    QApplication::processEvents();

    EXPECT_EQ(dialog->windowTitle(), u"Optionen");
    EXPECT_EQ(Control<QLabel>(*dialog, "lblSavePath")->text(), u"&Standard-Downloadordner");
    EXPECT_EQ(Control<QPushButton>(*dialog, "btnApply")->text(), u"&Übernehmen");
    EXPECT_EQ(Control<QPushButton>(*dialog, "btnStopShortCutDefault")->text(), u"Standard");
    EXPECT_EQ(Control<QComboBox>(*dialog, "cbbCheckUpdate")->currentText(), u"Wöchentlich");
    EXPECT_EQ(FWindow->Command(QStringLiteral("dbbDownload"))->text(), u"Herunterladen");
    EXPECT_EQ(FWindow->Command(QStringLiteral("dbbOptions"))->text(), u"Optionen");
    const QByteArray ini = ReadFileBytes(FHome.Path() + QStringLiteral("Settings.ini"));
    // The surrounding CRLFs make each check match a whole line, so "DownloadCount=70" could not
    // pass for "DownloadCount=7".
    EXPECT_TRUE(ini.contains("\r\nLanguage=Deutsch\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("\r\nDownloadCount=7\r\n")) << ini.toStdString();
    // A font that is not installed keeps its name.
    EXPECT_TRUE(ini.contains("\r\nFontName=Tahoma\r\n")) << ini.toStdString();
    Control<QTabWidget>(*dialog, "pcOptions")->setCurrentIndex(0);
    Screenshot(QStringLiteral("7-options-german"), dialog.get());

    Click(*dialog, "btnClose");
    // Close reports Rejected, yet what Apply stored stays in the settings and on the window.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(FWindow->Settings()->Language(), u"Deutsch");
    EXPECT_EQ(FWindow->Settings()->DownloadCount(), 7);
    EXPECT_EQ(FWindow->Command(QStringLiteral("dbbDownload"))->text(), u"Herunterladen");
}

// The default font is the desktop's: the window shows it, Options names it without choosing it,
// and Apply keeps it the default rather than storing the face it stood for.
TEST_F(OptionsTest, TheDefaultFontIsTheDesktopsAndStaysSo)
{
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(FWindow->font().family(), desktop.family());
    // QFont::pointSize() is -1 when a font is sized in pixels; in that case the window falls back
    // to 9 points.
    EXPECT_EQ(FWindow->font().pointSize(), desktop.pointSize() > 0 ? desktop.pointSize() : 9);
    auto dialog = ShowDialog();
    auto *name = Control<QFontComboBox>(*dialog, "cbbFontName");
    // An empty name means no face is chosen; the desktop's family shows only as the placeholder.
    EXPECT_TRUE(name->currentText().isEmpty());
    EXPECT_EQ(name->lineEdit()->placeholderText(), desktop.family());
    // A QSpinBox shows its special value text at its minimum, so "Default" means the size is at
    // its lowest value, stored below as 0.
    EXPECT_EQ(Control<QSpinBox>(*dialog, "seFontSize")->text(), u"Default");
    Click(*dialog, "btnApply");
    const QByteArray ini = ReadFileBytes(FHome.Path() + QStringLiteral("Settings.ini"));
    // The empty name and size 0 are written on adjacent lines, so Apply stores the default itself
    // rather than the desktop face it resolved to.
    EXPECT_TRUE(ini.contains("\r\nFontName=\r\nFontSize=0\r\n")) << ini.toStdString();
}

TEST_F(OptionsTest, SpinLimitsAreTheSettingsLimits)
{
    // Each spin box's object name paired with the settings range it must use; the width and height
    // boxes share one range.
    const std::pair<const char *, TyaSettingRange> spins[] = {
        {"seWorkCount", TyaDownloadSettings::DownloadCountRange},
        {"seAnalysisThreadCount", TyaDownloadSettings::AnalysisThreadCountRange},
        {"seReadTimeOut", TyaDownloadSettings::ReadTimeOutRange},
        {"seAnalyzeReadTimeOut", TyaDownloadSettings::AnalyzeReadTimeOutRange},
        {"seRetryCount", TyaDownloadSettings::RetryCountRange},
        {"seHostConnectionCount", TyaDownloadSettings::HostConnectionCountRange},
        {"seRequestWait", TyaDownloadSettings::RequestWaitRange},
        {"seLimitRate", TyaDownloadSettings::LimitRateRange},
        {"seMinImageWidth", TyaDownloadSettings::MinImagePixelsRange},
        {"seMinImageHeight", TyaDownloadSettings::MinImagePixelsRange},
        {"seFontSize", TyaDownloadSettings::FontSizeRange},
        {"seSaveUrlListCount", TyaDownloadSettings::SaveUrlListCountRange},
    };
    auto dialog = ShowDialog();
    for (const auto &[name, range] : spins) {
        const QSpinBox *spin = Control<QSpinBox>(*dialog, name);
        EXPECT_EQ(spin->minimum(), range.Min) << name;
        EXPECT_EQ(spin->maximum(), range.Max) << name;
        // Each box must also carry an accessible name.
        EXPECT_FALSE(spin->accessibleName().isEmpty()) << name;
    }
    // These pin the read timeout's bounds, so a change to the shared range shows up here as well
    // as in the dialog.
    EXPECT_EQ(TyaDownloadSettings::ReadTimeOutRange.Min, 1000);
    EXPECT_EQ(TyaDownloadSettings::ReadTimeOutRange.Max, 600000);
}

// The least pixels of an image the downloads save are settings of their own, kept by Apply.
TEST_F(OptionsTest, TheLeastImageSizeIsSaved)
{
    auto dialog = ShowDialog();
    Control<QSpinBox>(*dialog, "seMinImageWidth")->setValue(800);
    Control<QSpinBox>(*dialog, "seMinImageHeight")->setValue(600);
    Click(*dialog, "btnApply");
    const QByteArray ini = ReadFileBytes(FHome.Path() + QStringLiteral("Settings.ini"));
    // The two values must be written on adjacent lines, width first.
    EXPECT_TRUE(ini.contains("\r\nMinImageWidth=800\r\nMinImageHeight=600\r\n")) << ini.toStdString();
}

TEST_F(OptionsTest, UpdatePeriodIsSavedOnlyWhenChanged)
{
    // Stored is the UpdatePeriod text put in App.xml, Shown the combo index it must select, Chosen
    // the index picked, and Saved the expected attribute, or empty when App.xml must stay
    // byte-identical.
    struct Case
    {
        QByteArray Stored;
        int Shown;
        int Chosen;
        QByteArray Saved;
    };
    // The saved attribute is the combo index: stored "0" shows Daily at index 0, and choosing 3
    // (Yearly) writes "3". Unreadable "x" shows index 1, and choosing what is shown writes
    // nothing.
    const Case cases[] = {
        {"1", 1, 4, "4"},
        {"1", 1, 1, ""},
        {"x", 1, 1, ""},
        {"0", 0, 3, "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Stored.toStdString() + " -> " + std::to_string(c.Chosen));
        // Each case writes its own App.xml before a fresh dialog is built from it.
        const QString appXml = FHome.WriteFile(QStringLiteral("App.xml"), AppXml(c.Stored));
        auto dialog = ShowDialog();
        auto *period = Control<QComboBox>(*dialog, "cbbCheckUpdate");
        EXPECT_EQ(dialog->CheckUpdateList(), QStringList({QStringLiteral("Daily"), QStringLiteral("Weekly"),
                                                          QStringLiteral("Monthly"), QStringLiteral("Yearly"),
                                                          QStringLiteral("Never")}));
        EXPECT_EQ(period->currentIndex(), c.Shown);
        period->setCurrentIndex(c.Chosen);
        Click(*dialog, "btnOk");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        const QByteArray file = ReadFileBytes(appXml);
        if (c.Saved.isEmpty())
            EXPECT_EQ(file, AppXml(c.Stored));
        else
            EXPECT_TRUE(file.contains("UpdatePeriod=\"" + c.Saved + "\"")) << file.toStdString();
    }
}

TEST_F(OptionsTest, SavingThePeriodKeepsWhatTheUpdaterWroteMeanwhile)
{
    FHome.WriteFile(QStringLiteral("App.xml"), AppXml("1"));
    // The updater's info is loaded from the older file, so a copy taken before the change exists
    // in memory.
    GetUpdaterInfo()->Read();
    auto dialog = ShowDialog();
    // The updater finds a new version while the dialog is open.
    FHome.WriteFile(QStringLiteral("App.xml"), AppXml("1", "https://updates.example/2", "2.0"));
    Control<QComboBox>(*dialog, "cbbCheckUpdate")->setCurrentIndex(2);
    Click(*dialog, "btnOk");

    const QByteArray file = ReadFileBytes(FHome.Path() + QStringLiteral("App.xml"));
    // The save must read App.xml again: the new period is merged with the URL and version written
    // after the dialog opened.
    EXPECT_TRUE(file.contains("UpdatePeriod=\"2\"")) << file.toStdString();
    EXPECT_TRUE(file.contains("UpdateUrl=\"https://updates.example/2\"")) << file.toStdString();
    EXPECT_TRUE(file.contains("DisplayVer=\"2.0\"")) << file.toStdString();
}

TEST_F(OptionsTest, APeriodThatCannotBeSavedIsReported)
{
    FHome.WriteFile(QStringLiteral("App.xml"), AppXml("1"));
    auto dialog = ShowDialog();
    QFile::remove(FHome.Path() + QStringLiteral("App.xml"));
    // A directory under the file's name makes writing App.xml fail.
    QDir(FHome.Path()).mkdir(QStringLiteral("App.xml"));
    // Index 4 differs from the shown index 1, so OK tries to save.
    Control<QComboBox>(*dialog, "cbbCheckUpdate")->setCurrentIndex(4);
    const auto message = AnswerNextMessageBox(QMessageBox::Ok);
    Click(*dialog, "btnOk");
    EXPECT_TRUE(message->startsWith(u"The update check period could not be saved: ")) << message->toStdString();
}

TEST_F(OptionsTest, ShortCutsThatCollideOrEditTextAreRefused)
{
    struct Case
    {
        const char *Edit;
        const char *Key;
        QStringList Named;
    };
    // Each key either belongs to another command, as F5 (Download's) for Stop or Ctrl+O (Options')
    // for URL capture, or edits text, as the copy, paste, undo, select-all, insert, delete and
    // backspace keys. The message must name the command, and in some cases the key as well.
    const Case cases[] = {
        {"cbbStopShortCut", "F5", {QStringLiteral("Download"), QStringLiteral("Stop"), QStringLiteral("F5")}},
        {"cbbURLCaptureShortCut", "Ctrl+O", {QStringLiteral("URL capture"), QStringLiteral("Options")}},
        {"cbbDownloadShortCut", "Ctrl+C", {QStringLiteral("Download"), QStringLiteral("Ctrl+C")}},
        {"cbbOptionsShortCut", "Ctrl+V", {QStringLiteral("Options"), QStringLiteral("Ctrl+V")}},
        {"cbbStopShortCut", "Ctrl+Z", {QStringLiteral("Stop")}},
        {"cbbStopShortCut", "Ctrl+A", {QStringLiteral("Stop")}},
        {"cbbStopShortCut", "Ctrl+Y", {QStringLiteral("Stop")}},
        {"cbbOpenFolderShortCut", "Shift+Ins", {QStringLiteral("Open folder"), QStringLiteral("Shift+Ins")}},
        {"cbbOpenFolderShortCut", "Ctrl+Ins", {QStringLiteral("Open folder")}},
        {"cbbOpenFolderShortCut", "Shift+Del", {QStringLiteral("Open folder")}},
        {"cbbURLCaptureShortCut", "Del", {QStringLiteral("URL capture"), QStringLiteral("Del")}},
        {"cbbURLCaptureShortCut", "Backspace", {QStringLiteral("URL capture")}},
    };
    TyaDownloadSettings *settings = FWindow->Settings();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Key);
        auto dialog = ShowDialog();
        Control<QKeySequenceEdit>(*dialog, c.Edit)->setKeySequence(QKeySequence::fromString(QLatin1String(c.Key)));
        // The changed count shows whether a refused OK still saved anything; it must stay at 10.
        Control<QSpinBox>(*dialog, "seWorkCount")->setValue(3);
        const auto message = AnswerNextMessageBox(QMessageBox::Ok);
        Click(*dialog, "btnOk");
        for (const QString &name : c.Named)
            EXPECT_TRUE(message->contains(name)) << message->toStdString();
        // A refused shortcut keeps the dialog open.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(settings->DownloadCount(), 10);
        // All five shortcuts keep their defaults, in the order URL capture, Download, Stop, Open
        // folder, Options.
        EXPECT_EQ(QStringList({settings->URLCaptureShortCut(), settings->DownloadShortCut(), settings->StopShortCut(),
                               settings->OpenFolderShortCut(), settings->OptionsShortCut()}),
                  QStringList({QStringLiteral("F6"), QStringLiteral("F5"), QStringLiteral("Shift+F5"),
                               QStringLiteral("F8"), QStringLiteral("Ctrl+O")}));
    }

    // No shortcut at all is fine, and a Default button brings the usual one back.
    auto dialog = ShowDialog();
    Control<QKeySequenceEdit>(*dialog, "cbbStopShortCut")->clear();
    Control<QKeySequenceEdit>(*dialog, "cbbOptionsShortCut")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+F9")));
    // F9 is set only to show that the Default button below replaces it with F5.
    Control<QKeySequenceEdit>(*dialog, "cbbDownloadShortCut")->setKeySequence(QKeySequence(QStringLiteral("F9")));
    Click(*dialog, "btnDownloadShortCutDefault");
    Click(*dialog, "btnApply");
    EXPECT_EQ(settings->StopShortCut(), u"");
    EXPECT_EQ(settings->DownloadShortCut(), u"F5");
    EXPECT_EQ(settings->OptionsShortCut(), u"Ctrl+F9");
    // Applied shortcuts reach the window's actions at once, and a cleared one leaves its action
    // with no key.
    EXPECT_EQ(FWindow->Command(QStringLiteral("dbbOptions"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F9")));
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbStop"))->shortcut().isEmpty());
}

TEST_F(OptionsTest, ClearedUrlListsEmptyTheRecentListEvenAfterClose)
{
    // The window and client master are freed so that a new window reads the URL list files written
    // next when it starts.
    FWindow.reset();
    FreeClientMaster();
    FHome.WriteFile(QStringLiteral("AUrlList.txt"), "https://a.example/\r\nhttps://b.example/\r\n");
    FHome.WriteFile(QStringLiteral("MUrlList.txt"), "https://c.example/\r\n");
    FWindow = std::make_unique<TfrmMain>();
    FWindow->show();
    // This stops the test before any modal handler is registered, should the lists not have
    // loaded.
    ASSERT_EQ(FWindow->AutoUrlList().size(), 2);
    FWindow->SetEditAUrl(QStringLiteral("https://typed.example/"));

    RunOptionsCommand([this](TfrmOption &ADialog) {
        // Cancel in the question changes nothing.
        AnswerNextMessageBox(QMessageBox::Cancel);
        Click(ADialog, "btnClearUrlList");
        // After Cancel, nothing is cleared and the file is still on disk.
        EXPECT_FALSE(ADialog.UrlListChanged());
        EXPECT_TRUE(QFileInfo::exists(FHome.Path() + QStringLiteral("AUrlList.txt")));
        AnswerNextMessageBox(QMessageBox::Ok);
        Click(ADialog, "btnClearUrlList");
        EXPECT_TRUE(ADialog.UrlListChanged());
        // Close rejects the dialog, yet the clearing has already taken effect, and the window's
        // list is emptied after the dialog is gone.
        Click(ADialog, "btnClose");
    });

    EXPECT_TRUE(FWindow->AutoUrlList().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FHome.Path() + QStringLiteral("AUrlList.txt")));
    EXPECT_FALSE(QFileInfo::exists(FHome.Path() + QStringLiteral("MUrlList.txt")));
    // The URL typed in the window's edit is not part of the lists and survives.
    EXPECT_EQ(FWindow->EditAUrl(), u"https://typed.example/");
}
