#include "engine/hash_tables.h"

#include <bit>
#include <cstring>
#include <vector>

#include "engine/transposition_table.h"
#include "system/heap.h"
#include "system/program_exit.h"
#include "system/program_settings.h"

HashTable hash_table{};
PawnHashTable pawn_hash_table{};

int32_t hash_size_setting = kHashSizeAutomatic;
int32_t pawn_hash_size_setting = kHashSizeAutomatic;

uint32_t hash_probe_count = 0;
uint32_t hash_found_count = 0;
uint32_t hash_overwrite_count = 0;
PawnHashCounts pawn_hash_counts{};
HashLineMarks hash_line_marks{};

namespace {

// Tables start on a cache line, so that a bucket or a pawn slot half never straddles two.
constexpr uintptr_t kTableAlignment = 64;

// The heap blocks behind the two tables.
void* main_block = nullptr;
void* pawn_block = nullptr;

bool (*collection_screen_shown)() = nullptr;

// The line marks of the main table (host memory, beside the table's heap block).
std::vector<uint8_t> line_marks;

constexpr uint32_t kLineBytes = 1u << kHashLineShift;
constexpr uint32_t kEntriesPerLine = kLineBytes / sizeof(HashEntry);

// Starts the marks for the table just allocated, every line owing every clearing (the heap
// block's contents are unknown).
void track_main_table() {
  line_marks.assign(hash_table.size / kLineBytes, kLineWritten);
  hash_line_marks = {reinterpret_cast<uintptr_t>(hash_table.table), line_marks.data(),
                     static_cast<uint32_t>(line_marks.size())};
}

void untrack_main_table() {
  line_marks.clear();
  line_marks.shrink_to_fit();
  hash_line_marks = {};
}

// Whether the marks belong to the table in use (tests may put a table of their own in place).
bool main_table_tracked() {
  return hash_line_marks.lines != 0 &&
         hash_line_marks.base == reinterpret_cast<uintptr_t>(hash_table.table) &&
         uint64_t{hash_line_marks.lines} * kLineBytes == hash_table.size;
}

// Calls clear(line) for every line of the main table that owes `owed`, and takes that bit off
// its mark; every line when the table is untracked.
template <class Clear>
void clear_owing_lines(uint8_t owed, Clear clear) {
  const uint32_t lines = hash_table.size / kLineBytes;
  if (!main_table_tracked()) {
    for (uint32_t i = 0; i < lines; ++i) clear(i);
    return;
  }
  uint8_t* marks = hash_line_marks.marks;
  constexpr uint64_t kBytes = 0x0101010101010101ull;
  const uint64_t pattern = kBytes * owed;
  uint32_t i = 0;
  for (; i + 8 <= lines; i += 8) {
    uint64_t word;
    std::memcpy(&word, marks + i, sizeof word);
    if (!(word & pattern)) continue;
    for (uint32_t j = i; j < i + 8; ++j) {
      if (!(marks[j] & owed)) continue;
      clear(j);
      marks[j] = static_cast<uint8_t>(marks[j] & ~owed);
    }
  }
  for (; i < lines; ++i) {
    if (!(marks[i] & owed)) continue;
    clear(i);
    marks[i] = static_cast<uint8_t>(marks[i] & ~owed);
  }
}

HashEntry* line_entries(uint32_t line) {
  return reinterpret_cast<HashEntry*>(hash_table.table + size_t{line} * kLineBytes);
}

bool on_collection_screen() { return collection_screen_shown && collection_screen_shown(); }

// A table of `size` bytes on a cache line, or null. In low-memory mode the block is also
// locked in memory; a block that cannot be locked counts as a failure.
uint8_t* allocate_table(uint32_t size, void** block) {
  void* b = allocate_block(size_t{size} + kTableAlignment);
  if (!b) return nullptr;
  auto address = reinterpret_cast<uintptr_t>(b);
  uintptr_t aligned = (address + kTableAlignment - 1) & ~(kTableAlignment - 1);
  if (low_memory && !lock_memory_region(aligned, size)) {
    free_block(b);
    return nullptr;
  }
  *block = b;
  return reinterpret_cast<uint8_t*>(aligned);
}

// Halves the size after each failure down to the minimum; 0 when nothing could be had.
uint32_t allocate_with_halving(uint32_t size, uint32_t minimum, uint8_t** table, void** block) {
  for (; size >= minimum && size != 0; size /= 2) {
    if ((*table = allocate_table(size, block))) return size;
  }
  *table = nullptr;
  *block = nullptr;
  return 0;
}

}  // namespace

