/*
 * Lowers only the soft file-size limit and ignores SIGXFSZ; the destructor restores both in
 * reverse order.
 */
#include "support/FileSizeLimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit(rlim_t ABytes)
{
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FOldLimit);
    rlimit limit = FOldLimit;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &FOldLimit);
    std::signal(SIGXFSZ, FOldHandler);
}
