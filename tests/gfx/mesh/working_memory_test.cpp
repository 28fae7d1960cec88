#include "gfx/mesh/working_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Each case runs on a thread of its own, whose store starts empty.
void OnNewThread(const std::function<void()>& body) { std::thread(body).join(); }

TEST(WorkingMemoryTest, LargeBlocksAreKeptAndHandedOutAgainBySizeClass) {
  OnNewThread([] {
    void* first = TakeWorkingMemory(kMiB - 100);
    std::memset(first, 0xAB, kMiB - 100);
    GiveBackWorkingMemory(first, kMiB - 100);
    EXPECT_EQ(KeptWorkingMemory(), kMiB);  // rounded up to its power of two

    void* smaller = TakeWorkingMemory(kMiB / 2 + 1);  // the same class
    EXPECT_EQ(smaller, first);
    EXPECT_EQ(KeptWorkingMemory(), 0u);
    void* larger = TakeWorkingMemory(kMiB + 1);  // the next class: a block of its own
    EXPECT_NE(larger, first);
    std::memset(larger, 0, kMiB + 1);  // the whole request is there
    GiveBackWorkingMemory(smaller, kMiB / 2 + 1);
    GiveBackWorkingMemory(larger, kMiB + 1);
    EXPECT_EQ(KeptWorkingMemory(), 3 * kMiB);

    // Another thread keeps its own.
    std::size_t keptElsewhere = 1;
    OnNewThread([&] { keptElsewhere = KeptWorkingMemory(); });
    EXPECT_EQ(keptElsewhere, 0u);
  });
}

TEST(WorkingMemoryTest, SmallBlocksAndBlocksBeyondTheBoundAreNotKept) {
  OnNewThread([] {
    GiveBackWorkingMemory(TakeWorkingMemory(100), 100);
    GiveBackWorkingMemory(TakeWorkingMemory(0), 0);
    EXPECT_EQ(KeptWorkingMemory(), 0u);
    // At most 128 MiB is kept: of three 64 MiB blocks one goes back to the system.
    void* blocks[3];
    for (void*& block : blocks) block = TakeWorkingMemory(64 * kMiB);
    for (void* block : blocks) GiveBackWorkingMemory(block, 64 * kMiB);
    EXPECT_EQ(KeptWorkingMemory(), 128 * kMiB);
  });
}

TEST(WorkingMemoryTest, SizesBeyondReachFailWithBadAlloc) {
  OnNewThread([] {
    EXPECT_THROW(TakeWorkingMemory(std::size_t{1} << 60), std::bad_alloc);
    WorkingVector<std::uint32_t> grown;
    EXPECT_THROW(grown.reserve(std::size_t{1} << 58), std::bad_alloc);
    EXPECT_EQ(KeptWorkingMemory(), 0u);
  });
}

}  // namespace
