// Fills the game records' engine board link (engine_board_link.h) with the engine's board
// routines, so that a loaded or replayed game puts its position on the engine board.
#pragma once

void link_engine_board_to_game_records();
