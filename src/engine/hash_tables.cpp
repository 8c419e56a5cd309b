#include "engine/hash_tables.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>
#include <vector>

#include "engine/transposition_table.h"
#include "platform/memory_hints.h"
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
HashLineMarks pawn_line_marks{};

namespace {

// Tables start on a cache line, so that a bucket or a pawn slot half never straddles two.
constexpr uintptr_t kTableAlignment = 64;

// The heap blocks behind the two tables.
void* main_block = nullptr;
void* pawn_block = nullptr;

bool (*collection_screen_shown)() = nullptr;

constexpr uint32_t kLineBytes = 1u << kHashLineShift;

// The line marks of a table (host memory, beside the table's heap block).
struct LineTracker {
  HashLineMarks& published;
  std::vector<uint8_t> marks;

  // Starts the marks for a table just allocated, every line owing every clearing (the heap
  // block's contents are unknown).
  void track(const uint8_t* table, uint32_t size) {
    marks.assign(size / kLineBytes, kLineWritten);
    published = {reinterpret_cast<uintptr_t>(table), marks.data(),
                 static_cast<uint32_t>(marks.size())};
  }
  void untrack() {
    marks.clear();
    marks.shrink_to_fit();
    published = {};
  }
  // Whether the marks belong to this table (tests may put a table of their own in place).
  bool tracks(const uint8_t* table, uint32_t size) const {
    return published.lines != 0 && published.base == reinterpret_cast<uintptr_t>(table) &&
           uint64_t{published.lines} * kLineBytes == size;
  }
  void mark_all() {
    if (published.lines) std::memset(published.marks, kLineWritten, published.lines);
  }
};
LineTracker main_lines{hash_line_marks, {}};
LineTracker pawn_lines{pawn_line_marks, {}};

// Calls clear(start, bytes) for every line of the table that owes `owed`, and takes that bit
// off its mark; once for the whole table when it is untracked.
template <class Clear>
void clear_owing_lines(const LineTracker& tracker, uint8_t* table, uint32_t size, uint8_t owed,
                       Clear clear) {
  if (!tracker.tracks(table, size)) {
    clear(table, size);
    return;
  }
  const uint32_t lines = size / kLineBytes;
  uint8_t* marks = tracker.published.marks;
  auto clear_line = [&](uint32_t i) {
    clear(table + size_t{i} * kLineBytes, kLineBytes);
    marks[i] = static_cast<uint8_t>(marks[i] & ~owed);
  };
  auto visit = [&](uint32_t i) {
    if (marks[i] & owed) clear_line(i);
  };
  // Sixty-four marks at a time, then sixteen: most lines owe nothing, and only the owing ones
  // are visited.
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(owed));
  auto load_at = [](const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // The marks of sixteen lines that owe nothing, and those that owe.
  auto clear_of = [&pattern](__m128i word) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(word, pattern), _mm_setzero_si128())));
  };
  auto owing_of = [&clear_of](__m128i word) { return ~clear_of(word) & 0xFFFFu; };
  // The marks walked by address: the lines' number is worked out only where some owe. They
  // start on 16 bytes (operator new's alignment), so that the test's loads are aligned ones,
  // which the ORs take from memory.
  static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
  auto load_aligned = [](const uint8_t* at) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  };
  uint8_t* m = marks;
  for (const uint8_t* const last = marks + (lines & ~63u); m != last; m += 64) {
    if (!owing_of(_mm_or_si128(_mm_or_si128(load_aligned(m), load_aligned(m + 16)),
                               _mm_or_si128(load_aligned(m + 32), load_aligned(m + 48)))))
      continue;
    // Loaded again: kept from the test, they would take registers and copies there.
    asm volatile("" ::: "memory");
    const __m128i a = load_at(m), b = load_at(m + 16), c = load_at(m + 32), d = load_at(m + 48);
    const auto i = static_cast<uint32_t>(m - marks);
    // The sixty-four lines that owe, by the marks as loaded (a line's clearing changes only its
    // own mark).
    const uint64_t owing = ~(uint64_t{clear_of(a)} | uint64_t{clear_of(b)} << 16 |
                             uint64_t{clear_of(c)} << 32 | uint64_t{clear_of(d)} << 48);
    if (owing == ~uint64_t{0}) {
      // Every line owes (a new table, or a whole clearing after a search that wrote it all):
      // the 4 KB at once.
      clear(table + size_t{i} * kLineBytes, 64 * kLineBytes);
      const __m128i keep = _mm_set1_epi8(static_cast<char>(~owed));
      auto* const row = reinterpret_cast<__m128i*>(m);
      _mm_storeu_si128(row, _mm_and_si128(a, keep));
      _mm_storeu_si128(row + 1, _mm_and_si128(b, keep));
      _mm_storeu_si128(row + 2, _mm_and_si128(c, keep));
      _mm_storeu_si128(row + 3, _mm_and_si128(d, keep));
      continue;
    }
    for (uint64_t rest = owing; rest; rest &= rest - 1)
      clear_line(i + static_cast<uint32_t>(std::countr_zero(rest)));
  }
  auto i = static_cast<uint32_t>(m - marks);
  for (; i + 16 <= lines; i += 16)
    for (unsigned owing = owing_of(load_at(marks + i)); owing; owing &= owing - 1)
      visit(i + static_cast<uint32_t>(std::countr_zero(owing)));
  for (; i < lines; ++i) visit(i);
}

