/*
 * Stands in for a DOS-extender heap on the host allocator. Each block carries a header, linked
 * into one doubly linked list, and a tail marker after its bytes, and bytes_in_use holds their
 * total. The pool that may be handed out is the configured size until expand_heap fixes it at a
 * multiple of 10 KB. query_free_memory reports free pages from that pool in the DPMI layout,
 * check_heap verifies the markers, links and total, and the lock calls report success without
 * doing anything.
 */
#include "system/heap.h"

#include <cstdlib>
#include <cstring>

#include "system/program_exit.h"

uint8_t virtual_memory = 0;
uint32_t heap_free_at_start = 0;
int heap_enabled = 1;

namespace {

constexpr uint32_t kHeapStep = 10240;
constexpr uint32_t kVirtualGrowthLimit = 0x200000;
constexpr uint32_t kDefaultHeapKb = 16384;
constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kPagingFilePages = 0x4000;  // a 64 MB swap file when one is configured
constexpr uint64_t kHeadMagic = 0x4B4F4C4248534843ull;
constexpr uint64_t kTailMagic = 0x444E454B4F4C4243ull;

// Blocks of this size and more start on a 2 MB boundary, so that a hash table in one can lie
// in large pages from end to end (the host memory before the header is never touched).
constexpr size_t kLargeBlock = size_t{2} << 20;

// Placed directly before the caller's bytes. Its size is a multiple of max_align_t's alignment, so
// the returned pointer is aligned like malloc's.
struct BlockHeader {
  uint64_t magic;
  size_t size;
  BlockHeader* prev;
  BlockHeader* next;
  void* host;  // what the host allocator gave
  uint64_t unused;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

BlockHeader* blocks = nullptr;
uint64_t bytes_in_use = 0;
bool heap_expanded = false;
uint32_t heap_pool = 0;  // bytes the heap can hand out in blocks

uint32_t configured_memory() {
  // Read once, on first use. A value that is not a whole positive decimal number falls back to
  // 16384 KB, and the byte count is capped just under 4 GB to fit 32 bits.
  static const uint32_t bytes = [] {
    uint64_t kb = kDefaultHeapKb;
    if (const char* s = std::getenv("CHESS_HEAP_KB"); s && *s) {
      char* end = nullptr;
      unsigned long long v = std::strtoull(s, &end, 10);
      if (end && *end == '\0' && v > 0) kb = v;
    }
    uint64_t b = kb * 1024;
    return static_cast<uint32_t>(b > 0xFFFFF000ull ? 0xFFFFF000ull : b);
  }();
  return bytes;
}

bool heap_setting_valid(const char* s) {
  if (!s || !*s) return true;
  const std::string text = s;
  // Ten digits at most, so stoull cannot overflow. "0" and "12a" are refused, while an unset or
  // empty variable passes.
  if (text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::stoull(text);
  return v >= 1 && v <= kMaxHeapKb;
}

bool host_has_paging_file() {
  const char* s = std::getenv("CHESS_VIRTUAL_MEMORY");
  return s && std::strcmp(s, "1") == 0;
}

}  // namespace

bool heap_setting_ok(std::string* reason) {
  const char* s = std::getenv("CHESS_HEAP_KB");
  if (heap_setting_valid(s)) return true;
  if (reason)
    *reason = std::string("CHESS_HEAP_KB must be a number of kilobytes from 1 to ") +
              std::to_string(kMaxHeapKb) + ", not '" + s + "'";
  return false;
}

namespace {

// Before expand_heap runs, the pool is the configured size; afterwards it is the amount
// expand_heap fixed.
uint32_t pool() { return heap_expanded ? heap_pool : configured_memory(); }

uint32_t largest_free() {
  uint64_t p = pool();
  // Free space is the pool minus bytes in use, and 0 once use has reached or passed the pool.
  return bytes_in_use >= p ? 0 : static_cast<uint32_t>(p - bytes_in_use);
}

uint64_t* tail_of(BlockHeader* h) {
  return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(h + 1) + h->size);
}

}  // namespace

uint32_t query_free_memory(DpmiFreeMemoryInfo* info) {
  DpmiFreeMemoryInfo local;
  if (!info) info = &local;
  uint32_t largest = largest_free();
  uint32_t pages = largest / kPageSize;
  info->largest_free_block = largest;
  info->max_unlocked_pages = pages;
  info->max_locked_pages = pages;
  info->linear_space_pages = configured_memory() / kPageSize;
  info->total_unlocked_pages = pages;
  info->total_free_pages = pages;
  info->total_physical_pages = configured_memory() / kPageSize;
  info->free_linear_space_pages = pages;
  // 0xFFFFFFFF in this field means no paging file, and expand_heap tests for exactly that value.
  info->paging_file_pages = host_has_paging_file() ? kPagingFilePages : 0xFFFFFFFFu;
  info->reserved[0] = info->reserved[1] = info->reserved[2] = 0xFFFFFFFFu;
  return largest;
}

uint32_t expand_heap() {
  DpmiFreeMemoryInfo info;
  query_free_memory(&info);
  virtual_memory = info.paging_file_pages != 0xFFFFFFFFu;
  // The 10 KB steps: every size up to what the host gives succeeds; with virtual memory the
  // growth stops before 2 MB.
  uint64_t available = configured_memory() > bytes_in_use ? configured_memory() - bytes_in_use : 0;
  uint32_t m = 0;
  // For example, with 102400 bytes available and no virtual memory, k reaches 11, whose 112640
  // bytes exceed that, so m is 10. With virtual memory, m stops at 204, since 205 steps would pass
  // 2 MB.
  for (uint32_t k = 1;; ++k) {
    if (uint64_t{k} * kHeapStep > available) break;
    m = k;
    if (virtual_memory && uint64_t{k + 1} * kHeapStep > kVirtualGrowthLimit) break;
  }
  heap_pool = static_cast<uint32_t>(bytes_in_use + uint64_t{m} * kHeapStep);
  heap_expanded = true;
  heap_free_at_start = largest_free();
  return heap_free_at_start;
}

void* allocate_block(size_t size) {
  if (size == 0) return nullptr;
  // With virtual memory the pool does not limit a request; only the host allocator can refuse it.
  if (!virtual_memory && size > largest_free()) return nullptr;
  // Refuses sizes whose header and tail would overflow size_t.
  if (size > SIZE_MAX - sizeof(BlockHeader) - sizeof(uint64_t)) return nullptr;
  void* host = nullptr;
  BlockHeader* h;
  if (size >= kLargeBlock) {
    if (size > SIZE_MAX - kLargeBlock - sizeof(uint64_t) ||
        posix_memalign(&host, kLargeBlock, kLargeBlock + size + sizeof(uint64_t)) != 0)
      return nullptr;
    // The header fills the last bytes of the first 2 MB, so the caller's data starts exactly 2 MB
    // into the host block, on a 2 MB boundary.
    h = reinterpret_cast<BlockHeader*>(static_cast<char*>(host) + kLargeBlock) - 1;
  } else {
    host = std::malloc(sizeof(BlockHeader) + size + sizeof(uint64_t));
    if (!host) return nullptr;
    h = static_cast<BlockHeader*>(host);
  }
  h->host = host;
  h->magic = kHeadMagic;
  h->size = size;
  h->prev = nullptr;
  h->next = blocks;
  if (blocks) blocks->prev = h;
  blocks = h;
  // Copied with memcpy because the tail follows size bytes and may be unaligned.
  std::memcpy(tail_of(h), &kTailMagic, sizeof kTailMagic);
  bytes_in_use += size;
  return h + 1;
}

void free_block(void* block) {
  if (!block) return;
  BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
  // A pointer whose header lacks the head magic stops the program through internal_error.
  if (h->magic != kHeadMagic) internal_error("free_block: not a heap block");
  if (h->prev) h->prev->next = h->next;
  else blocks = h->next;
  if (h->next) h->next->prev = h->prev;
  bytes_in_use -= h->size;
  // Cleared, so this header no longer passes the magic test.
  h->magic = 0;
  std::free(h->host);
}

uint32_t heap_free_total() { return largest_free(); }

int lock_memory_region(uintptr_t, uint32_t) { return 1; }
int unlock_memory_region(uintptr_t, uint32_t) { return 1; }

void check_heap(const char* label) {
  uint64_t total = 0;
  BlockHeader* prev = nullptr;
  for (BlockHeader* h = blocks; h; prev = h, h = h->next) {
    uint64_t tail;
    // Each block's back link must name the block walked just before it, so a broken list is caught
    // as well as overwritten markers.
    if (h->magic != kHeadMagic || h->prev != prev) internal_error(label);
    std::memcpy(&tail, tail_of(h), sizeof tail);
    if (tail != kTailMagic) internal_error(label);
    total += h->size;
  }
  // The walked sizes must add up to bytes_in_use, which allocate_block and free_block keep in
  // step.
  if (total != bytes_in_use) internal_error(label);
}

char* duplicate_string(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  // Takes memory from the host malloc, not allocate_block, so the copy is outside the block list
  // and bytes_in_use.
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
