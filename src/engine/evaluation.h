// The evaluation driver. The search evaluates every position right after the move that led to
// it: evaluate_node runs the evaluation of the side that has just moved (one routine, written for
// a colour-traits type and instantiated for White and Black), turns it into an EvalScore for the
// side to move, derives the node score and the evaluation flags, and turns draws, mates and
// drawn material into their special scores.
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"
#include "engine/evaluation_state.h"
#include "engine/make_move.h"
#include "engine/move.h"
#include "engine/ply_record.h"
#include "engine/score.h"


// Evaluates the position on the board after `move` (made by the side whose piece stands on its
// to-cell; without a move, the side not to move) for the side to move. `node` is the record of
// the node in which the move was made (its bounds, static score, depth word; the records just
// before it must exist). Returns 0 when the move left the mover's king attacked (the move is then
// marked 0x8000). `made` is make_move's result: Draw gives the draw score.
uint16_t evaluate_node(PlyRecord* node, Move* move, bool* gives_check,
                       MakeResult made = MakeResult::Made);
// evaluate_node for the search's move step: `node` and `move` are given, and the move (made, or
// a null move from the king's cell) left the mover's piece on its to-cell. Whether the move gives
// check is left in eval_state.check_word (kFlagGivesCheck) for an unmarked move.
uint16_t evaluate_search_node(PlyRecord* node, Move* move, MakeResult made);

// The full evaluation after a move of C, from C's side (C better = positive).
template <class C>
int evaluate_side();
inline int evaluate_white() { return evaluate_side<WhiteSide>(); }
inline int evaluate_black() { return evaluate_side<BlackSide>(); }

// Parts of evaluate_side, for C the mover.
template <class C>
int positional_sum();
template <class C>
void find_pins();
// find_pins for a C whose king no enemy piece attacks (the caller has tested it).
template <class C>
void find_pins_king_safe();
template <class C>
int pin_penalty();
template <class C>
int tactical_aggregate();
template <class C>
int material_knowledge(int j);
// King activity in queenless endgames.
template <class C>
int king_activity();

// The positional sum and the two king dangers scaled by the king-danger weight, halved in the
// opening, half of each danger moved into the sum early in the line, shrunk into the band.
// `margin` is the king-safety margin word (scaled with them in the release configuration).
struct ScoreComponents {
  int positional;
  int king_danger_mover;
  int king_danger_other;
  int margin;
};
ScoreComponents scale_score_components(ScoreComponents c);

// The draw score of a ply: d - 153 at even plies, 153 - d at odd ones, bit 0 set.
uint16_t draw_score_for_ply(int ply);
// The special-result step of evaluate_node for the score e of the side to move.
uint16_t special_result_score(uint16_t e, bool line_draw, bool forced_draw);

// The score with its bit 0 cleared and clamped into the ordinary band, from a signed value
// relative to the level (positive = good for the side to move).
uint16_t ordinary_score(int relative);
