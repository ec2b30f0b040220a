#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "platform/FreeMemory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TROVEX_OWN_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TROVEX_OWN_HEAP 1
#endif

#ifndef TROVEX_OWN_HEAP
namespace {

// The pages of the process in memory, in bytes.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

}
#endif

TEST(FreeMemory, FreedBlocksGoBackToTheSystem)
{
#ifdef TROVEX_OWN_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
    // Blocks below the size the heap maps on their own, written to so their pages are in
    // memory, and one kept behind them so that freeing them leaves a hole inside the heap,
    // which only a trim hands back.
    constexpr size_t kBlock = 16 * 1024;
    constexpr size_t kBlocks = 2048;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::make_unique<char[]>(kBlock));
        std::fill_n(blocks.back().get(), kBlock, char(i));
    }
    const auto kept = std::make_unique<char[]>(kBlock);
    blocks.clear();
    const long before = ResidentBytes();
    ReleaseFreeMemory();
    EXPECT_GT(before - ResidentBytes(), long(kBlock * kBlocks / 2));
#endif
}
