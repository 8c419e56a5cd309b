/*
 * Builds evaluation trace records: words 1 and 2 split the running sum into its piece-square part
 * and the remainder, and words 3 to 13 copy the last evaluation's terms and score, all multiplied
 * by trace_sign.
 */
#include "engine/eval_trace.h"

#include "engine/engine_data.h"
#include "engine/evaluation_state.h"

const std::array<const char*, 13> kEvalTraceNames = {
    "psq",    "mobility", "positional",     "development",  "bishops",
    "centre", "control",  "pawn_structure", "passed_pawns", "tactics",
    "pawn_advance", "trapped_pieces", "score"};

int trace_sign = -1;

int piece_square_sum() {
  const BoardState& S = board_state();
  int sum = 0;
  for (int n = 0; n < 32; ++n) {
    // Skips pieces that are off the board or have no kind.
    if (S.piece_squares[n] < 0 || S.piece_kind[n] < 0) continue;
    sum += pst_entry(static_cast<uint16_t>(S.piece_squares[n]), static_cast<PieceIndex>(S.piece_kind[n]));
  }
  // Wrapped to 16 bits like the running sum, so a sum of 40000 yields -25536.
  return static_cast<int16_t>(sum);
}

void trace_eval_base(EvalTraceRecord* record, uint16_t root_bias) {
  const int pss = piece_square_sum();
  const int mobility = static_cast<int16_t>(board_state().running_sum - root_bias - pss);
  record->words[0] = static_cast<int16_t>(pss * trace_sign);
  record->words[1] = static_cast<int16_t>(mobility * trace_sign);
}

void trace_eval_terms(EvalTraceRecord* record, uint16_t score, int side_sign) {
  const EvalState& E = eval_state;
  // The terms are kept from the mover's side; from Black's side they are negated after a White
  // move.
  const int black_side = E.mover == kWhite ? -1 : 1;
  for (int i = 0; i < kTraceTermCount; ++i)
    record->words[2 + i] = static_cast<int16_t>(E.trace[i] * black_side * trace_sign);
  // Removes the 0x8000 offset, so 0x8064 gives 100, then applies the ply-parity sign.
  record->words[12] = static_cast<int16_t>((static_cast<int>(score) - 0x8000) * side_sign);
}
