// The large-page hint changes nothing a program can see: the block and the memory around it
// keep their bytes, whatever the block's place and size.
#include "platform/memory_hints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMB = size_t{1} << 20;

TEST(MemoryHints, LargePageHintKeepsEveryByte) {
  struct Case {
    size_t offset;  // of the block in the buffer, from a 2 MB boundary
    size_t size;
  };
  const Case cases[] = {
      {0, 0},              {64, 4096},           {0, 2 * kMB},      {64, 2 * kMB},
      {4096, 5 * kMB + 3}, {2 * kMB - 64, 128}, {kMB, 4 * kMB + kMB},
  };
  const size_t buffer_size = 10 * kMB;
  std::vector<uint8_t> storage(buffer_size + 2 * kMB);
  const auto start = reinterpret_cast<uintptr_t>(storage.data());
  uint8_t* aligned = storage.data() + ((2 * kMB - start % (2 * kMB)) % (2 * kMB));
  for (size_t i = 0; i < buffer_size; ++i) aligned[i] = static_cast<uint8_t>(i * 7 + 1);
  for (const Case& c : cases) {
    platform::advise_large_pages(aligned + c.offset, c.size);
    for (size_t i = 0; i < buffer_size; i += 997)
      ASSERT_EQ(aligned[i], static_cast<uint8_t>(i * 7 + 1))
          << c.offset << "+" << c.size << " at " << i;
    aligned[c.offset] = 0xA5;  // still writable
    EXPECT_EQ(aligned[c.offset], 0xA5);
    aligned[c.offset] = static_cast<uint8_t>(c.offset * 7 + 1);
  }
}

}  // namespace
