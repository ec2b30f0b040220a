#pragma once

#include <QString>

#include <cstdint>

// A named block of POSIX shared memory (shm_open + mmap) that lives, like a Windows named
// mapping, as long as some process holds it: every holder keeps a shared lock on it, and the
// last one to close removes the name. A block left behind by a process that crashed (nobody
// holds a lock on it) starts empty for the next Create and counts as absent for Open.
class SharedMemory
{
public:
    SharedMemory() = default;
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;
    ~SharedMemory();

    // Creates the block ("/name"), or joins the one another process holds, at least ASize
    // bytes, and maps it read-write. False (and nothing held) on failure.
    bool Create(const QString &AName, std::size_t ASize);
    // Opens and maps a block that a live process holds. False when there is none.
    bool Open(const QString &AName, std::size_t ASize);
    // Unmaps and closes; removes the name when no other holder is left.
    void Close();

    bool IsOpen() const;
    // One aligned 32-bit little-endian word at AOffset, read and written in a single access so
    // that another process never sees half of it. Read gives 0 and Write does nothing when the
    // block is not mapped.
    std::uint32_t ReadUInt32(std::size_t AOffset) const;
    void WriteUInt32(std::size_t AOffset, std::uint32_t AValue);

private:
    bool Attach(int AFd, std::size_t ASize, bool AGrow);
    // True when the name still refers to the object open at AFd.
    bool NameRefersTo(int AFd) const;

    QByteArray FName;
    int FFd = -1;
    void *FView = nullptr;
    std::size_t FSize = 0;
};
