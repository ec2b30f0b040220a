#pragma once

#include <QString>

#include <cstdint>

#include "platform/SharedMemory.h"

// A small channel to other processes of the same user: two named shared-memory blocks of 1024
// bytes, "yMainMapSign" holding the main window's id and "yPlugInMapSign" holding a 32-bit
// data value, both at offset 0, little-endian. The main process creates the blocks and
// publishes its window before it starts the external updater, which opens them to find the
// window. A writer may wake that window: the registered message of the Windows design is the
// line MapperMessageSign sent to the window's local message port (platform/LocalMessage.h),
// where the window listens. Failures are never reported: a block that cannot be made or opened
// reads 0 and ignores writes.
class TyaMapperHandler
{
public:
    // ACreate: create the blocks (or join them when another process made them); otherwise open
    // blocks a live process holds. As in every constructor, the base class's operations run.
    explicit TyaMapperHandler(bool ACreate);
    // The same over other block names, so that separate groups of processes never meet.
    TyaMapperHandler(bool ACreate, const QString &AMainMapName, const QString &APlugInMapName);
    TyaMapperHandler(const TyaMapperHandler &) = delete;
    TyaMapperHandler &operator=(const TyaMapperHandler &) = delete;
    // Lets the blocks go (see CloseMappedFiles); the last holder removes their names.
    virtual ~TyaMapperHandler();

    // The creating side clears both values first, so a window that is gone is never found.
    // An opening side leaves them: the creator still lives and still needs them.
    void CloseMappedFiles();
    void OpenMappedFiles();
    void CreateMappedFiles();
    std::uint32_t GetData() const;
    // Stores the value; with ANotify, wakes the published window and waits until it has
    // handled the message (at most NotifyTimeoutMs). Nothing is sent while no window is published.
    void SetData(std::uint32_t AData, bool ANotify);
    // Stores 0 in both values.
    void Clear();

    std::uint32_t GetMainInstance() const;
    void SetMainInstance(std::uint32_t AHandle);

    static constexpr std::size_t MapSize = 1024;
    static constexpr int NotifyTimeoutMs = 10000;

private:
    QString FMainMapName;
    QString FPlugInMapName;
    bool FCreated;
    SharedMemory FPlugInMap;
    SharedMemory FMainMap;
};

// The message line that wakes the main window.
inline constexpr char MapperMessageSign[] = "yMessageSign";
// The message line by which the updater tells the main window that a new version is out; its
// details are in the updater's entry of App.xml.
inline constexpr char UpdateNoticeMessage[] = "2011";

// The program's one mapper, creating the blocks on first use; freed at program end.
TyaMapperHandler *GetMapperHandler();
