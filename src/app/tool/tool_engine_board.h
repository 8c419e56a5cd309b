// chesstool's stand-in for the engine board: a plain board of 64 piece words that takes the
// positions the game records put on the engine board. Commands that load games register it.
#pragma once

void use_tool_engine_board();
