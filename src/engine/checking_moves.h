// The checking-moves term. When the move just made gives check, the evaluation analyses the check
// at once: it counts the defender's evasions (king moves, captures of the checker,
// interpositions), recognises mate and a check that can be repeated for ever, writes the evasions
// as ordered candidates into the next ply's list, and values the check by what the checking piece
// threatens and how strongly the attackers bear on the king.
//
// Every routine is a template over the side `C` that has just moved and gives check; the other
// colour defends.
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"
#include "engine/make_move.h"
#include "engine/position_keys.h"

// The analysis of the last check (reset by each analysis).
struct CheckAnalysis {
  uint16_t checker = 0;  // the checking piece's cell with a single checker, 0 for a double check
  PieceSet checkers = 0;
  // The defending king's safe moves, in the order of the ring walk, and those among them to an
  // empty cell after which a position of the checking sequence comes back.
  int king_moves = 0;
  int repeating_king_moves = 0;
  uint16_t king_from = 0;
  uint16_t king_to[8] = {};
  bool king_move_repeats[8] = {};
  uint8_t escape_directions = 0;  // bit i: a king move in ring direction i
  int captures = 0;               // legal captures of the checker (en passant included)
  bool safe_capture = false;      // one of them does not lose the capturing piece
  int interpositions = 0;
  int losing_interpositions = 0;  // would lose the interposing piece
  int backed_interpositions = 0;  // by a piece that moves along the checker's line kind
  bool safe_flag = true;          // false when an evasion candidate failed its safety test
  PieceSet attack_zone = 0;       // the checking side's pieces counted by the attackers value
  int attackers_value = 0;
  // The parts of the value, kept for the tests and the traces.
  int fork_value = 0;
  int threat_value = 0;
  int escape_value = 0;
  int value = 0;
};
extern CheckAnalysis check_analysis;

// The threat word of the check: the low part gathers the fork value of the checker, the king's
// escape value and the no-defence mark; the high part the checker's own threats, in coarse units.
// The king line threats read it for their candidates' scores.
struct CheckThreatWord {
  int low = 0;
  int high = 0;
};
extern CheckThreatWord check_threat_word;

// The term: 0 when the move gives no check. Sets the check flag, the result code (mate,
// perpetual check), candidates, flags and the king danger of the side to move.
template <class C>
int eval_check();

// The parts of the term, run by eval_check after the evasions are counted.
template <class C>
void gen_check_evasions();
template <class C>
int checker_fork_value();
template <class C>
int checker_threat_value();
template <class C>
int check_escape_value();
template <class C>
int check_attackers_value();
template <class C>
int check_attack_bonus(int a);
template <class C>
int check_line_value(int a);

// The three cells whose pieces the defending king leaves behind when it escapes in ring direction
// `dir` (0-7): the ring cells around the opposite direction.
void escape_row(int dir, int rows[3]);

// Repetition test of the checking sequence: whether a position with C to move and the low key
// `key_low`, reached by the defender's next move, repeats one of the positions of the current
// line within the checks C has given move after move (plus one move pair). With `ahead` 0 the
// check is the move just made; with `ahead` 1 C is to move and the check is its next move (the
// line then runs one ply further than the board).
template <class C>
bool repeats_in_check_sequence(uint32_t key_low, int ahead = 0);
// The entries of the key history that test compares, from `top` down to `bottom` by twos (none
// when `top` < `bottom`): they depend on the line only, so a caller with many keys to test
// against one check takes them once.
struct CheckSequenceWindow {
  int top;
  int bottom;
};
template <class C>
CheckSequenceWindow check_sequence_window(int ahead);
inline bool repeats_in_window(CheckSequenceWindow w, uint32_t key_low) {
  for (int index = w.top; index >= w.bottom; index -= 2)
    if (key_history[index].key_low == key_low) return true;
  return false;
}
// The low position key `key_low` after a plain move (no capture, no promotion) of the piece that
// stands on `from` on the board to the empty cell `to`: the piece's terms of the two cells
// exchanged, the first-move term of a king that has not moved yet, and the side term. Moves in a
// row chain: the key after one is the `key_low` of the next.
inline uint32_t key_after_move(uint32_t key_low, uint16_t from, uint16_t to) {
  const uint16_t code = cell_piece(from);
  const auto kind = static_cast<PieceIndex>(board_state().piece_kind[piece_number_of(code)]);
  key_low ^= key_random_dword(piece_key_offset(kind, from));
  key_low ^= key_random_dword(piece_key_offset(kind, to));
  if ((code & kPcKing) && !(code & kPcMoved)) key_low ^= kKingMovedKey[colour_of(code)][0];
  return key_low ^ kBlackToMoveKey[0];
}
