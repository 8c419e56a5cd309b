// The board screen of a position for chesstool: takes "FEN --view-mode M [--orientation O]
// [--plain] [--set FILE]", or for a game "--game FILE.pgn [--ply N] [--graph K]" in place of the
// FEN (the main screen with its panels), starts the platform and the graphics and shows it.
#pragma once

#include <vector>

#include "app/tool/tool.h"
#include "engine/move.h"
#include "platform/platform.h"

// The options of render and view (render adds --out).
inline const std::vector<tool::OptionSpec> kBoardScreenOptions = {
    {"--view-mode", "M"}, {"--orientation", "O"}, {"--plain"}, {"--set", "FILE"},
    {"--out", "FILE.png"}};

// 64 squares from a FEN's board field (a1 = 0); an error text, or "" on success.
std::string ParseFenBoard(const std::string& fen, PieceIndex squares[64]);

// 0 when the board is on the screen; else the exit code (the message is printed).
int ShowBoardScreenFromArgs(const tool::ParsedArgs& args, platform::Backend backend);
