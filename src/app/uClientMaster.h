#pragma once

#include <QString>

#include <memory>

#include "ui/yClientMaster.h"

class TyaTaskManager;
class TyaDownloadSettings;
class TyaDownloadController;

// The program's one client master: owns the task manager, the settings (read when it is made)
// and the download controller. The settings are written by the window on every change and at
// close, where a failure can be shown, not from a destructor.
class TyaClientMaster : public TyaCustomClientMaster
{
public:
    TyaClientMaster();
    ~TyaClientMaster() override;

    TyaTaskManager *TaskManager() const;
    TyaDownloadSettings *Settings() const;
    TyaDownloadController *DownloadController() const;

    // The named task (or "Default" for a blank name) becomes current; a current task always exists after.
    void InitTaskManager(const QString &ATaskName);
    // Saves the current task; false with the reason when its files cannot be written.
    bool TaskSave(QString &AError);
    // Writes Settings.ini; false with the reason when it cannot be written.
    bool WriteSettings(QString &AError);

private:
    std::unique_ptr<TyaTaskManager> FTaskManager;
    std::unique_ptr<TyaDownloadSettings> FSettings;
    std::unique_ptr<TyaDownloadController> FDownloadController;
};

// Made on first use; FreeClientMaster ends it before the program's globals go.
TyaClientMaster *GetClientMaster();
void FreeClientMaster();
