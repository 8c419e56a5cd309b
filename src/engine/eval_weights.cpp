#include "engine/eval_weights.h"

EvalWeights eval_weights;
