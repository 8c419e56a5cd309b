/*
 * Keeps the two routines the engine registers and calls each one at its start-up step. A step with
 * no routine registered does nothing.
 */
#include "system/engine_segment.h"

namespace {
EngineSegmentRoutine take_base_routine = nullptr;
EngineSegmentRoutine init_routine = nullptr;
}  // namespace

void set_engine_segment_routines(EngineSegmentRoutine take_base, EngineSegmentRoutine init) {
  take_base_routine = take_base;
  init_routine = init;
}

void engine_segment_base() {
  if (take_base_routine) take_base_routine();
}

void engine_segment_init() {
  if (init_routine) init_routine();
}
