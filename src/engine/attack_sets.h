// The attack-set primitives: adding and removing a piece's attacks and x-rays, and the ray
// updates when a cell changes its occupant. Every attack or x-ray word they change during a move
// is logged in the UndoLog first (a cell's attackers and x-ray words of one colour form the
// logged pair), so that unmake_move restores them by replay. The Log = false forms serve the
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
struct UndoLogEntry {
  uint32_t address;    // offset of the logged word pair in the area
  uint32_t old_value;  // the pair before the move
};

// One move changes at most the two pairs of each of the 64 squares, and each pair is logged
// once per move, so a move never needs more entries than this.
constexpr int kUndoLogEntriesPerMove = 128;

extern UndoLogEntry undo_log[kUndoLogSize];
extern uint32_t undo_log_ptr;  // index of the next free entry

namespace attack_detail {
// Each pair is logged once per move: the stamp of a pair is the serial of the move that last
// logged it.
extern uint32_t g_log_serial;
extern uint32_t g_log_stamp[kCellCount * 2];
}  // namespace attack_detail

// Starts a new logging serial (one per made move).
void begin_logged_change();

template <bool Log>
inline void log_pair(uint8_t* B, unsigned pair_offset) {
  if constexpr (Log) {
    using namespace attack_detail;
    unsigned idx = ((pair_offset >> 4) << 1) | ((pair_offset >> 3) & 1);
    if (g_log_stamp[idx] != g_log_serial) {
      g_log_stamp[idx] = g_log_serial;
      undo_log[undo_log_ptr++] = UndoLogEntry{pair_offset, read_u32(B + pair_offset)};
    }
  }
}

// Sets (Add) or clears one piece bit in a colour's attackers or x-ray word of a cell.
template <bool Add, bool Log>
inline void change_attack_bit(uint8_t* B, unsigned cell, int colour, uint16_t bit) {
  unsigned pair = cell + attackers_word(colour);
  log_pair<Log>(B, pair);
  uint16_t w = read_u16(B + pair);
  write_u16(B + pair, static_cast<uint16_t>(Add ? (w | bit) : (w & ~bit)));
}
template <bool Add, bool Log>
inline void change_xray_bit(uint8_t* B, unsigned cell, int colour, uint16_t bit) {
  unsigned pair = cell + attackers_word(colour);
  log_pair<Log>(B, pair);
  uint16_t w = read_u16(B + pair + 2);
  write_u16(B + pair + 2, static_cast<uint16_t>(Add ? (w | bit) : (w & ~bit)));
}

// The part of a slider's ray from cell t onwards (t included), walked as a direct ray or, when
// `xray`, as the x-ray beyond the first blocker. Add sets the bits and adds the running-sum
// terms; !Add takes away exactly what the same walk added on the same board.
template <bool Add, bool Log>
inline void slider_ray_from(uint8_t* B, uint16_t& sum, uint16_t bit, int colour, unsigned t,
                            int step_bytes, int16_t mobility, uint16_t xray_mask,
                            bool xray) {
  const uint16_t enemy_king = colour == kWhite ? (kPcKing | kPcBlack) : kPcKing;
  const uint16_t own_colour = colour == kWhite ? 0 : kPcBlack;
  if (!xray) {
    for (;;) {
      uint16_t code = read_u16(B + t);
      if (code & kBorderCode) return;
      change_attack_bit<Add, Log>(B, t, colour, bit);
      if (code == 0 || (code & (kPcKing | kPcBlack)) == enemy_king) {
        sum = static_cast<uint16_t>(Add ? sum + mobility : sum - mobility);
        t += step_bytes;
        continue;
      }
      if (code & xray_mask) {
        t += step_bytes;
        break;
      }
      if ((code & kPcBlack) == own_colour) {
        int16_t sb = self_block_value(colour);
        sum = static_cast<uint16_t>(Add ? sum + sb : sum - sb);
      }
      return;
    }
  }
  for (;;) {
    uint16_t code = read_u16(B + t);
    if (code & kBorderCode) return;
    change_xray_bit<Add, Log>(B, t, colour, bit);
    if (code != 0) return;
    t += step_bytes;
  }
}

// All attacks of a piece of PieceIndex `kind` standing on cell s.
template <bool Add, bool Log>
inline void piece_attacks(uint8_t* B, uint16_t& sum, PieceIndex kind, uint16_t bit, unsigned s) {
  const RayDescriptor& d = kRayDescriptors[kind];
  const int colour = kind >= 6 ? kBlack : kWhite;
  const int base_kind = kind % 6;
  if (base_kind == kBishop || base_kind == kRook || base_kind == kQueen) {
    for (uint32_t i = 0; i < d.count; ++i) {
      int step = cell_step_bytes(d.steps[i]);
      slider_ray_from<Add, Log>(B, sum, bit, colour, s + step, step, d.mobility[i],
                                d.xray_masks[i], false);
    }
    return;
  }
  for (uint32_t i = 0; i < d.count; ++i) {
    unsigned t = s + cell_step_bytes(d.steps[i]);
    if (read_u16(B + t) & kBorderCode) continue;
    change_attack_bit<Add, Log>(B, t, colour, bit);
  }
}

constexpr bool is_slider_kind(int kind_mod6) {
  return kind_mod6 == kBishop || kind_mod6 == kRook || kind_mod6 == kQueen;
}

// Changes the occupant words of cell t and brings every slider ray that reaches t (directly or
// as an x-ray, of either colour) in line with the new occupant: the part of each such ray from
// t onwards is taken away on the old board and walked again on the new one. The pieces whose
// own attacks are being moved must have been taken out of the attack words (and, when leaving
// the board, out of the sliders sets) before.
template <bool Log>
inline void change_cell_occupant(uint8_t* B, BoardState& S, unsigned t, uint16_t code,
                                 uint16_t bit, uint16_t coarse) {
  struct Reach {
    uint16_t bit;
    int8_t colour;
    bool xray;
    int step_bytes;
    int16_t mobility;
    uint16_t mask;
  };
  Reach reach[32];
  int n = 0;
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    uint16_t att = read_u16(B + t + attackers_word(colour));
    uint16_t xr = read_u16(B + t + xray_word(colour));
    uint16_t sliders = static_cast<uint16_t>((att | xr) & S.kind_sets[kSetSliders + colour]);
    while (sliders) {
      uint16_t b = static_cast<uint16_t>(sliders & (0u - sliders));
      sliders ^= b;
      int number = std::countr_zero(b) + 16 * colour;
      unsigned s = static_cast<uint16_t>(S.piece_squares[number]);
      int step = line_step_cells(s, t);
      Reach& r = reach[n++];
      r.bit = b;
      r.colour = static_cast<int8_t>(colour);
      r.xray = (att & b) == 0;
      r.step_bytes = cell_step_bytes(step);
      r.mobility = kDirectionMobility[static_cast<uint8_t>(S.piece_kind[number])][step + 17];
      r.mask = kLineMaskByStep[step + 17];
      slider_ray_from<false, Log>(B, S.running_sum, b, colour, t, r.step_bytes, r.mobility,
                                  r.mask, r.xray);
    }
  }
  write_u16(B + t + kCellPiece, code);
  write_u16(B + t + kCellPieceCopy, code);
  write_u16(B + t + kCellPieceBit, bit);
  write_u16(B + t + kCellCoarse, coarse);
  for (int i = 0; i < n; ++i) {
    const Reach& r = reach[i];
    slider_ray_from<true, Log>(B, S.running_sum, r.bit, r.colour, t, r.step_bytes, r.mobility,
                               r.mask, r.xray);
  }
}
