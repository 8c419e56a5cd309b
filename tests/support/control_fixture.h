// The common start of the controller tests: the headless platform, the engine tables linked to
// the game records and the notation, small hash tables (allocated once per process), the default
// playing style, and the control interface and controller flags reset. Each test then sets its
// own players, clock, hooks and game.
#pragma once

#include <cstdint>
#include <string>

#include "control/player_kinds.h"

struct PlyRecord;

// A fatal test failure when the headless platform does not start (wrap in ASSERT_NO_FATAL_FAILURE).
void StartEngineForControlTests();

// The start of a scripted whole game through run_game_controller: the above, a quiet console, a
// fixed engine speed (10 nodes per virtual millisecond), the clock interrupt, one second a move,
// no beep and the controller hooks cleared. Each test then fills its hooks.
void StartControllerForGameTests();

// Undoes it: the clock unhooked, the platform shut down, hooks and flags cleared, and the players
// back to a human White against the computer.
void StopControllerForGameTests();

// A new game under game control on the started engine: start-up over, the game clock hooked
// and running, no controller hooks, and a human White against the computer (or `black`).
void StartNewControlGame(uint8_t black = kPlayerComputer);

// The board screen worked by game control's board input: the engine started, the built home's
// board screen, the mouse, a new game of a human White against the computer as
// StartNewControlGame starts it, and the engine board shown.
void StartBoardInputScreen();

// Prepares the game root for the side to move as the turn does; prepare_root_search's result.
int PrepareGameRoot(PlyRecord** root);

// Puts a FEN on the engine board and in the game as its start, the side to move's clock running,
// and prepares the game root. A fatal test failure when the FEN is refused.
void StartGameFrom(const std::string& fen, PlyRecord** root);

// Commits a coordinate move ("e2e4") as the controller does: the side to move changes and, while
// the game goes on, the next root is prepared. A fatal test failure when the move is not legal.
void PlayGameMove(const char* text, PlyRecord** root);
