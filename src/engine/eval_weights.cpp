/*
 * Defines the evaluation's current weights, all starting at 256, and the style-change counter at
 * 0.
 */
#include "engine/eval_weights.h"

EvalWeights eval_weights;
uint32_t eval_weights_version = 0;
