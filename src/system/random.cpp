/*
 * A function-local static, made on first use with seed 1 until program_srand reseeds it.
 */
#include "system/random.h"

RandomGenerator& program_random() {
  static RandomGenerator generator;
  return generator;
}
