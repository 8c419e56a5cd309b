/*
 * Defines the engine's style words in memory: all 72 weights start at the neutral 256, and the
 * switch words start at their defaults.
 */
#include "engine/style_words.h"

namespace {

StyleRecord neutral_style() {
  StyleRecord s;
  // Every weight must be filled here, because a local StyleRecord leaves its array uninitialised.
  s.weights.fill(kNeutralWeight);
  return s;
}

}  // namespace

StyleRecord style_weights = neutral_style();
uint32_t engine_switches[kSwitchWordCount] = {kDefaultEngineSwitches[0],
                                              kDefaultEngineSwitches[1],
                                              kDefaultEngineSwitches[2]};
