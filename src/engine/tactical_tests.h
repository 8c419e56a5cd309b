// The small tactical tests that the evaluation terms share, all on the attack words of the board
// cells and the evaluation's pin sets: whether a cell is safe for a piece of a given kind, which
// side controls a cell, whether a line is clear, which sliders stand behind each other, and
// whether a piece can capture back along the same line. Each test is written once for the side
// `C` (its pieces; the other colour is the enemy).
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"
#include "engine/ray_reach.h"
#include "engine/ray_tables.h"

// ---------------------------------------------------------------- pin sets
// The evaluation's four pin sets (BoardState::pin_sets, zeroed by rebuild_board_state): the
// pieces of a colour pinned against their king, and the enemy sliders that pin them; with them
// the partial pins of each colour.
inline PieceSet pinned_of(int colour) { return bs().pin_sets[2 * colour]; }
// The sliders of the colour's enemy that pin the colour's pieces (a set of the enemy's bits).
inline PieceSet pinners_against(int colour) { return bs().pin_sets[2 * colour + 1]; }
// The colour's pinned pieces whose pin is only partial: a rook or queen pinned on a rank or
// file, a bishop or queen pinned on a diagonal, which can still move (and capture) along the
// pin line. A subset of pinned_of; a pawn is never partial (its pushes attack nothing on the
// line).
inline PieceSet partially_pinned_of(int colour) { return bs().partial_pins[colour]; }
inline void set_pins(int colour, PieceSet pinned, PieceSet pinners, PieceSet partial) {
  bs().pin_sets[2 * colour] = pinned;
  bs().pin_sets[2 * colour + 1] = pinners;
  bs().partial_pins[colour] = partial;
}

// ---------------------------------------------------------------- safe squares
enum class SafeForm : uint8_t {
  PawnAttackersOnly,   // A without x-rays; cheaper kinds: pawns
  Pawn,                // pawns
  PawnPinCorrected,    // pawns; defenders less pin_exclusion
  Minor,               // knight or bishop: pawns, knights, bishops
  MinorPinCorrected,
  Rook,                // pawns, knights, bishops, rooks
  RookPinCorrected,
  MinorAttackersOnly,  // knight or bishop, A without x-rays
  Queen,               // every kind but the king
  QueenPinCorrected,
};
// The form of the safe-square test for a piece kind (kPawn..kQueen); the king uses the queen's.
inline SafeForm safe_form_for_kind(int kind) {
  switch (kind) {
    case kPawn: return SafeForm::Pawn;
    case kKnight:
    case kBishop: return SafeForm::Minor;
    case kRook: return SafeForm::Rook;
    default: return SafeForm::Queen;
  }
}

template <class C>
PieceSet pin_exclusion(uint16_t cell);

// What a form of the safe-square test reads, by form: whether the enemy's x-rays count as
// attackers, the enemy kinds cheaper than the piece beside the pawns (masks over the knights,
// bishops, rooks and sliders), and whether the defenders are pin-corrected.
struct SafeFormRow {
  PieceSet xrays, knights, bishops, rooks, sliders;
  bool pin_corrected;
};
inline constexpr SafeFormRow kSafeFormRows[10] = {
    {0x0000, 0, 0, 0, 0, false},                       // PawnAttackersOnly
    {0xFFFF, 0, 0, 0, 0, false},                       // Pawn
    {0xFFFF, 0, 0, 0, 0, true},                        // PawnPinCorrected
    {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, false},             // Minor
    {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, true},              // MinorPinCorrected
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, false},        // Rook
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, true},         // RookPinCorrected
    {0x0000, 0xFFFF, 0xFFFF, 0, 0, false},             // MinorAttackersOnly
    {0xFFFF, 0xFFFF, 0, 0, 0xFFFF, false},             // Queen
    {0xFFFF, 0xFFFF, 0, 0, 0xFFFF, true},              // QueenPinCorrected
};

// A cell no cheaper enemy piece attacks: safe when C's defenders, less `excluded`, outnumber
// the enemy's attackers and x-rays that are not pinned. The cell's words are read through the
// area's address, the cell a full-width offset.
template <class C>
inline bool defenders_outnumber(uint16_t x, PieceSet excluded) {
  const uint8_t* const words = board_base() + unsigned{x};
  const PieceSet defenders = static_cast<PieceSet>(
      (read_u16(words + attackers_word(C::us)) | read_u16(words + xray_word(C::us))) & ~excluded);
  const PieceSet enemies = static_cast<PieceSet>(
      (read_u16(words + attackers_word(C::them)) | read_u16(words + xray_word(C::them))) &
      ~pinned_of(C::them));
  return count_bits(defenders) > count_bits(enemies);
}
// The pin-corrected forms' count, apart: the other forms' count then calls nothing.
template <class C>
[[gnu::noinline]] bool pin_corrected_defenders_outnumber(uint16_t x, PieceSet mover) {
  return defenders_outnumber<C>(x, static_cast<PieceSet>(pin_exclusion<C>(x) | mover));
}

// The count of the safe-square test, for a cell that no cheaper enemy piece attacks: out of
// line.
template <class C>
[[gnu::noinline]] bool attacked_square_safe(uint16_t x, SafeForm form, PieceSet mover) {
  if (kSafeFormRows[static_cast<int>(form)].pin_corrected)
    return pin_corrected_defenders_outnumber<C>(x, mover);
  return defenders_outnumber<C>(x, static_cast<PieceSet>(pinned_of(C::us) | mover));
}

