// The heap under the DOS extender, emulated: the memory the DPMI host offers is a setting
// (CHESS_HEAP_KB, kilobytes, default 16384: a 16 MB machine), and CHESS_VIRTUAL_MEMORY=1 makes
// the host report a paging file (as under Windows); without it the host has no virtual memory.
// Large blocks (hash tables, collection caches) come from allocate_block, which counts them
// against that memory, so their sizes follow the configured machine; small allocations are
// the host's business and are not counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Set by expand_heap when the DPMI host reports a paging file.
extern uint8_t virtual_memory;
// The largest free heap block after expand_heap.
extern uint32_t heap_free_at_start;
// The run-time's heap-growth flag, reported with a fatal error. The heap may always grow.
extern int heap_enabled;

// DPMI function 0500h's 48-byte free-memory information.
struct DpmiFreeMemoryInfo {
  uint32_t largest_free_block;  // bytes
  uint32_t max_unlocked_pages;
  uint32_t max_locked_pages;
  uint32_t linear_space_pages;
  uint32_t total_unlocked_pages;
  uint32_t total_free_pages;
  uint32_t total_physical_pages;
  uint32_t free_linear_space_pages;
  uint32_t paging_file_pages;  // 0xFFFFFFFF when there is none
  uint32_t reserved[3];
};
static_assert(sizeof(DpmiFreeMemoryInfo) == 48);

// The largest CHESS_HEAP_KB taken (a 32-bit machine's address space less a page).
constexpr uint64_t kMaxHeapKb = 0xFFFFF000ull / 1024;
// False, with the reason, when CHESS_HEAP_KB is set but is not a number of kilobytes from 1 to
// kMaxHeapKb (the heap then falls back to its default, which a tool should not do silently).
bool heap_setting_ok(std::string* reason);

// Grows the heap in 10,240-byte steps to what the host gives (at most 2 MB with virtual
// memory); returns the largest free heap block, also kept in heap_free_at_start.
uint32_t expand_heap();
// A large block, or null when it does not fit the free memory (size 0 gives null). Free it
// with free_block. The placement behind a spacer at the far end of the free memory is the
// host allocator's business here; a block of 2 MB or more starts on a 2 MB boundary.
void* allocate_block(size_t size);
void free_block(void* block);
// The sum of the free heap (the configured memory less the blocks in use).
uint32_t heap_free_total();
// DPMI 0500h: fills `info` (a local block when null) and returns the largest free block.
uint32_t query_free_memory(DpmiFreeMemoryInfo* info);
// DPMI 0600h and 0601h: memory is always resident here; both succeed (1).
int lock_memory_region(uintptr_t linear_address, uint32_t size);
int unlock_memory_region(uintptr_t linear_address, uint32_t size);
// Walks the blocks from allocate_block, checking their guard words and links; damage is an
// internal error with `label` as its text. Ends quietly otherwise.
void check_heap(const char* label);
// A new copy made with malloc (free it with free), or null when out of memory.
char* duplicate_string(const char* text);
