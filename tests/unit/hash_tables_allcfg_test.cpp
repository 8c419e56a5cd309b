// The memory of the two hash tables: sizes from the settings and the free memory, allocation
// with halving, nohash, the collection screen, clearing, and the exit step.
#include "engine/hash_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <unistd.h>

#include "control/startup.h"
#include "engine/transposition_table.h"
#include "system/build_config.h"
#include "system/heap.h"
#include "system/program_exit.h"
#include "system/program_settings.h"

namespace {

constexpr uint32_t KB = 1024;
constexpr uint32_t MB = 1024 * 1024;
constexpr uint32_t kMainCap = kBuild.release ? 8 * MB : 128 * MB;
constexpr uint32_t kPawnCap = kBuild.release ? 4 * MB : 64 * MB;
constexpr uint32_t kMainAutoCap = kBuild.release ? 8 * MB : 16 * MB;

// Puts back every global the allocation reads, and frees the tables and any memory the test
// held.
class HashMemory : public testing::Test {
 protected:
  void SetUp() override {
    free_hash_tables();
    saved_options_ = command_line_options;
    saved_low_memory_ = low_memory;
  }
  void TearDown() override {
    free_hash_tables();
    free_block(hog_);
    command_line_options = saved_options_;
    low_memory = saved_low_memory_;
    hash_size_setting = pawn_hash_size_setting = kHashSizeAutomatic;
    set_collection_screen_test(nullptr);
  }
  // Holds all but `left` bytes of the free memory.
  void leave_free(uint32_t left) {
    const uint32_t free_now = query_free_memory(nullptr);
    ASSERT_GT(free_now, left);
    hog_ = allocate_block(free_now - left);
    ASSERT_NE(hog_, nullptr);
    ASSERT_EQ(query_free_memory(nullptr), left);
  }
  void allocate(int32_t main_setting, int32_t pawn_setting) {
    hash_size_setting = main_setting;
    pawn_hash_size_setting = pawn_setting;
    allocate_hash_tables();
  }

 private:
  CommandLineOptions saved_options_ = 0;
  uint8_t saved_low_memory_ = 0;
  void* hog_ = nullptr;
};

bool nonzero_byte_in(const uint8_t* p, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i)
    if (p[i]) return true;
  return false;
}

}  // namespace

TEST(HashSizing, SizesFromSettingsAndFreeMemory) {
  struct Case {
    int32_t setting;
    uint32_t free_memory;  // what the automatic setting may take
    uint32_t main;
    uint32_t pawn;
  };
  const Case cases[] = {
      // Explicit settings: the setting itself as a power of two, within the minimum and cap.
      {0, 0, 32 * KB, 8 * KB},
      {0x8000, 0, 32 * KB, 32 * KB},
      {0x2000, 0, 32 * KB, 8 * KB},
      {0x400000, 0, 4 * MB, 4 * MB},
      {0x400000 + 12345, 0, 4 * MB, 4 * MB},
      {0x3FFFFF, 0, 2 * MB, 2 * MB},
      {0x7FFFFFFF, 0, kMainCap, kPawnCap},
      {-2, 0, 32 * KB, 8 * KB},
      // Automatic: the free memory less the reserve, rounded down to a power of two.
      {-1, 8386560, 4 * MB, 4 * MB},
      {-1, 4 * MB + 307200, 4 * MB, 4 * MB},
      {-1, 4 * MB + 307199, 2 * MB, 2 * MB},
      {-1, 320 * KB, 32 * KB, 16 * KB},   // 20 KB after the reserve
      {-1, 32 * KB, 32 * KB, 8 * KB},     // exactly the main minimum
      {-1, 32 * KB - 1, 0, 8 * KB},       // below it: no main table
      {-1, 8 * KB - 1, 0, 0},             // below both minimums
      {-1, 0xFFFFF000u, kMainAutoCap, 4 * MB},  // all of a large machine: capped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hash_table_size(c.setting, c.free_memory, kMainHashLimits), c.main)
        << "main setting " << c.setting << " free " << c.free_memory;
    EXPECT_EQ(hash_table_size(c.setting, c.free_memory, kPawnHashLimits), c.pawn)
        << "pawn setting " << c.setting << " free " << c.free_memory;
  }
}

TEST_F(HashMemory, DescriptorsOfTheSmallestTables) {
  allocate(0x8000, 0);
  ASSERT_NE(hash_table.table, nullptr);
  EXPECT_EQ(hash_table.size, 32 * KB);
  EXPECT_EQ(hash_table.probe_step, 0u);  // every probe lands in the same bucket
  EXPECT_EQ(hash_table.mask, kBuild.release ? 0x7FF0u : 0x7FE0u);
  ASSERT_NE(pawn_hash_table.table, nullptr);
  EXPECT_EQ(pawn_hash_table.size, 8 * KB);
  EXPECT_EQ(pawn_hash_table.mask, 0x1FE0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(hash_table.table) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pawn_hash_table.table) % 64, 0u);
}

