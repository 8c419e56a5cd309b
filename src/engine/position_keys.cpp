#include "engine/position_keys.h"

#include <cstring>

#include "system/random.h"
#include "system/time_seed.h"

void init_random_bytes() {
  program_srand(1);
  uint8_t* table = engine_area().key_random_table;
  for (int i = 0; i < kKeyTableSize; ++i) table[i] = static_cast<uint8_t>(program_rand() & 0xFF);
  std::memset(board_base() + kPstAreaStart, 0, kPstAreaSize);
  if constexpr (kBuild.release) {
    // Only the key bytes are fixed; later random choices differ from run to run.
    seed_from_time_of_day();
  }
}

uint8_t random_key_table_checksum() {
  uint8_t x = 0;
  for (int i = 0; i < kKeyTableSize; ++i) x ^= key_random_byte(static_cast<uint16_t>(i));
  return x;
}
