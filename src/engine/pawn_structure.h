// The pawn term: the static pawn structure of both colours (isolated, doubled, weak, blocked and
// passed pawns, duos and chains), kept per pawn position and side in the pawn hash table, and
// the parts of the pawn contribution that depend on the pieces (king distance to the pawns in
// the endgame, passed pawns, the advance term, the pawn race), computed on every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_data.h"
#include "engine/evaluation_state.h"
#include "engine/hash_tables.h"

// The record of the pawn hash table: two per 64-byte slot, the first for the evaluation after a
// White move, the second (bit 5 of its offset set) after a Black move.
struct PawnHashEntry {
  uint32_t key_low;
  uint32_t key_high;
  int16_t static_score;  // from the mover's side, compressed, before phase and weight scaling
  // Per colour (White, Black): passed, passed by position, passed by a capture to the right,
  // passed by a capture to the left.
  PieceSet passed_sets[2][4];
  PieceSet advance_set[2];  // front pawns without a pawn defending them or beside them
  int8_t pawn_centre_file;
  uint8_t pawnless_files;
};
static_assert(sizeof(PawnHashEntry) == 32);
static_assert(offsetof(PawnHashEntry, static_score) == 8);
static_assert(offsetof(PawnHashEntry, passed_sets) == 10);
static_assert(offsetof(PawnHashEntry, advance_set) == 26);
static_assert(offsetof(PawnHashEntry, pawn_centre_file) == 30);

enum PassedSetIndex : int {
  kPassed = 0,
  kPassedByPosition = 1,
  kPassedCaptureRight = 2,
  kPassedCaptureLeft = 3,
};

// Points the pawn hash table's descriptor at a table of `size` bytes (a power of two, at least
// 64; nullptr or 0 for none), for tests and tools that bring their own memory.
void set_pawn_hash_storage(void* base, uint32_t size);

// The entry of the position on the board for the mover's colour, or nullptr without a table.
PawnHashEntry* pawn_hash_slot(int mover);
// A cache hint for both movers' slots of the pawn key on the board; reads and changes nothing.
// The two slots are the halves of one 64-byte line (the table is aligned to 64), the line of the
// key's offset. Without a table the mask is 0 or the table null: nothing to fetch.
inline void prefetch_pawn_hash_slots() {
  const PawnHashTable& t = pawn_hash_table;
  if (t.table) __builtin_prefetch(t.table + (board_state().pawn_key[0] & t.mask));
}

namespace pawn_entry_detail {
// The entry the current node uses (the table's or the local one).
extern const PawnHashEntry* current;
// The table's slot of the pawn key on the board for the mover's colour, nullptr without a table.
inline PawnHashEntry* slot(int mover) {
  const PawnHashTable& t = pawn_hash_table;
  if (t.mask == 0 || t.table == nullptr) return nullptr;
  uint32_t offset = board_state().pawn_key[0] & t.mask;
  offset = mover == kWhite ? (offset & ~0x20u) : (offset | 0x20u);
  return reinterpret_cast<PawnHashEntry*>(t.table + offset);
}
// The entry of the position on the board for the mover C computed into `slot` (the table's;
// nullptr for the local entry), which it returns. Out of line: the usual hit is probed in line.
template <class C>
[[gnu::noinline]] const PawnHashEntry* fill(PawnHashEntry* slot);
}  // namespace pawn_entry_detail

// Step one of the pawn term: the static entry of the node (probe, or computed on a miss and
// stored), and the outputs that do not depend on the pieces: pawnless_files and their count,
// pawn_centre_file. Runs before the positional sum, whose castling term reads the pawnless
// files. Inline: the evaluation calls it once per node.
template <class C>
inline void pawn_structure_prepare() {
  EvalState& E = eval_state;
  const BoardState& S = board_state();
  // A pawnless position has pawn key 0, which an empty slot of the table also holds: it is
  // computed (at no cost) rather than looked up.
  const bool pawnless = S.pawn_key[0] == 0 && S.pawn_key[1] == 0;
  PawnHashEntry* slot = pawnless ? nullptr : pawn_entry_detail::slot(C::us);
  const PawnHashEntry* entry;
  if (slot) {
    ++pawn_hash_counts.probes;
    if (slot->key_low == S.pawn_key[0] && slot->key_high == S.pawn_key[1]) {
      entry = slot;
    } else {
      ++pawn_hash_counts.misses;
      entry = pawn_entry_detail::fill<C>(slot);
    }
  } else {
    entry = pawn_entry_detail::fill<C>(nullptr);
  }
  pawn_entry_detail::current = entry;
  E.pawnless_files = entry->pawnless_files;
  E.pawnless_file_count = count_bits(entry->pawnless_files);
  E.pawn_centre_file = entry->pawn_centre_file;
}
// The pawn contribution of the node from the mover's side (the rest of the pawn term; after
// pawn_structure_prepare and the threat analysis).
template <class C>
int pawn_term();

// The static pawn score of C's pawns, filling C's five sets in the entry and the shared file
// counters. `to_move` is 1 when C is the side to move.
template <class C>
int pawn_structure(PawnHashEntry& entry, int to_move);
// The penalty of the rearmost pawn (cell x) of a file with several pawns of C.
template <class C>
int doubled_rear_pawn(uint16_t x);

// The entry the current node uses (the table's or the local one).
const PawnHashEntry& current_pawn_entry();

// The compression of the static score above the threshold.
int compress_pawn_score(int s);