// Zeroes whole lines by 16-byte stores in line (a memset call costs more for a line, and for a
// 4 KB block takes a string store); the rest of the bytes, if any, by memset.
constexpr auto zero_bytes = [](uint8_t* start, uint32_t bytes) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t k = 0;
  for (; k + 4 * kLineBytes <= bytes; k += 4 * kLineBytes) {  // a block: four lines a round
    auto* lines = reinterpret_cast<__m128i*>(start + k);
    for (int w = 0; w < 16; ++w) _mm_storeu_si128(lines + w, zero);
    asm("" : "+r"(k));
  }
  for (; k + kLineBytes <= bytes; k += kLineBytes) {
    auto* line = reinterpret_cast<__m128i*>(start + k);
    _mm_storeu_si128(line, zero);
    _mm_storeu_si128(line + 1, zero);
    _mm_storeu_si128(line + 2, zero);
    _mm_storeu_si128(line + 3, zero);
    asm("" : "+r"(k));  // kept a loop of stores, not made a memset call
  }
  if (k < bytes) std::memset(start + k, 0, bytes - k);
};

void clear_pawn_table() {
  if (pawn_hash_table.table)
    clear_owing_lines(pawn_lines, pawn_hash_table.table, pawn_hash_table.size, kLineWritten,
                      zero_bytes);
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
  // Every probe lands somewhere else in the table: large pages spare the address lookups.
  platform::advise_large_pages(reinterpret_cast<void*>(aligned), size);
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
  main_lines.untrack();
  pawn_lines.untrack();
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
    main_lines.track(hash_table.table, hash_table.size);
  }

  const uint32_t pawn_size =
      hash_table_size(pawn_hash_size_setting, automatic_hash_memory(), kPawnHashLimits);
  if (pawn_size) {
    const uint32_t pawn_got = allocate_with_halving(pawn_size, kPawnHashLimits.minimum, &table,
                                                    &pawn_block);
    if (pawn_got) {
      pawn_hash_table = {pawn_got, (pawn_got - 1) & ~0x1Fu, table};
      pawn_lines.track(pawn_hash_table.table, pawn_hash_table.size);
    }
  }
  clear_hash_tables();
}

void mark_hash_table_written() {
  main_lines.mark_all();
  pawn_lines.mark_all();
}

void clear_hash_tables() {
  if (hash_table.table)
    clear_owing_lines(main_lines, hash_table.table, hash_table.size, kLineWritten, zero_bytes);
  clear_pawn_table();
}

void start_search_tables(bool pondering) {
  if (hash_table.table) {
    auto invalidate = [pondering](uint8_t* start, uint32_t bytes) {
      auto* e = reinterpret_cast<HashEntry*>(start);
      for (uint32_t i = 0; i < bytes / sizeof(HashEntry); ++i) {
        if (pondering) {
          e[i].key_depth = 0;
          e[i].score = kHashScoreNone;
          e[i].best_move = 0;
          e[i].second_move = 0;
        } else {
          e[i].key_depth = e[i].key_high = 0;
        }
      }
    };
    clear_owing_lines(main_lines, hash_table.table, hash_table.size,
                      pondering ? kLinePonderOwed : kLineKeysOwed, invalidate);
  }
  clear_pawn_table();
}
