// The attack-set primitives: adding and removing a piece's attacks and x-rays, and the ray
// updates when a cell changes its occupant. Every attack or x-ray word they change during a move
// is logged in the undo log first, so that unmake_move restores them by replay. The Log = false forms serve the
// full rebuild, which logs nothing.
//
// The rules every update preserves, for each piece on the board:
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
// One entry per change of an attack or x-ray word: the word's offset in the area (low half) and
// its value before the change (high half). A word changed twice in one move is logged twice;
// unmake_move replays the log backwards, so the oldest value is the one that stays.
using UndoLogEntry = uint32_t;
constexpr UndoLogEntry undo_log_entry(unsigned offset, uint16_t old_value) {
  return static_cast<UndoLogEntry>(offset) | (static_cast<UndoLogEntry>(old_value) << 16);
}
constexpr unsigned undo_log_offset(UndoLogEntry e) { return e & 0xFFFF; }
constexpr uint16_t undo_log_value(UndoLogEntry e) { return static_cast<uint16_t>(e >> 16); }

// The changes one move can make. A walk of one piece's attacks passes each cell of its lines
// once (at most 27 for a queen); a changed occupant cell redoes, for the at most two sliders per
// direction that reach it (the direct one and the x-ray one), the at most 7 cells beyond it,
// once taken off and once put back (16 x 14 = 224). The largest move, castling, changes four
// occupants and moves two pieces (each at most 27 + 27 changes plus 16 at the ends of its line):
// 4 x 224 + 2 x 70 = 1036, and a capture or en passant stays below that.
constexpr int kUndoLogEntriesPerMove = 1152;
static_assert(kUndoLogSize == kUndoFrameCount * kUndoLogEntriesPerMove);

extern UndoLogEntry undo_log[kUndoLogSize];
extern UndoLogEntry* undo_log_ptr;  // the next free entry

// Sets (Add) or clears one bit of a word of the first 8 KB, logging the word first.
template <bool Add, bool Log>
inline void change_word_bit(uint8_t* B, unsigned offset, uint16_t bit) {
  const uint16_t w = read_u16(B + offset);
  if constexpr (Log) *undo_log_ptr++ = undo_log_entry(offset, w);
  write_u16(B + offset, static_cast<uint16_t>(Add ? (w | bit) : (w & ~bit)));
}

// Flips one bit of a word of the first 8 KB, logging the word first.
inline void toggle_word_bit(uint8_t* B, unsigned offset, uint16_t bit) {
  const uint16_t w = read_u16(B + offset);
  *undo_log_ptr++ = undo_log_entry(offset, w);
  write_u16(B + offset, static_cast<uint16_t>(w ^ bit));
}

// Sets (Add) or clears one piece bit in a colour's attackers or x-ray word of a cell.
template <bool Add, bool Log>
inline void change_attack_bit(uint8_t* B, unsigned cell, int colour, uint16_t bit) {
  change_word_bit<Add, Log>(B, cell + attackers_word(colour), bit);
}
template <bool Add, bool Log>
inline void change_xray_bit(uint8_t* B, unsigned cell, int colour, uint16_t bit) {
  change_word_bit<Add, Log>(B, cell + xray_word(colour), bit);
}

// The part of a slider's ray from cell t onwards (t included), walked as a direct ray or, when
// `xray`, as the x-ray beyond the first blocker. Add sets the bits, !Add clears exactly what the
// same walk set on the same board. Returns the running-sum terms of the part (mobility and
// self-block), which the caller adds or takes away.
template <bool Add, bool Log>
inline int slider_ray_from(uint8_t* B, uint16_t bit, int colour, unsigned t, int step_bytes,
                           int mobility, uint16_t xray_mask, bool xray) {
  const uint16_t enemy_king = colour == kWhite ? (kPcKing | kPcBlack) : kPcKing;
  const uint16_t own_colour = colour == kWhite ? 0 : kPcBlack;
  int terms = 0;
  if (!xray) {
    for (;;) {
      const uint16_t code = read_u16(B + t);
      if (code & kBorderCode) return terms;
      change_attack_bit<Add, Log>(B, t, colour, bit);
      if (code == 0 || (code & (kPcKing | kPcBlack)) == enemy_king) {
        terms += mobility;
        t += step_bytes;
        continue;
      }
      if (code & xray_mask) {
        t += step_bytes;
        break;
      }
      if ((code & kPcBlack) == own_colour) terms += self_block_value(colour);
      return terms;
    }
  }
  for (;;) {
    const uint16_t code = read_u16(B + t);
    if (code & kBorderCode) return terms;
    change_xray_bit<Add, Log>(B, t, colour, bit);
    if (code != 0) return terms;
    t += step_bytes;
  }
}

