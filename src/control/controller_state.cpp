#include "control/controller_state.h"

std::atomic<uint8_t> game_state{kGamePlaying};
ControllerFlags controller_flags{};
uint8_t& rated_game = controller_flags.rated_game;
