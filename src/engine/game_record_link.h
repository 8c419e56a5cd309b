// Connects the engine board to the game records (games/engine_board_link.h), so that a loaded
// or replayed game puts its position on the engine board.
#pragma once

void link_engine_board_to_game_records();