// All attacks of a piece of PieceIndex `kind` standing on cell s; returns the running-sum terms
// of a slider's rays.
template <bool Add, bool Log>
inline int piece_attacks(uint8_t* B, PieceIndex kind, uint16_t bit, unsigned s) {
  const RayDescriptor& d = kRayDescriptors[kind];
  const int colour = kind >= 6 ? kBlack : kWhite;
  const int base_kind = kind % 6;
  if (base_kind == kBishop || base_kind == kRook || base_kind == kQueen) {
    int terms = 0;
    for (uint32_t i = 0; i < d.count; ++i) {
      const int step = cell_step_bytes(d.steps[i]);
      terms += slider_ray_from<Add, Log>(B, bit, colour, s + step, step, d.mobility[i],
                                         d.xray_masks[i], false);
    }
    return terms;
  }
  for (uint32_t i = 0; i < d.count; ++i) {
    const unsigned t = s + cell_step_bytes(d.steps[i]);
    if (read_u16(B + t) & kBorderCode) continue;
    change_attack_bit<Add, Log>(B, t, colour, bit);
  }
  return 0;
}

// A slider's rays in every direction but the two of one line (steps +line and -line, in cells);
// returns their running-sum terms.
template <bool Add, bool Log>
inline int slider_rays_off_line(uint8_t* B, PieceIndex kind, uint16_t bit, unsigned s, int line) {
  const RayDescriptor& d = kRayDescriptors[kind];
  const int colour = kind >= 6 ? kBlack : kWhite;
  int terms = 0;
  for (uint32_t i = 0; i < d.count; ++i) {
    if (d.steps[i] == line || d.steps[i] == -line) continue;
    const int step = cell_step_bytes(d.steps[i]);
    terms += slider_ray_from<Add, Log>(B, bit, colour, s + step, step, d.mobility[i],
                                       d.xray_masks[i], false);
  }
  return terms;
}

// Adds piece_attacks' terms to (Add) or takes them from the running sum.
template <bool Add, bool Log>
inline void update_piece_attacks(uint8_t* B, BoardState& S, PieceIndex kind, uint16_t bit,
                                 unsigned s) {
  const int terms = piece_attacks<Add, Log>(B, kind, bit, s);
  S.running_sum = static_cast<uint16_t>(Add ? S.running_sum + terms : S.running_sum - terms);
}

constexpr bool is_slider_kind(int kind_mod6) {
  return kind_mod6 == kBishop || kind_mod6 == kRook || kind_mod6 == kQueen;
}

// What a slider's ray does beyond a cell t it reaches directly, by the cell's occupant: an
// empty cell or the enemy king lets it pass (mobility, walk on), a piece of the same line kind
// starts an x-ray, another own piece adds the self-block value, another enemy piece ends it.
enum class RayEffect : uint8_t { Pass, Xray, SelfBlock, Stop };
inline RayEffect ray_effect(uint16_t code, int colour, uint16_t xray_mask) {
  const uint16_t enemy_king = colour == kWhite ? (kPcKing | kPcBlack) : kPcKing;
  if (code == 0 || (code & (kPcKing | kPcBlack)) == enemy_king) return RayEffect::Pass;
  if (code & xray_mask) return RayEffect::Xray;
  if ((code & kPcBlack) == (colour == kWhite ? 0 : kPcBlack)) return RayEffect::SelfBlock;
  return RayEffect::Stop;
}

