#pragma once

#include <sys/resource.h>

// While it lives, no file of this process may grow beyond ABytes: a write past that fails as
// on a full disk (the signal the kernel would send instead is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t ABytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit FOldLimit{};
    void (*FOldHandler)(int) = nullptr;
};