// The enemy's side of the safe-square test for one form: the x-rays that count, its unpinned
// pieces and its kinds cheaper than the piece.
struct SafeSquareEnemy {
  PieceSet xrays, unpinned, cheaper;
};
template <class C>
inline SafeSquareEnemy safe_square_enemy(SafeForm form) {
  constexpr int them = C::them;
  const SafeFormRow& row = kSafeFormRows[static_cast<int>(form)];
  return {row.xrays, static_cast<PieceSet>(~pinned_of(them)),
          static_cast<PieceSet>(pawns_of(them) | (knights_of(them) & row.knights) |
                                (bishops_of(them) & row.bishops) | (rooks_of(them) & row.rooks) |
                                (sliders_of(them) & row.sliders))};
}

// Is cell X safe for a piece of C of the form's kind? `mover` is left out of C's defenders (the
// piece that would move to X does not defend it there). A cell no enemy piece attacks, or one
// a cheaper enemy piece attacks, is answered in line. `enemy`: safe_square_enemy of the form,
// read once where many cells are tested.
template <class C>
inline bool safe_square(uint16_t x, SafeForm form, PieceSet mover, const SafeSquareEnemy& enemy) {
  const uint8_t* const words = board_base() + unsigned{x};
  const PieceSet a = static_cast<PieceSet>(
      (read_u16(words + attackers_word(C::them)) | (read_u16(words + xray_word(C::them)) & enemy.xrays)) &
      enemy.unpinned);
  if (a == 0) return true;
  if (a & enemy.cheaper) return false;
  return attacked_square_safe<C>(x, form, mover);
}
template <class C>
inline bool safe_square(uint16_t x, SafeForm form, PieceSet mover = 0) {
  return safe_square<C>(x, form, mover, safe_square_enemy<C>(form));
}

// Can C's slider (piece bit b) move to a cell it attacks on `lines` (the target's lines of its
// kind) from which it sees the target square `t` with nothing between, and that is safe for
// `form`? The slider's cover runs on through the enemy king, so both paths are tested against
// `occupancy`. Without `kPastKing` the caller knows the slider does not attack the enemy king:
// its cover then runs past no piece, and only the path on to the target is tested.
template <class C, bool kPastKing = true>
inline bool slider_comes_to_attack(int b, int t, uint64_t lines, uint64_t occupancy,
                                   SafeForm form) {
  int from = 0;
  if constexpr (kPastKing) from = static_cast<int>(square_of_cell(cell_of_piece(C::us, b)));
  for (uint64_t cells = slider_covers()[16 * C::us + b].direct & lines; cells; cells &= cells - 1) {
    const int square = __builtin_ctzll(cells);
    const uint16_t to = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(square)));
    if (holds_colour(to, C::us)) continue;
    uint64_t between = kBetweenMasks.mask[square][t];
    if constexpr (kPastKing) between |= kBetweenMasks.mask[from][square];
    if (between & occupancy) continue;
    if (safe_square<C>(to, form)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- lines
// The sliders of C standing one behind the other from `cell` along `step_bytes` (bishop-movers on
// diagonal steps, rook-movers otherwise), empty cells passed, up to the first other piece.
template <class C>
PieceSet xray_line_scan(uint16_t cell, int step_bytes);

// Every cell strictly between a and b (on one line) is empty or holds a piece whose bit (by
// piece number mod 16) is in `allowed`; an allowed set of 0xFFFF allows nothing. False when a
// and b are not on a line.
inline bool clear_line(uint16_t a, uint16_t b, PieceSet allowed) {
  if (a == b) return true;
  const int step = line_step_cells(a, b);
  if (step == 0) return false;
  // Nothing allowed and both on the board: the occupancy between them decides.
  if ((allowed == 0 || allowed == 0xFFFF) && !cell_off_board(a) && !cell_off_board(b))
    return (kBetweenMasks.mask[cell_to_square(a)][cell_to_square(b)] &
            board_state().occupancy) == 0;
  for (uint16_t t = cell_add(a, step * 16); t != b; t = cell_add(t, step * 16)) {
    const uint16_t code = cell_piece(t);
    if (code == 0) continue;
    if (allowed == 0xFFFF || !(allowed & set_bit_of_number(piece_number_of(code)))) return false;
  }
  return true;
}

// The enemy pieces of C (the other colour) that attack along a direction of the kind of
// `direction` (0-3 straight, 4-7 diagonal): queens, plus rooks or bishops, plus the enemy pawns
// when the cell is on C's first rank. Inline: the check threats ask it for every checking cell.
template <class C>
inline PieceSet line_attackers(uint16_t cell, int direction) {
  constexpr int them = C::them;
  PieceSet s = queens_of(them);
  s |= direction < 4 ? rooks_of(them) : bishops_of(them);
  if (rel_rank_of<C>(cell) == 0) s |= pawns_of(them);
  return s;
}

// A rook or queen of C that attacks `cell` along its file from behind the pawn standing on it
// (below a White pawn, above a Black pawn); its piece bit, 0 when none.
template <class C>
PieceSet heavy_piece_behind_pawn(uint16_t cell);

// C's pinned pieces that do not count as defenders of the cell: all of them, except when the
// cell holds one of the enemy sliders that pin C's pieces (then none); 0 for an empty cell.
template <class C>
PieceSet pin_exclusion(uint16_t cell);

// Can a piece of C from set S capture the enemy piece on T by the kind of move with which that
// piece attacks (from cell F)?
template <class C>
bool can_capture(uint16_t t, uint16_t f, PieceSet s);

// Does C control the cell? Pawn attackers (pinned ones left out) decide first; with equal pawn
// counts all attackers and x-rays count, C's with a heavy piece behind a pawn on the cell.
// `leave_out_enemy` leaves pieces out of the enemy's count, `add_own` adds pieces to C's.
template <class C>
bool controls_cell(uint16_t cell, PieceSet leave_out_enemy = 0, PieceSet add_own = 0);