// Sets or clears the part of a direct ray that the occupant of t decides (t's own attack bit is
// not part of it); returns its running-sum terms.
template <bool Add, bool Log>
inline int apply_ray_effect(uint8_t* B, RayEffect effect, uint16_t bit, int colour, unsigned t,
                            int step_bytes, int mobility, uint16_t xray_mask) {
  switch (effect) {
    case RayEffect::Pass:
      return mobility + slider_ray_from<Add, Log>(B, bit, colour, t + step_bytes, step_bytes,
                                                  mobility, xray_mask, false);
    case RayEffect::Xray:
      return slider_ray_from<Add, Log>(B, bit, colour, t + step_bytes, step_bytes, mobility,
                                       xray_mask, true);
    case RayEffect::SelfBlock:
      return self_block_value(colour);
    case RayEffect::Stop:
      break;
  }
  return 0;
}

// Changes the occupant words of cell t and brings every slider ray that reaches t (directly or
// as an x-ray, of either colour) in line with the new occupant. Only what lies beyond t can
// change: for a direct ray, the effect of the occupant (above); for an x-ray, whether it goes on
// past t (t empty) or ends there. The pieces whose own attacks are being moved must have been
// taken out of the attack words (and, when leaving the board, out of the sliders sets) before,
// or be left out with `skip_number` (a slider whose rays along its line are kept).
template <bool Log>
inline void change_cell_occupant(uint8_t* B, BoardState& S, unsigned t, uint16_t code,
                                 uint16_t bit, uint16_t coarse, int skip_number = -1) {
  const uint16_t old_code = read_u16(B + t);
  int terms = 0;
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const uint16_t att = read_u16(B + t + attackers_word(colour));
    const uint16_t xr = read_u16(B + t + xray_word(colour));
    uint16_t sliders = static_cast<uint16_t>((att | xr) & S.kind_sets[kSetSliders + colour]);
    if ((skip_number >> 4) == colour) sliders &= static_cast<uint16_t>(~(1u << (skip_number & 15)));
    while (sliders) {
      const int b = std::countr_zero(sliders);
      sliders &= static_cast<uint16_t>(sliders - 1);
      const uint16_t sbit = static_cast<uint16_t>(1u << b);
      const int number = b + 16 * colour;
      const unsigned s = static_cast<uint16_t>(S.piece_squares[number]);
      const int step = line_step_cells(s, t);
      const int step_bytes = cell_step_bytes(step);
      const uint16_t mask = kLineMaskByStep[step + 17];
      const int mobility =
          kDirectionMobility[static_cast<uint8_t>(S.piece_kind[number])][step + 17];
      if (att & sbit) {
        const RayEffect before = ray_effect(old_code, colour, mask);
        const RayEffect after = ray_effect(code, colour, mask);
        if (before == after) continue;
        terms -= apply_ray_effect<false, Log>(B, before, sbit, colour, t, step_bytes, mobility, mask);
        terms += apply_ray_effect<true, Log>(B, after, sbit, colour, t, step_bytes, mobility, mask);
      } else if ((old_code == 0) != (code == 0)) {
        if (old_code == 0)
          terms -= slider_ray_from<false, Log>(B, sbit, colour, t + step_bytes, step_bytes,
                                               mobility, mask, true);
        else
          terms += slider_ray_from<true, Log>(B, sbit, colour, t + step_bytes, step_bytes,
                                              mobility, mask, true);
      }
    }
  }
  S.running_sum = static_cast<uint16_t>(S.running_sum + terms);
  write_u16(B + t + kCellPiece, code);
  set_cell_occupancy(static_cast<uint16_t>(t), code);
  write_u16(B + t + kCellPieceCopy, code);
  write_u16(B + t + kCellPieceBit, bit);
  write_u16(B + t + kCellCoarse, coarse);
}
