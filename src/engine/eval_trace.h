// The evaluation trace: the 13 terms of an evaluation as the panels and the traces show them.
#pragma once

#include <array>
#include <cstdint>

struct EvalTraceRecord {
  // 1 piece-square sum; 2 mobility part; 3 positional sum; 4 development; 5 bishops; 6 centre;
  // 7 control count; 8 pawn structure; 9 passed pawns; 10 tactics and material knowledge;
  // 11 pawn advance; 12 trapped pieces; 13 the score relative to the level.
  int16_t words[13];
};
static_assert(sizeof(EvalTraceRecord) == 26);

extern const std::array<const char*, 13> kEvalTraceNames;

// +1 when Black is to move at the root of the trace, else -1: the records show the terms from
// the side to move at the root.
extern int trace_sign;

// The sum of the piece-square entries of all pieces on the board (from Black's side).
int piece_square_sum();
// Words 1 and 2 of the position on the board; `root_bias` is the bias the search added to the
// running sum for the root move.
void trace_eval_base(EvalTraceRecord* record, uint16_t root_bias);
// Words 3 to 13 from the last evaluation and its score; `side_sign` is +1 or -1 by ply parity.
void trace_eval_terms(EvalTraceRecord* record, uint16_t score, int side_sign);
