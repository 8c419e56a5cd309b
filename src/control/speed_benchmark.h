// The engine speed measured when start-up completes: make-evaluate-unmake cycles in one
// second; 0 until measured. The strength settings measure and read it; the piece slide paces
// itself by it.
#pragma once

#include <cstdint>

extern uint32_t benchmark_speed;