void reset_hash_counters() {
  hash_probe_count = hash_found_count = hash_overwrite_count = 0;
  pawn_hash_counts = {};
}

uint32_t hash_table_size(int32_t setting, uint32_t automatic_memory,
                         const HashTableLimits& limits) {
  const bool automatic = setting == kHashSizeAutomatic;
  int64_t amount = automatic ? int64_t{automatic_memory} : int64_t{setting} + kHashMemoryReserve;
  if (amount < limits.minimum) return 0;
  amount -= kHashMemoryReserve;
  if (amount < limits.minimum) amount = limits.minimum;
  uint64_t size = std::bit_floor(static_cast<uint64_t>(amount));
  if (size > limits.maximum) size = limits.maximum;
  if (automatic && size > limits.automatic_maximum) size = limits.automatic_maximum;
  return static_cast<uint32_t>(size);
}

uint32_t automatic_hash_memory() {
  DpmiFreeMemoryInfo info;
  uint32_t largest = query_free_memory(&info);
  return virtual_memory ? largest : largest / 2;
}

void set_collection_screen_test(bool (*shown)()) { collection_screen_shown = shown; }

void free_hash_tables() {
  free_block(main_block);
  free_block(pawn_block);
  main_block = pawn_block = nullptr;
  untrack_main_table();
  hash_table = {};
  pawn_hash_table = {};
}

void allocate_hash_tables() {
  set_exit_step(ExitStep::FreeHashTables, free_hash_tables);
  const bool no_hash = !kBuild.release && (command_line_options & kOptionNoHash);
  free_hash_tables();
  if (no_hash || on_collection_screen()) return;

  const uint32_t main_size =
      hash_table_size(hash_size_setting, automatic_hash_memory(), kMainHashLimits);
  if (main_size == 0) return;
  uint8_t* table = nullptr;
  const uint32_t got = allocate_with_halving(main_size, kMainHashLimits.minimum, &table,
                                             &main_block);
  if (got) {
    const uint32_t low_bits = kBuild.release ? 0xF : 0x1F;
    hash_table = {got, (got - 1) & ~low_bits, table, (got / 32) & ~0x7FFu};
    track_main_table();
  }

  const uint32_t pawn_size =
      hash_table_size(pawn_hash_size_setting, automatic_hash_memory(), kPawnHashLimits);
  if (pawn_size) {
    const uint32_t pawn_got = allocate_with_halving(pawn_size, kPawnHashLimits.minimum, &table,
                                                    &pawn_block);
    if (pawn_got) pawn_hash_table = {pawn_got, (pawn_got - 1) & ~0x1Fu, table};
  }
  clear_hash_tables();
}

void mark_hash_table_written() {
  if (main_table_tracked()) std::memset(hash_line_marks.marks, kLineWritten, hash_line_marks.lines);
}

void clear_hash_tables() {
  if (hash_table.table)
    clear_owing_lines(kLineWritten, [](uint32_t line) {
      std::memset(line_entries(line), 0, kLineBytes);
    });
  if (pawn_hash_table.table) std::memset(pawn_hash_table.table, 0, pawn_hash_table.size);
}

void start_search_tables(bool pondering) {
  if (hash_table.table) {
    if (pondering) {
      clear_owing_lines(kLinePonderOwed, [](uint32_t line) {
        HashEntry* e = line_entries(line);
        for (uint32_t i = 0; i < kEntriesPerLine; ++i) {
          e[i].key_depth = 0;
          e[i].score = kHashScoreNone;
          e[i].best_move = 0;
          e[i].second_move = 0;
        }
      });
    } else {
      clear_owing_lines(kLineKeysOwed, [](uint32_t line) {
        HashEntry* e = line_entries(line);
        for (uint32_t i = 0; i < kEntriesPerLine; ++i) e[i].key_depth = e[i].key_high = 0;
      });
    }
  }
  if (pawn_hash_table.table) std::memset(pawn_hash_table.table, 0, pawn_hash_table.size);
}
