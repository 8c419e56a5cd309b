// Hints to the host about how the program uses a block of its memory. Hints only: nothing is
// read, written or moved, and a host that cannot follow one ignores it.
#pragma once

#include <cstddef>

namespace platform {

// The block is large and read at random places (a hash table): the host may back it with
// large pages, so that each access needs fewer address translations. Call it before the
// block's first use; only the whole large pages inside the block are affected.
void advise_large_pages(void* start, size_t size);

}  // namespace platform
