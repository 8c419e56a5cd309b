// The controller's side of the current game's replay (game_goto_current) and the player
// names of a fresh game: registered in the game links at controller start-up.
#pragma once

#include <cstdint>

// Both names from who plays each side: the computer's name (message 20), a human's profile
// name, or for the linked program the computer's name (the link gives no name).
void current_player_names(char white[128], char black[128]);

// Sets replay_begin, commit_move, set_clock, replay_end and player_names in the game links.
void install_replay_links();
