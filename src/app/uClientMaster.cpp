/*
 * Builds, hands out and frees the program's single client master, which owns the task manager, the
 * settings and the download controller through unique pointers and hands out raw pointers that
 * stay valid until it is freed. The constructor reads the settings, and on a first start picks a
 * language pack for the desktop locale. TaskSave and WriteSettings turn their failure exceptions
 * into false and a message.
 */
#include "app/uClientMaster.h"

#include <QFileInfo>
#include <QLocale>

#include "data/Settings.h"
#include "data/yTask.h"
#include "download/yDownload.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"

namespace {

// A function-local static, so the holder exists from the first call on, whatever order the
// program's globals are made in.
std::unique_ptr<TyaClientMaster> &Instance()
{
    static std::unique_ptr<TyaClientMaster> master;
    return master;
}

}

TyaClientMaster::TyaClientMaster()
    : FTaskManager(std::make_unique<TyaTaskManager>())
    , FSettings(std::make_unique<TyaDownloadSettings>())
    , FDownloadController(std::make_unique<TyaDownloadController>())
{
    // Taken before Read, so it tells whether the file was on disk when the program started.
    const bool firstStart = !QFileInfo::exists(FSettings->GetIniFileName());
    FSettings->Read();
    // A new installation speaks the desktop's language when a pack is written for it.
    if (firstStart) {
        const QString pack = GetLanguageMaster()->NameForLocale(QLocale().name());
        if (!pack.isEmpty())
            FSettings->SetLanguage(pack);
    }
}

TyaClientMaster::~TyaClientMaster() = default;

TyaTaskManager *TyaClientMaster::TaskManager() const
{
    return FTaskManager.get();
}

TyaDownloadSettings *TyaClientMaster::Settings() const
{
    return FSettings.get();
}

TyaDownloadController *TyaClientMaster::DownloadController() const
{
    return FDownloadController.get();
}

void TyaClientMaster::InitTaskManager(const QString &ATaskName)
{
    FTaskManager->InitTasks();
    // Only the test is trimmed: "  " becomes "Default", while " Work " is passed on with its
    // blanks.
    const QString name = TrimBlanks(ATaskName).isEmpty() ? QStringLiteral("Default") : ATaskName;
    FTaskManager->MoveByName(name);
    FTaskManager->CheckDefault();
}

bool TyaClientMaster::TaskSave(QString &AError)
{
    try {
        FTaskManager->Save();
        return true;
    } catch (const FileError &AFailure) {
        AError = AFailure.Message();
        return false;
    }
}

bool TyaClientMaster::WriteSettings(QString &AError)
{
    try {
        FSettings->Write();
        return true;
    } catch (const TyaSettingsError &AFailure) {
        AError = AFailure.Message();
        return false;
    }
}

TyaClientMaster *GetClientMaster()
{
    std::unique_ptr<TyaClientMaster> &master = Instance();
    // After FreeClientMaster the next call builds a new master, which reads the settings again.
    if (!master)
        master = std::make_unique<TyaClientMaster>();
    return master.get();
}

void FreeClientMaster()
{
    Instance().reset();
}
