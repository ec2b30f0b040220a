#pragma once

#include <QDialog>
#include <QStringList>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TyaDownloadSettings;

// The Options dialog: edits the program settings in place and the updater's update-check
// period in App.xml. Ok stores and closes (the caller then applies the settings), Apply stores
// and announces the change through the settings' OnChange, Close leaves without storing.
class TfrmOption : public QDialog
{
    Q_OBJECT

public:
    TfrmOption(TyaDownloadSettings *ASettings, QWidget *AParent = nullptr);
    ~TfrmOption() override;

    // The entries of the skin, language and update-period lists.
    QStringList SkinList() const;
    void SetSkinList(const QStringList &AValue);
    QStringList LanguageList() const;
    QStringList CheckUpdateList() const;
    // Set when the user cleared the URL lists during this showing.
    bool UrlListChanged() const;

    void btnOkClick();
    void btnApplyClick();
    void btnCloseClick();
    void btnClearUrlListClick();
    void edtPathPropertiesButtonClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    struct ShortCutRow
    {
        QLabel *Label;
        QKeySequenceEdit *Edit;
        QPushButton *Default;
    };

    QWidget *CreateGeneralPage();
    QWidget *CreateHotKeysPage();
    void LoadControls();
    // False, with the reason shown, when the controls hold what cannot be stored; nothing is
    // stored then.
    bool StoreControls();
    // Saves a changed period into App.xml; a failure is shown.
    void StoreUpdatePeriod();
    void ApplyCaptions();

    TyaDownloadSettings *FSettings;
    bool FUrlListChanged = false;

    QTabWidget *FPages = nullptr;
    QLabel *lblSavePath = nullptr;
    QLineEdit *edtPath = nullptr;
    QToolButton *btnPath = nullptr;
    QLabel *lblDownloadCount = nullptr;
    QSpinBox *seWorkCount = nullptr;
    QLabel *lblAnalyzeThreadCount = nullptr;
    QSpinBox *seAnalysisThreadCount = nullptr;
    QLabel *lblReadTimeOut = nullptr;
    QSpinBox *seReadTimeOut = nullptr;
    QLabel *lblMillisecond = nullptr;
    QLabel *lblAnalyzeReadTimeOut = nullptr;
    QSpinBox *seAnalyzeReadTimeOut = nullptr;
    QLabel *lblAMilliseconds = nullptr;
    QLabel *lblRetryCount = nullptr;
    QSpinBox *seRetryCount = nullptr;
    QLabel *lblHostConnectionCount = nullptr;
    QSpinBox *seHostConnectionCount = nullptr;
    QLabel *lblRequestWait = nullptr;
    QSpinBox *seRequestWait = nullptr;
    QLabel *lblWaitMilliseconds = nullptr;
    QLabel *lblLimitRate = nullptr;
    QSpinBox *seLimitRate = nullptr;
    QLabel *lblBytesPerSecond = nullptr;
    QLabel *lblMinImageWidth = nullptr;
    QSpinBox *seMinImageWidth = nullptr;
    QLabel *lblWidthPixels = nullptr;
    QLabel *lblMinImageHeight = nullptr;
    QSpinBox *seMinImageHeight = nullptr;
    QLabel *lblHeightPixels = nullptr;
    QLabel *lblSkin = nullptr;
    QComboBox *cbbSkinList = nullptr;
    QLabel *lblLanguage = nullptr;
    QComboBox *cbbLanguages = nullptr;
    QLabel *lblFont = nullptr;
    QFontComboBox *cbbFontName = nullptr;
    QSpinBox *seFontSize = nullptr;
    QLabel *lblSaveUrlListCount = nullptr;
    QSpinBox *seSaveUrlListCount = nullptr;
    QToolButton *btnClearUrlList = nullptr;
    QLabel *lblCheckUpdate = nullptr;
    QComboBox *cbbCheckUpdate = nullptr;
    QCheckBox *cbOpenFolderAfterDownload = nullptr;
    QCheckBox *cbUseSiteAsDir = nullptr;
    QCheckBox *cbHonorRobotsTxt = nullptr;
    QList<ShortCutRow> FShortCuts;
    QDialogButtonBox *FButtons = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnApply = nullptr;
    QPushButton *btnClose = nullptr;
};
