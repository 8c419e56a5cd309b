/*
 * Holds benchmark_speed, zero until measure_speed stores its cycle count.
 */
#include "control/speed_benchmark.h"

uint32_t benchmark_speed = 0;
