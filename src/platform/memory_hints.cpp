/*
 * Rounds the block inward to whole 2 MiB pages and asks the kernel, through madvise, for huge
 * pages there; hosts without MADV_HUGEPAGE do nothing.
 */
#include "platform/memory_hints.h"

#include <cstdint>

#include <sys/mman.h>

namespace platform {

namespace {
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
}  // namespace

void advise_large_pages(void* start, size_t size) {
#ifdef MADV_HUGEPAGE
  const auto first = reinterpret_cast<uintptr_t>(start);
  // Start rounds up and end rounds down: start 0x1F0000 with size 0x400000 gives
  // 0x200000..0x400000. A block holding no whole page gives high <= low, so nothing is advised.
  const uintptr_t low = (first + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t high = (first + size) & ~(kLargePage - 1);
  if (high > low) madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
#else
  (void)start;
  (void)size;
#endif
}

}  // namespace platform
