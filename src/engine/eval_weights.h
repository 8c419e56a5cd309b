// The seven scales of the evaluation's main terms, 8.8 fixed point (256 = 1.0). Six come from
// the style's weights 42-47 times a strength factor (apply_style_scaling); the trapped-pieces
// weight stays 256.
#pragma once

#include <cstdint>

struct EvalWeights {
  int32_t king_danger = 256;
  int32_t development = 256;
  int32_t bishops = 256;
  int32_t trapped_pieces = 256;
  int32_t centre = 256;
  int32_t threats = 256;
  int32_t pawn_structure = 256;
};

// The weights the evaluation reads now.
extern EvalWeights eval_weights;
// Counts the style changes that set eval_weights from outside the search (a style chosen while
// the search runs must outlast the search's own restore of the weights).
extern uint32_t eval_weights_version;
