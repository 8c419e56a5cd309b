// The memory of the two hash tables: the transposition table (entries and probes in
// transposition_table.h) and the pawn hash table (entries and probe belong to the pawn term).
// Both come from the heap's large blocks, sized from two settings and the free memory, are
// cleared for every new position and every search, and are freed while the collection screen
// runs and at exit.
#pragma once

#include <cstdint>

#include "system/build_config.h"

// The transposition table: 32-byte buckets of two 16-byte entries (single 16-byte entries in
// the release build). Every address is (h AND mask) from `table`; no table when `table` is null.
struct HashTable {
  uint32_t size;        // bytes, a power of two; 0 = no table
  uint32_t mask;        // size - 1 with the low five bits cleared (four in the release)
  uint8_t* table;
  uint32_t probe_step;  // size / 32 with the low eleven bits cleared: 0 for a 32 KB table
};

// The pawn hash table: 64-byte slots of two 32-byte PawnHashEntry records, the first for the
// evaluation after a White move, the second (bit 5 of the offset set) after a Black move. The
// slot of a pawn key is table + (key low word AND mask) with bit 5 cleared or set.
struct PawnHashTable {
  uint32_t size;  // bytes, a power of two
  uint32_t mask;  // size - 1 with the low five bits cleared; 0 = no table
  uint8_t* table;
};

extern HashTable hash_table;
extern PawnHashTable pawn_hash_table;

// The size settings in bytes, -1 = automatic (all free memory). Both start automatic; the
// profile's settings and the settings forms change them, and a rated game sets both to -1.
extern int32_t hash_size_setting;
extern int32_t pawn_hash_size_setting;
constexpr int32_t kHashSizeAutomatic = -1;

// Probe counters of the statistics panel. The transposition table counts its probes, the
// entries found and the entries overwritten (in the release: probes that found no room);
// the pawn term counts its probes and misses.
extern uint32_t hash_probe_count;
extern uint32_t hash_found_count;
extern uint32_t hash_overwrite_count;
struct PawnHashCounts {
  uint32_t probes;
  uint32_t misses;
};
extern PawnHashCounts pawn_hash_counts;
// Zeroes all five counters (the search does this at every iteration).
void reset_hash_counters();

// ---------------------------------------------------------------- sizing
// Bytes kept back from the free memory (and added to an explicit setting before they are taken
// off again).
constexpr uint32_t kHashMemoryReserve = 307200;

struct HashTableLimits {
  uint32_t minimum;            // smallest table; less memory than this gives none
  uint32_t maximum;            // largest table for an explicit setting
  uint32_t automatic_maximum;  // largest table for the automatic setting
};
// The automatic setting takes all the free memory it is given. The emulated machine can be
// configured far larger than the program was made for, so automatic sizes stop at 16 MB and
// 4 MB (the release's own limits, 8 MB and 4 MB, are lower still). Explicit settings keep the
// full limits.
inline constexpr HashTableLimits kMainHashLimits{
    0x8000, kBuild.release ? 0x800000u : 0x8000000u, kBuild.release ? 0x800000u : 0x1000000u};
inline constexpr HashTableLimits kPawnHashLimits{
    0x2000, kBuild.release ? 0x400000u : 0x4000000u, 0x400000u};

// The table size for a setting: -1 takes `automatic_memory`, any other value is the setting +
// kHashMemoryReserve; less than the minimum gives 0 (no table); then the reserve is taken off
// (keeping at least the minimum) and the largest power of two not above it is taken, within the
// limits.
uint32_t hash_table_size(int32_t setting, uint32_t automatic_memory,
                         const HashTableLimits& limits);
// The memory the automatic setting may take now: half of the largest free block the DPMI host
// reports when it has no virtual memory, else the whole largest free block.
uint32_t automatic_hash_memory();

// ---------------------------------------------------------------- lifecycle
// (Re)allocates both tables from the settings and zeroes them. No tables with the nohash
// option (not in the release build) or while the collection screen is shown. A main size below
// the minimum gives no tables at all; otherwise each table is allocated with halving after a
// failure down to its minimum (in low-memory mode the block is also locked), and a table that
// cannot be had is left out. Registers free_hash_tables as the exit routine's step.
void allocate_hash_tables();
// Frees both tables and zeroes the descriptors.
void free_hash_tables();
// Zeroes both tables whole (every new position on the board).
void clear_hash_tables();
// At the start of every search: invalidates every transposition-table entry (both key words;
// when pondering the first key word, the score and the move words instead) and zeroes the pawn
// table.
void start_search_tables(bool pondering);

// ---------------------------------------------------------------- written lines
// The clearings above give the whole tables, but they only touch the 64-byte lines written
// since the same clearing last ran (every other line already reads as that clearing leaves
// it). Whatever writes a table therefore marks the line: the probe and store functions of the
// main table, and the pawn term when it hands out a slot. A line's mark has one bit per
// clearing still owed to it; in the pawn table both clearings zero, so one bit serves both.
constexpr uint8_t kLineKeysOwed = 0x01;   // start_search_tables(false)
constexpr uint8_t kLinePonderOwed = 0x02; // start_search_tables(true)
constexpr uint8_t kLineZeroOwed = 0x04;   // clear_hash_tables (and the pawn table's clearings)
constexpr uint8_t kLineWritten = kLineKeysOwed | kLinePonderOwed | kLineZeroOwed;
constexpr unsigned kHashLineShift = 6;

// The marks of the table at `base` (one byte per line); no lines when untracked.
struct HashLineMarks {
  uintptr_t base;
  uint8_t* marks;
  uint32_t lines;
};
extern HashLineMarks hash_line_marks;
extern HashLineMarks pawn_line_marks;

inline void mark_line_written(const HashLineMarks& m, const void* place) {
  const uintptr_t line = (reinterpret_cast<uintptr_t>(place) - m.base) >> kHashLineShift;
  if (line < m.lines) m.marks[line] = kLineWritten;
}
// Marks the line of a main-table entry about to be written.
inline void mark_hash_line_written(const void* entry) { mark_line_written(hash_line_marks, entry); }
// Marks the line of a pawn slot about to be written.
inline void mark_pawn_line_written(const void* slot) { mark_line_written(pawn_line_marks, slot); }
// For code that writes the tables' memory by other means: marks every line, so that the next
// clearing of each kind walks the whole tables again.
void mark_hash_table_written();

// The collection screen (view mode 5) holds the memory while it runs. The screen layer installs
// the test; without one the collection screen is never shown.
void set_collection_screen_test(bool (*shown)());
