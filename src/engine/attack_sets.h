// The attack sets: the undo log of the attack and x-ray words a move changes, and the walk of a
// piece's attacks that the full rebuild uses. make_move changes the words through ray_reach.h's
// sets and logs each change here first, so that unmake_move restores them by replay.
//
// The rules the words follow, for each piece on the board:
//  - a pawn, knight or king sets its bit in its colour's attackers word of each cell it attacks;
//  - a slider walks each direction: every cell gets its bit in the attackers word; an empty cell
//    or the enemy king adds the direction's mobility to running_sum and the walk goes on; any
//    other piece ends it, and when that piece moves along the same line kind the walk goes on as
//    an x-ray (the x-ray word of every following cell up to and including the next occupied
//    one); when it is the slider's own piece and no x-ray follows, the self-block value is added.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/engine_data.h"
#include "engine/engine_limits.h"
#include "engine/ray_tables.h"

// ---------------------------------------------------------------- the undo log
// One entry per bit flip a move makes in an attackers or x-ray word: the word's offset from the
// board base and the piece's bit. A flip undoes itself, so unmake_move flips the same bits
// again; the order of the entries does not matter.
struct UndoLogEntry {
  uint16_t offset;
  uint16_t bit;
};

// The flips one move can make. The at most three pieces a move moves, captures or promotes are
// worked out whole: a queen's attackers words change on at most 27 + 27 squares and its x-ray
// words on as many. Every other slider that reaches a changed cell (at most two per direction,
// the direct one and the x-ray one, so 16 per cell, and at most four cells change) has one
// direction worked out again: at most 7 squares of each word kind. One more entry, with no bit,
// makes the count even.
constexpr int kUndoLogEntriesPerMove = 3 * 4 * 27 + 64 * 2 * 7 + 1;
static_assert(kUndoLogSize == kUndoFrameCount * kUndoLogEntriesPerMove);

extern UndoLogEntry undo_log[kUndoLogSize];
extern UndoLogEntry* undo_log_ptr;  // the next free entry

constexpr bool is_slider_kind(int kind_mod6) {
  return kind_mod6 == kBishop || kind_mod6 == kRook || kind_mod6 == kQueen;
}

// ---------------------------------------------------------------- the rebuild's walk
namespace attack_walk_detail {
inline void add_bit(uint8_t* B, unsigned offset, uint16_t bit) {
  write_u16(B + offset, static_cast<uint16_t>(read_u16(B + offset) | bit));
}

// One direction of a slider's walk from the cell after its own; returns its running-sum terms.
inline int add_slider_ray(uint8_t* B, uint16_t bit, int colour, unsigned t, int step_bytes,
                          int mobility, uint16_t xray_mask) {
  const uint16_t enemy_king = colour == kWhite ? (kPcKing | kPcBlack) : kPcKing;
  const uint16_t own_colour = colour == kWhite ? 0 : kPcBlack;
  int terms = 0;
  for (;; t += step_bytes) {
    const uint16_t code = read_u16(B + t);
    if (code & kBorderCode) return terms;
    add_bit(B, t + attackers_word(colour), bit);
    if (code == 0 || (code & (kPcKing | kPcBlack)) == enemy_king) {
      terms += mobility;
      continue;
    }
    if (code & xray_mask) break;
    if ((code & kPcBlack) == own_colour) terms += self_block_value(colour);
    return terms;
  }
  for (t += step_bytes;; t += step_bytes) {
    const uint16_t code = read_u16(B + t);
    if (code & kBorderCode) return terms;
    add_bit(B, t + xray_word(colour), bit);
    if (code != 0) return terms;
  }
}
}  // namespace attack_walk_detail

// Adds the attacks and x-rays of a piece of PieceIndex `kind` standing on cell s to the words of
// the cells it reaches, walking them cell by cell, and its terms to the running sum (nothing is
// logged: the full rebuild).
inline void add_piece_attacks(uint8_t* B, BoardState& S, PieceIndex kind, uint16_t bit,
                              unsigned s) {
  const RayDescriptor& d = kRayDescriptors[kind];
  const int colour = kind >= 6 ? kBlack : kWhite;
  int terms = 0;
  for (uint32_t i = 0; i < d.count; ++i) {
    const int step = cell_step_bytes(d.steps[i]);
    if (is_slider_kind(kind % 6)) {
      terms += attack_walk_detail::add_slider_ray(B, bit, colour, s + step, step, d.mobility[i],
                                                  d.xray_masks[i]);
    } else if (!(read_u16(B + s + step) & kBorderCode)) {
      attack_walk_detail::add_bit(B, s + step + attackers_word(colour), bit);
    }
  }
  S.running_sum = static_cast<uint16_t>(S.running_sum + terms);
}
