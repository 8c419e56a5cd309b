// chesstool render --game FILE.pgn [--ply N] [--graph K]: the main screen of a game at a ply,
// with a short fixed-depth search of that position filling the analysis panels.
#pragma once

#include <string>

#include "engine/move.h"

// Loads the game, goes to ply N (0 the start; -1 or past the end the last move of the main
// line) and fills the 64 squares; an error text, or "".
std::string LoadGameForRender(const std::string& path, int ply, PieceIndex squares[64]);
// After the graphics started: searches the position shown to a fixed depth and reports it to
// the panels as a game in progress would.
void ShowGameAnalysis(int depth);
