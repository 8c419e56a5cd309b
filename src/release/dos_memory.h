// Conventional (DOS) memory blocks, as DPMI functions 0100h and 0101h give them: a block has a
// selector for the program and a real-mode segment for a DOS device; its bytes are reached
// through the selector. The blocks come from the 640 KB below the DOS program's own memory, so
// they run out.
#pragma once

#include <cstdint>

constexpr uint32_t kDosMemoryBytes = 0x60000;  // what the extender leaves free below 640 KB

// The block's selector (its data start at offset 0), or 0 when no memory is left; the real-mode
// segment goes to *segment.
uint16_t alloc_dos_block(uint32_t bytes, uint16_t* segment);
void free_dos_block(uint16_t selector);
// The block's bytes and size; nullptr and 0 for a selector that names no block.
uint8_t* dos_block_address(uint16_t selector);
uint32_t dos_block_size(uint16_t selector);
