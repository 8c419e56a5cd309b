// Registers the readers of .GAM files and of the Chessmaster 4000 program's saved games with
// the game-file command (called once at start-up).
#pragma once

void register_game_file_readers();
