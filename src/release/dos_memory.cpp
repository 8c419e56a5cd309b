/*
 * Emulates DOS memory blocks handed out as selector/segment pairs. Up to 16 blocks live in a fixed
 * table. A block's selector comes from its table index in one-descriptor steps, and its segment
 * from the paragraphs in use when it is allocated. Allocation rounds up to whole paragraphs and is
 * capped in total by kDosMemoryBytes. Freeing releases a block's storage so that its slot can be
 * reused.
 */
#include "release/dos_memory.h"

#include <array>
#include <vector>

namespace {

constexpr int kMaxBlocks = 16;
constexpr uint16_t kFirstSelector = 0x00A7;
constexpr uint16_t kSelectorStep = 8;  // one descriptor
constexpr uint16_t kFirstSegment = 0x2000;
constexpr uint32_t kParagraph = 16;

struct Block {
  std::vector<uint8_t> bytes;
  uint16_t segment = 0;
  bool used = false;
};

std::array<Block, kMaxBlocks> blocks;

uint32_t bytes_in_use() {
  uint32_t total = 0;
  for (const Block& b : blocks)
    if (b.used) total += uint32_t(b.bytes.size());
  return total;
}

int index_of(uint16_t selector) {
  // Selector 0x00A7 + 8 * i maps to slot i, so 0x00B7 is slot 2. Off-grid selectors and unused
  // slots give -1.
  if (selector < kFirstSelector || (selector - kFirstSelector) % kSelectorStep != 0) return -1;
  int i = (selector - kFirstSelector) / kSelectorStep;
  return i < kMaxBlocks && blocks[i].used ? i : -1;
}

// Segments in allocation order, each block rounded up to whole paragraphs.
uint16_t next_segment() {
  // The segment is 0x2000 plus the paragraphs of all blocks now in use: one 48-byte block in use
  // gives 0x2003.
  uint32_t paragraphs = 0;
  for (const Block& b : blocks)
    if (b.used) paragraphs += uint32_t(b.bytes.size()) / kParagraph;
  return uint16_t(kFirstSegment + paragraphs);
}

}  // namespace

uint16_t alloc_dos_block(uint32_t bytes, uint16_t* segment) {
  // Sizes round up to a multiple of 16: 1 byte takes 16, and 0 is refused.
  uint32_t rounded = (bytes + kParagraph - 1) / kParagraph * kParagraph;
  if (rounded == 0 || rounded > kDosMemoryBytes - bytes_in_use()) return 0;
  for (int i = 0; i < kMaxBlocks; ++i) {
    if (blocks[i].used) continue;
    uint16_t seg = next_segment();
    blocks[i].bytes.assign(rounded, 0);
    blocks[i].segment = seg;
    blocks[i].used = true;
    if (segment) *segment = seg;
    return uint16_t(kFirstSelector + i * kSelectorStep);
  }
  return 0;
}

void free_dos_block(uint16_t selector) {
  int i = index_of(selector);
  if (i < 0) return;
  blocks[i].used = false;
  blocks[i].bytes.clear();
  blocks[i].bytes.shrink_to_fit();
}

uint8_t* dos_block_address(uint16_t selector) {
  int i = index_of(selector);
  return i < 0 ? nullptr : blocks[i].bytes.data();
}

uint32_t dos_block_size(uint16_t selector) {
  int i = index_of(selector);
  return i < 0 ? 0 : uint32_t(blocks[i].bytes.size());
}
