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
inline constexpr ActionVerb kVerbNone = 0;
inline constexpr ActionVerb kVerbCommitMove = 1;
inline constexpr ActionVerb kVerbNewGame = 2;
inline constexpr ActionVerb kVerbAfterMove = 3;
inline constexpr ActionVerb kVerbNextTurn = 4;
inline constexpr ActionVerb kVerbQuit = 5;
inline constexpr ActionVerb kVerbRedraw = 6;
inline constexpr ActionVerb kVerbStepBack = 9;
inline constexpr ActionVerb kVerbStepForward = 10;
inline constexpr ActionVerb kVerbAutoReplay = 11;
inline constexpr ActionVerb kVerbToStart = 12;
inline constexpr ActionVerb kVerbLoadGame = 13;
inline constexpr ActionVerb kVerbRatingTest = 14;
inline constexpr ActionVerb kVerbTestSuite = 15;
inline constexpr ActionVerb kVerbSuiteResults = 16;
inline constexpr ActionVerb kVerbInterrupt = 21;
inline constexpr ActionVerb kVerbSkipPosition = 22;
inline constexpr ActionVerb kVerbEditClocks = 23;
inline constexpr ActionVerb kVerbSetupMode = 24;
inline constexpr ActionVerb kVerbProfileChanged = 27;
inline constexpr ActionVerb kVerbRebuild = 28;
inline constexpr ActionVerb kVerbNextPosition = 31;
inline constexpr ActionVerb kVerbReloadPieceSets = 34;
inline constexpr ActionVerb kVerbDatabase = 35;
inline constexpr ActionVerb kVerbTakeBack = 37;
inline constexpr ActionVerb kVerbSuiteFromResults = 38;
inline constexpr ActionVerb kVerbIdle = 39;
inline constexpr ActionVerb kVerbBothHuman = 43;
inline constexpr ActionVerb kVerbRatedGame = 51;
inline constexpr ActionVerb kVerbSettingsChanged = 52;
inline constexpr ActionVerb kVerbKeyboardStep = 53;
inline constexpr ActionVerb kVerbBackgroundTexture = 55;
inline constexpr ActionVerb kVerbLast = 55;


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
// The game record's links to the controller: the play modes, the clocks, the replay steps.
void install_controller_game_links();

// A new game: clocks, record, flags and the key ring reset.
void reset_game();

// Verb 35: the collection screen (the hash tables freed meanwhile; chess-cd shows it without
// the background texture and on the plain board, and puts both back afterwards, also when the
// user quits from there).
ActionVerb verb_database();
bool verb_exists(ActionVerb verb);

// Verb 13: loads the game the file selector gives (kind 4): verb 28 on success, message 14 and
// verb 2 when it cannot be loaded, verb 4 when none is chosen.
ActionVerb load_game_verb();

// Verb 51: a rated game, resuming the adjourned one when there is one. An adjourned game that
// cannot be read stays on disk and the user is told; a new game starts.
ActionVerb start_rated_game_verb();

// The score_history entry of the current full move (null past the 200th).
ScoreHistoryEntry* score_history_entry();

// The kind rule after the user set a position: unless both sides are human the side to move
// becomes the human and the other the computer (the link peer when the link is connected).
// With `link_exception`, a game of the link peer against the computer gives the side to move
// to the computer.
void apply_kind_rule(bool link_exception);

// Seams for parts of the program that stand elsewhere; each defaults to doing nothing.
struct ControllerHooks {
  // The position-number form of verb 31 over the test file's count: the number, 0 cancelled.
  int (*ask_position_number)(int count) = nullptr;
  ActionVerb (*run_setup_mode)() = nullptr;
  ActionVerb (*collection_screen)() = nullptr;
  // On the database screen the keys the poll does not take go to the collection list: a verb
  // or 0.
  int (*collection_list_key)(int key) = nullptr;
  // Outside links: the printed link/sensory board and the shared-directory link.
  void (*extlink_send_move)(Move move) = nullptr;
  void (*extlink_new_position)() = nullptr;
  bool (*link_connected)() = nullptr;
  void (*link_send_move)(Move move) = nullptr;
  // "safety" option: the game after every move to DATAFILE\LASTGAME.GAM.
  bool safety_save = false;
  void (*printer_link_open)() = nullptr;
  int (*printer_link_word)(const char* four) = nullptr;  // a verb or 0
  int (*extlink_poll)(Move* move) = nullptr;
  int (*link_poll_move)(Move* move) = nullptr;
  // The interface: clicks on the main screen outside the menu bar.
  int (*panel_click)(int x, int y, unsigned buttons, Move* move) = nullptr;
  // File selector (kind 4: load a game); null or "" when cancelled.
  const char* (*select_file)(int kind) = nullptr;
  // Completes start-up on the first turn; returns the verb to continue with (0: verb 3).
  int (*complete_startup)() = nullptr;
  void (*show_notice)() = nullptr;
  void (*game_stepper)(int key) = nullptr;
  void (*log_match_result)() = nullptr;
  void (*printer_new_game)() = nullptr;
  // Set by the hash-size forms: the tables are reallocated on the next pass.
  uint8_t* hash_resize_pending = nullptr;
  // Called at the end of every new game (tools and tests set up their position and players).
  void (*game_started)() = nullptr;
};
extern ControllerHooks controller_hooks;
