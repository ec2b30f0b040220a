#include "platform/SharedMemory.h"

#include <QtEndian>

#include <atomic>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A closing holder may remove the name between our open and our lock; each retry follows
// such a race, so a few are plenty.
constexpr int MaxAttempts = 8;

QByteArray ShmName(const QString &AName)
{
    return (AName.startsWith(u'/') ? AName : u'/' + AName).toUtf8();
}

// Open-file-description locks on the whole block: they belong to one open of it (not to the
// process, so two holders in one process see each other, and closing an unrelated descriptor
// drops nothing), they go with a crashed process, and they change between shared and exclusive
// in one step.
bool LockFd(int AFd, short AType, bool AWait)
{
    struct flock lock {};
    lock.l_type = AType;
    lock.l_whence = SEEK_SET;
    int result = 0;
    do {
        result = fcntl(AFd, AWait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}

SharedMemory::~SharedMemory()
{
    Close();
}

bool SharedMemory::NameRefersTo(int AFd) const
{
    const int probe = shm_open(FName.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (probe < 0)
        return false;
    struct stat byName {};
    struct stat byFd {};
    const bool same = fstat(probe, &byName) == 0 && fstat(AFd, &byFd) == 0 && byName.st_dev == byFd.st_dev
                      && byName.st_ino == byFd.st_ino;
    ::close(probe);
    return same;
}

bool SharedMemory::Attach(int AFd, std::size_t ASize, bool AGrow)
{
    struct stat info {};
    if (fstat(AFd, &info) != 0)
        return false;
    if (std::size_t(info.st_size) < ASize && (!AGrow || ftruncate(AFd, off_t(ASize)) != 0))
        return false;
    void *view = mmap(nullptr, ASize, PROT_READ | PROT_WRITE, MAP_SHARED, AFd, 0);
    if (view == MAP_FAILED)
        return false;
    FFd = AFd;
    FView = view;
    FSize = ASize;
    return true;
}

bool SharedMemory::Create(const QString &AName, std::size_t ASize)
{
    Close();
    FName = ShmName(AName);
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const int fd = shm_open(FName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A leftover we may not open (its mode was changed): remove it and make a new one.
            if (errno == EACCES && shm_unlink(FName.constData()) == 0)
                continue;
            return false;
        }
        // Alone with it: the block is new, or left by a process that crashed. It starts empty,
        // as a new block does. Otherwise join the holders; waiting happens only while a last
        // holder is removing the name, which it does at once.
        const bool alone = LockFd(fd, F_WRLCK, false);
        const bool locked = alone || LockFd(fd, F_RDLCK, true);
        if (locked && !NameRefersTo(fd)) {
            ::close(fd);
            continue;
        }
        const bool ready = locked && (!alone || (ftruncate(fd, 0) == 0 && LockFd(fd, F_RDLCK, false)));
        if (ready && Attach(fd, ASize, true))
            return true;
        ::close(fd);
        return false;
    }
    return false;
}

bool SharedMemory::Open(const QString &AName, std::size_t ASize)
{
    Close();
    FName = ShmName(AName);
    const int fd = shm_open(FName.constData(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (LockFd(fd, F_WRLCK, false)) {
        // Nobody holds it: left behind by a process that ended without closing it.
        if (NameRefersTo(fd))
            shm_unlink(FName.constData());
        ::close(fd);
        return false;
    }
    if (!LockFd(fd, F_RDLCK, true) || !NameRefersTo(fd) || !Attach(fd, ASize, false)) {
        ::close(fd);
        return false;
    }
    return true;
}

void SharedMemory::Close()
{
    if (FView) {
        munmap(FView, FSize);
        FView = nullptr;
        FSize = 0;
    }
    if (FFd >= 0) {
        // Getting the lock alone proves that no other holder is left.
        if (LockFd(FFd, F_WRLCK, false) && NameRefersTo(FFd))
            shm_unlink(FName.constData());
        ::close(FFd);
        FFd = -1;
    }
}

bool SharedMemory::IsOpen() const
{
    return FView != nullptr;
}

std::uint32_t SharedMemory::ReadUInt32(std::size_t AOffset) const
{
    if (!FView || AOffset % 4 != 0 || AOffset + 4 > FSize)
        return 0;
    auto *word = reinterpret_cast<std::uint32_t *>(static_cast<char *>(FView) + AOffset);
    return qFromLittleEndian(std::atomic_ref<std::uint32_t>(*word).load(std::memory_order_relaxed));
}

void SharedMemory::WriteUInt32(std::size_t AOffset, std::uint32_t AValue)
{
    if (!FView || AOffset % 4 != 0 || AOffset + 4 > FSize)
        return;
    auto *word = reinterpret_cast<std::uint32_t *>(static_cast<char *>(FView) + AOffset);
    std::atomic_ref<std::uint32_t>(*word).store(qToLittleEndian(AValue), std::memory_order_relaxed);
}
