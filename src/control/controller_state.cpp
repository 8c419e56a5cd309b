#include "control/controller_state.h"

std::atomic<uint8_t> game_state{kGamePlaying};
uint8_t rated_game = 0;
