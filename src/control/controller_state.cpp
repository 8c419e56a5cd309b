/*
 * Holds the controller's shared state; rated_game names the field inside controller_flags, not a
 * copy.
 */
#include "control/controller_state.h"

GameStateValue game_state{kGamePlaying};
ControllerFlags controller_flags{};
RatedGameFlag& rated_game = controller_flags.rated_game;
