// The board screen of a position for chesstool: parses "FEN --view-mode M [--orientation O]
// [--plain] [--set FILE]", starts the platform and the graphics and shows the board.
#pragma once

#include "app/tool/tool.h"
#include "engine/move.h"
#include "platform/platform.h"

// 64 squares from a FEN's board field (a1 = 0); an error text, or "" on success.
std::string ParseFenBoard(const std::string& fen, PieceIndex squares[64]);

// 0 when the board is on the screen; else the exit code (the message is printed).
int ShowBoardScreenFromArgs(const tool::Args& args, const char* command, platform::Backend backend);