TEST_F(HashMemory, DescriptorsOfLargerTables) {
  allocate(0x400000, 0x200000);
  EXPECT_EQ(hash_table.size, 4 * MB);
  EXPECT_EQ(hash_table.probe_step, 4 * MB / 32);
  EXPECT_EQ(hash_table.mask, kBuild.release ? 0x3FFFF0u : 0x3FFFE0u);
  EXPECT_EQ(pawn_hash_table.size, 2 * MB);
  EXPECT_EQ(pawn_hash_table.mask, 0x1FFFE0u);
  // Tables of 2 MB and more lie in whole large pages.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(hash_table.table) % (2 * MB), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pawn_hash_table.table) % (2 * MB), 0u);
  allocate(0x10000, 0x4000);  // 64 KB: the first non-zero probe step
  EXPECT_EQ(hash_table.probe_step, 2048u);
  EXPECT_EQ(pawn_hash_table.size, 16 * KB);
}

TEST_F(HashMemory, AutomaticTablesTakeHalfTheFreeMemoryInTurn) {
  leave_free(8 * MB);
  allocate(kHashSizeAutomatic, kHashSizeAutomatic);
  // 4 MB - 300 KB -> 2 MB; then (8 MB - 2 MB) / 2 - 300 KB -> 2 MB.
  EXPECT_EQ(hash_table.size, 2 * MB);
  EXPECT_EQ(pawn_hash_table.size, 2 * MB);
}

TEST_F(HashMemory, ReallocationFreesTheOldTablesFirst) {
  const uint32_t before = heap_free_total();
  allocate(0x100000, 0x100000);
  allocate(0x100000, 0x100000);
  allocate(0x8000, 0x2000);
  EXPECT_EQ(hash_table.size, 32 * KB);
  free_hash_tables();
  EXPECT_EQ(hash_table.table, nullptr);
  EXPECT_EQ(hash_table.size | hash_table.mask | hash_table.probe_step, 0u);
  EXPECT_EQ(pawn_hash_table.table, nullptr);
  EXPECT_EQ(pawn_hash_table.size | pawn_hash_table.mask, 0u);
  EXPECT_EQ(heap_free_total(), before);
}

TEST_F(HashMemory, NewTablesAreZeroOnMemoryLeftDirty) {
  // Small tables come back on the very memory just freed; large ones on fresh host memory,
  // or, once the allocator has raised its threshold, on reused memory too.
  const int32_t kSizes[][2] = {{0x8000, 0x2000}, {0x10000, 0x4000}, {0x100000, 0x100000}};
  for (const auto& size : kSizes) {
    for (int round = 0; round < 3; ++round) {
      allocate(size[0], size[1]);
      ASSERT_NE(hash_table.table, nullptr);
      ASSERT_NE(pawn_hash_table.table, nullptr);
      ASSERT_FALSE(nonzero_byte_in(hash_table.table, hash_table.size)) << size[0] << " " << round;
      ASSERT_FALSE(nonzero_byte_in(pawn_hash_table.table, pawn_hash_table.size))
          << size[1] << " " << round;
      std::memset(hash_table.table, 0x5A, hash_table.size);
      std::memset(pawn_hash_table.table, 0x5A, pawn_hash_table.size);
      free_hash_tables();
    }
  }
}

TEST_F(HashMemory, FailedAllocationHalvesThenLeavesThatTableOut) {
  // Room for a 32 KB main table only: 64 KB is tried first; the pawn table finds nothing.
  leave_free(32 * KB + 200);
  allocate(0x10000, 0x2000);
  EXPECT_EQ(hash_table.size, 32 * KB);
  EXPECT_EQ(pawn_hash_table.table, nullptr);
  EXPECT_EQ(pawn_hash_table.mask, 0u);
}

TEST_F(HashMemory, WithoutRoomForTheMainTableThePawnTableStillComes) {
  leave_free(16 * KB);
  allocate(0x8000, 0x2000);
  EXPECT_EQ(hash_table.table, nullptr);
  EXPECT_EQ(hash_table.size, 0u);
  EXPECT_EQ(pawn_hash_table.size, 8 * KB);
}

TEST_F(HashMemory, TooLittleFreeMemoryForAnAutomaticMainTableGivesNoTables) {
  leave_free(60 * KB);  // half of it is below 32 KB
  allocate(kHashSizeAutomatic, 0x2000);
  EXPECT_EQ(hash_table.table, nullptr);
  EXPECT_EQ(pawn_hash_table.table, nullptr);
}

TEST_F(HashMemory, LowMemoryModeStillGivesLockedTables) {
  low_memory = 1;
  allocate(0x10000, 0x2000);
  EXPECT_EQ(hash_table.size, 64 * KB);
  EXPECT_EQ(pawn_hash_table.size, 8 * KB);
}

