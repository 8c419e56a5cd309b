// The two strength factors (8.8 fixed point, 256 = full strength) that apply_style_scaling
// multiplies into the EvalWeights: factor 1 scales development, bishops, centre, threats and
// pawn structure, factor 2 the king danger. The strength setting of the profiles sets them.
#pragma once

#include <cstdint>

extern int32_t strength_factors[2];
