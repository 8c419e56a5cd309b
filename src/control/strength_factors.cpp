/*
 * Holds the two strength factors, both starting at full strength.
 */
#include "control/strength_factors.h"

int32_t strength_factors[2] = {256, 256};