TEST_F(HashMemory, NohashOptionGivesNoTablesExceptInTheRelease) {
  allocate(0x8000, 0x2000);
  command_line_options |= kOptionNoHash;
  allocate(0x8000, 0x2000);
  if constexpr (kBuild.release) {
    // The release build allocates whatever the command line says.
    EXPECT_EQ(hash_table.size, 32 * KB);
    EXPECT_EQ(pawn_hash_table.size, 8 * KB);
  } else {
    EXPECT_EQ(hash_table.table, nullptr);
    EXPECT_EQ(hash_table.mask, 0u);
    EXPECT_EQ(pawn_hash_table.table, nullptr);
    EXPECT_EQ(pawn_hash_table.mask, 0u);
  }
}

TEST_F(HashMemory, NoTablesWhileTheCollectionScreenIsShown) {
  const uint32_t before = heap_free_total();
  allocate(0x8000, 0x2000);
  set_collection_screen_test([] { return true; });
  allocate(0x8000, 0x2000);
  EXPECT_EQ(hash_table.table, nullptr);
  EXPECT_EQ(pawn_hash_table.table, nullptr);
  EXPECT_EQ(heap_free_total(), before);  // the old tables went back to the heap
  set_collection_screen_test([] { return false; });
  allocate(0x8000, 0x2000);
  EXPECT_NE(hash_table.table, nullptr);
}

TEST_F(HashMemory, ClearingAndTheStartOfASearch) {
  allocate(0x8000, 0x2000);
  auto fill = [] {
    std::memset(hash_table.table, 0x5A, hash_table.size);
    std::memset(pawn_hash_table.table, 0x5A, pawn_hash_table.size);
    mark_hash_table_written();
  };
  fill();
  clear_hash_tables();
  EXPECT_FALSE(nonzero_byte_in(hash_table.table, hash_table.size));
  EXPECT_FALSE(nonzero_byte_in(pawn_hash_table.table, pawn_hash_table.size));

  // A new search: both key words of every entry go (the depth byte with the first); the rest
  // stays. The pawn table is zeroed.
  fill();
  start_search_tables(false);
  const auto* entries = reinterpret_cast<const HashEntry*>(hash_table.table);
  const uint32_t count = hash_table.size / sizeof(HashEntry);
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(entries[i].key_depth, 0u) << i;
    ASSERT_EQ(entries[i].key_high, 0u) << i;
    ASSERT_EQ(entries[i].score, 0x5A5A) << i;
    ASSERT_EQ(entries[i].best_move, 0x5A5A) << i;
    ASSERT_EQ(entries[i].second_move, 0x5A5A) << i;
  }
  EXPECT_FALSE(nonzero_byte_in(pawn_hash_table.table, pawn_hash_table.size));

  // Pondering: the first key word, the score and the move words go; the high key word stays.
  fill();
  start_search_tables(true);
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(entries[i].key_depth, 0u) << i;
    ASSERT_EQ(entries[i].key_high, 0x5A5A5A5Au) << i;
    ASSERT_EQ(entries[i].score, 0) << i;
    ASSERT_EQ(entries[i].best_move, 0) << i;
    ASSERT_EQ(entries[i].second_move, 0) << i;
    ASSERT_EQ(entries[i].search_kind, 0x5A) << i;
  }
  EXPECT_FALSE(nonzero_byte_in(pawn_hash_table.table, pawn_hash_table.size));

  // Without tables all three do nothing.
  free_hash_tables();
  clear_hash_tables();
  start_search_tables(false);
  start_search_tables(true);
}

TEST_F(HashMemory, PawnSlotsStayInsideTheTableForEveryKey) {
  allocate(0x8000, 0x2000);
  std::mt19937 random(7);
  const uint32_t mask = pawn_hash_table.mask;
  for (int i = 0; i < 100000; ++i) {
    const uint32_t key = i < 4 ? (i == 0 ? 0u : i == 1 ? 0xFFFFFFFFu : i == 2 ? 0x1Fu : 0xFFFFFFE0u)
                               : random();
    const uint32_t white = key & mask & ~0x20u;
    const uint32_t black = (key & mask) | 0x20u;
    ASSERT_LE(white + 32, pawn_hash_table.size) << key;
    ASSERT_LE(black + 32, pawn_hash_table.size) << key;
    ASSERT_EQ(white % 32, 0u);
  }
}

TEST(HashMemoryDeathTest, TheExitRoutineFreesTheTables) {
  EXPECT_EXIT(
      {
        hash_size_setting = 0x8000;
        pawn_hash_size_setting = 0x2000;
        allocate_hash_tables();
        // The step after the tables' reports what it found.
        set_exit_step(ExitStep::CloseFiles, [] { _exit(hash_table.table ? 8 : 7); });
        register_exit_routine();
        exit_program(0);
      },
      testing::ExitedWithCode(7), "");
}
