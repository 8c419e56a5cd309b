// The main controller: the action verbs, the controller's flags and the loop that performs one
// verb after the other until the user quits.
#pragma once

#include <cstdint>

#include "control/controller_state.h"
#include "control/player_kinds.h"
#include "engine/move.h"
#include "engine/search.h"       // score_history, predicted_reply
#include "system/game_clock.h"   // game_clock_side: the side whose clock runs

// ActionVerb: 1-55, 0 none.
using ActionVerb = uint16_t;
enum : ActionVerb {
  kVerbNone = 0,
  kVerbCommitMove = 1,
  kVerbNewGame = 2,
  kVerbAfterMove = 3,
  kVerbNextTurn = 4,
  kVerbQuit = 5,
  kVerbRedraw = 6,
  kVerbStepBack = 9,
  kVerbStepForward = 10,
  kVerbAutoReplay = 11,
  kVerbToStart = 12,
  kVerbLoadGame = 13,
  kVerbRatingTest = 14,
  kVerbTestSuite = 15,
  kVerbSuiteResults = 16,
  kVerbInterrupt = 21,
  kVerbSkipPosition = 22,
  kVerbEditClocks = 23,
  kVerbSetupMode = 24,
  kVerbProfileChanged = 27,
  kVerbRebuild = 28,
  kVerbNextPosition = 31,
  kVerbReloadPieceSets = 34,
  kVerbDatabase = 35,
  kVerbTakeBack = 37,
  kVerbSuiteFromResults = 38,
  kVerbIdle = 39,
  kVerbBothHuman = 43,
  kVerbRatedGame = 51,
  kVerbSettingsChanged = 52,
  kVerbKeyboardStep = 53,
  kVerbBackgroundTexture = 55,
  kVerbLast = 55,
};


// Set: the next controller pass sends display notification 3 and forgets the predicted reply.
extern uint8_t position_dirty;
// The test run: 0 none, 1 rating test, 2 test suite.
extern uint8_t suite_kind;
extern uint32_t suite_position_number;
extern uint8_t custom_test_file;
extern uint16_t saved_view_mode;
// The navigation key verb 53 passes to the game stepper.
extern uint8_t stepping_key;
// The move being committed while verb 1 runs.
extern Move committed_move;

// The controller's main loop: starts with a new game and returns 0 when the user quits.
int run_game_controller();

// A new game: clocks, record, flags and the key ring reset.
void reset_game();

// The score_history entry of the current full move (null past the 200th).
ScoreHistoryEntry* score_history_entry();

// The kind rule after the user set a position: unless both sides are human the side to move
// becomes the human and the other the computer (the link peer when the link is connected).
// With `link_exception`, a game of the link peer against the computer gives the side to move
// to the computer.
void apply_kind_rule(bool link_exception);

// Seams for parts of the program that stand elsewhere; each defaults to doing nothing.
struct ControllerHooks {
  // Book learning: after each committed move, at the end of a game (result 3, -3, 0) and for
  // an abandoned game (20000).
  void (*learning_check)() = nullptr;
  void (*learn_from_game)(int result) = nullptr;
  // Test runs.
  ActionVerb (*select_suite_positions)() = nullptr;
  ActionVerb (*record_suite_result)(Move move) = nullptr;
  void (*show_suite_results)() = nullptr;
  ActionVerb (*run_setup_mode)() = nullptr;
  ActionVerb (*collection_screen)() = nullptr;
  // Outside links: the printed link/sensory board and the shared-directory link.
  void (*extlink_send_move)(Move move) = nullptr;
  void (*extlink_new_position)() = nullptr;
  bool (*link_connected)() = nullptr;
  void (*link_send_move)(Move move) = nullptr;
  // "safety" option: the game after every move to DATAFILE\LASTGAME.GAM.
  bool safety_save = false;
  // Completes start-up on the first turn.
  void (*complete_startup)() = nullptr;
};
extern ControllerHooks controller_hooks;
