/*
 * Tests low-level routines that the engine and interface share: king distance from cell offset
 * differences, the first differing byte of two blocks or two strings, the slide animation's step
 * count and point interpolation, and the heap. The heap tests check that each block's size is
 * taken from and returned to the free total, that large blocks are aligned, that growth comes in
 * fixed steps, and that `check_heap` ends the process with code 100 once a block is overrun.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "control/speed_benchmark.h"
#include "support/temp_game_dir.h"
#include "system/heap.h"
#include "system/low_level_routines.h"
#include "ui/slide_animation.h"

TEST(KingDistance, OfCellOffsetDifferences) {
  struct Case {
    int16_t difference;
    int distance;
  };
  // A difference is the rank step times 0x100 plus the file step times 0x10, and the distance is
  // the larger step: 0x3F0 = 0x400 - 0x10 is rank +4, file -1, so distance 4.
  const Case cases[] = {
      // rank and file steps: -1 -1, +2 0, 0 0, 0 +1, 0 -7, +7 +7, -7 -7
      {-0x110, 1}, {0x200, 2}, {0, 0}, {0x10, 1}, {-0x70, 7}, {0x770, 7}, {-0x770, 7},
      // +1 -1, -1 +1, +1 +2, +4 -1, +2 -7, -2 +7, +3 -7, +2 +3, -5 -2, +7 -6
      {0x0F0, 1}, {-0x0F0, 1}, {0x120, 2}, {0x3F0, 4}, {0x190, 7}, {-0x190, 7}, {0x290, 7},
      {0x230, 3}, {-0x520, 5}, {0x6A0, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(king_distance(c.difference), c.distance) << std::hex << c.difference;
}

TEST(FirstDifference, PointsIntoTheFirstBlock) {
  const uint8_t a[4] = {1, 2, 3, 4};
  const uint8_t b[4] = {1, 2, 3, 5};
  // The result points into the first block at the first unequal byte; null means the first n bytes
  // agree, which is also the case when n is zero.
  EXPECT_EQ(first_difference(a, b, 4), a + 3);
  EXPECT_EQ(first_difference(a, b, 3), nullptr);
  EXPECT_EQ(first_difference(a, a, 4), nullptr);
  EXPECT_EQ(first_difference(a, b, 0), nullptr);
}

TEST(FirstStringDifference, Cases) {
  const char* abc = "abc";
  const char* ab = "ab";
  // The result points into the first string; null only when both strings are equal, and a shorter
  // string's terminator counts as the first difference.
  EXPECT_EQ(first_string_difference(abc, "abd"), abc + 2);
  EXPECT_EQ(first_string_difference(ab, "abc"), ab + 2);  // the shorter one's terminator
  EXPECT_EQ(first_string_difference(abc, "ab"), abc + 2);
  EXPECT_EQ(first_string_difference(abc, "abc"), nullptr);
  EXPECT_EQ(first_string_difference("", ""), nullptr);
  const char* x = "x";
  EXPECT_EQ(first_string_difference(x, "y"), x);
}

TEST(SlideAnimation, StepsPerFrame) {
  // Speed 0: not measured.
  EXPECT_EQ(move_animation_steps(0, 0, 100, 0, 0), 32u);  // 0x20000 / 4000
  // At speed 0 the expected count is 0x20000 divided by 40 times the whole pixel distance: 100
  // pixels give 4000 and so 32. A zero distance gives 0x20000, and a measured speed replaces
  // 0x20000 with 0xFA00000 divided by that speed.
  EXPECT_EQ(move_animation_steps(10, 10, 70, 90, 0), 32u);  // 60, 80: 100 pixels
  EXPECT_EQ(move_animation_steps(5, 5, 5, 5, 0), 0x20000u);
  EXPECT_EQ(move_animation_steps(0, 0, 1, 1, 0), 0x20000u / 40);  // 1.41 cut to 1
  EXPECT_EQ(move_animation_steps(0, 0, 0, 100, 10000), 0xFA00000u / 10000 / 4000);
  EXPECT_EQ(move_animation_steps(0, 0, 0, 0, 10000), 0xFA00000u / 10000);
}

TEST(SlideAnimation, InterpolateRoundsTowardZero) {
  const int32_t start[3] = {0, 100, -50};
  const int32_t target[3] = {-3, 103, 50};
  int32_t out[3];
  // The fraction is out of 0x10000, so 0x8000 is halfway, 0 gives the start and 0x10000 the
  // target.
  interpolate_point(out, start, target, 0x8000);
  EXPECT_EQ(out[0], -1);  // -1.5 toward zero
  EXPECT_EQ(out[1], 101);
  EXPECT_EQ(out[2], 0);
  interpolate_point(out, start, target, 0);
  EXPECT_EQ(out[2], -50);
  interpolate_point(out, start, target, 0x10000);
  EXPECT_EQ(out[0], -3);
  EXPECT_EQ(out[2], 50);
  const int32_t far_start[3] = {-2000000000, 0, 0};
  const int32_t far_target[3] = {2000000000, 0, 0};
  // The span of 4,000,000,000 exceeds int32, yet three quarters of it from -2,000,000,000 must
  // land exactly on 1,000,000,000.
  interpolate_point(out, far_start, far_target, 0xC000);
  EXPECT_EQ(out[0], 1000000000);
}

TEST(Heap, BlocksCountAgainstTheConfiguredMemory) {
  uint32_t free_before = heap_free_total();
  ASSERT_GT(free_before, 100000u);
  // A zero-size request and one larger than all free memory both fail without changing the total.
  EXPECT_EQ(allocate_block(0), nullptr);
  EXPECT_EQ(allocate_block(size_t{free_before} + 1), nullptr);
  void* block = allocate_block(100000);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 100000);
  EXPECT_EQ(heap_free_total(), free_before - 100000);
  // With a null info pointer `query_free_memory` still returns the free total.
  EXPECT_EQ(query_free_memory(nullptr), free_before - 100000);
  check_heap("Heap - Main Search");  // intact: ends quietly
  free_block(block);
  EXPECT_EQ(heap_free_total(), free_before);
  EXPECT_EQ(lock_memory_region(0x1000, 4096), 1);
  EXPECT_EQ(unlock_memory_region(0x1000, 4096), 1);

  DpmiFreeMemoryInfo info;
  query_free_memory(&info);
  EXPECT_EQ(info.paging_file_pages, 0xFFFFFFFFu);  // no virtual memory unless configured
}

// Large blocks start on a 2 MB boundary (the hash tables lie in large pages); every size keeps
// its guard words and its count.
TEST(Heap, LargeBlocksStartOnLargePages) {
  constexpr size_t kMB = size_t{1} << 20;
  const uint32_t free_before = heap_free_total();
  const size_t sizes[] = {2 * kMB - 1, 2 * kMB, 2 * kMB + 64, 4 * kMB + 3};
  for (size_t size : sizes) {
    ASSERT_LE(size, free_before);
    auto* block = static_cast<uint8_t*>(allocate_block(size));
    ASSERT_NE(block, nullptr) << size;
    if (size >= 2 * kMB) {
      // Only sizes of 2 MB or more must start on a 2 MB boundary; 2 MB - 1 is checked for
      // accounting only.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMB), 0u) << size;
    }
    EXPECT_EQ(heap_free_total(), free_before - size);
    std::memset(block, 0xCD, size);  // the whole block is the caller's
    // Checking after filling every byte shows that the guard words lie outside the block.
    check_heap("Heap - Large Block");
    free_block(block);
    EXPECT_EQ(heap_free_total(), free_before);
  }
}

TEST(Heap, ExpandHeapGrowsInTenKilobyteSteps) {
  uint32_t free_heap = expand_heap();
  // Growth comes in whole 10240-byte steps, and the result must equal both `heap_free_at_start`
  // and the free total.
  EXPECT_EQ(free_heap % 10240, 0u);
  EXPECT_EQ(free_heap, heap_free_at_start);
  EXPECT_EQ(virtual_memory, 0);
  EXPECT_EQ(heap_free_total(), free_heap);
  char* copy = duplicate_string("Heap - Main Search");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "Heap - Main Search");
  // The test releases the copy with `free`, not `free_block`.
  free(copy);
}

TEST(HeapDeathTest, DamageIsAnInternalErrorWithTheLabel) {
  test_support::TempGameDir home;
  EXPECT_EXIT(
      {
        auto* p = static_cast<char*>(allocate_block(64));
        p[64] = 0;  // one byte past the block
        check_heap("Heap - Main Search");
      },
      testing::ExitedWithCode(100), "");
}
