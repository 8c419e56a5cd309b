// The common start of the controller tests: the headless platform, the engine tables linked to
// the game records and the notation, small hash tables (allocated once per process), the default
// playing style, and the control interface and controller flags reset. Each test then sets its
// own players, clock, hooks and game.
#pragma once

struct PlyRecord;

// A fatal test failure when the headless platform does not start (wrap in ASSERT_NO_FATAL_FAILURE).
void StartEngineForControlTests();

// Prepares the game root for the side to move as the turn does; prepare_root_search's result.
int PrepareGameRoot(PlyRecord** root);

// Commits a coordinate move ("e2e4") as the controller does: the side to move changes and, while
// the game goes on, the next root is prepared. A fatal test failure when the move is not legal.
void PlayGameMove(const char* text, PlyRecord** root);
