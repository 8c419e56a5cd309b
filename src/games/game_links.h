// What the current game needs of modules built elsewhere: the current notation and the
// language's letters, the clocks and the controller's commit step, the player names, the display
// and the play modes. Each module registers its routine at start-up; calling a routine nobody
// registered is an internal error. Tests and chesstool register the headless recorders below.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/move.h"
#include "games/piece_query.h"
#include "system/upcall.h"

struct PlyInfo;

// Modes of the program that the menu predicates of the game record test.
struct GameModes {
  bool setup_mode = false;
  bool rated_game = false;
  bool collection_screen = false;
  bool suite_running = false;
  bool search_running = false;
};

struct GameLinks {
  int (*notation_type)() = nullptr;                 // the current notation (0-5; 1 when unset)
  const char* (*language_piece_letters)() = nullptr;  // six letters P N B R Q K
  int32_t (*mover_clock)(bool black) = nullptr;     // clock reading in ticks
  void (*player_names)(char white[128], char black[128]) = nullptr;  // current player names
  void (*set_display_names)(const char* white, const char* black, const char* event) = nullptr;
  void (*show_comment)(const char* text) = nullptr;  // comment panel; null text = none
  void (*redraw_notation)() = nullptr;
  void (*report_error)(int code) = nullptr;         // database error alert
  void (*clear_search_state)() = nullptr;           // predicted reply, evaluation trace panel
  // The controller's rebuild of the engine position (game_goto_current).
  void (*replay_begin)() = nullptr;   // kind of the side to move, fifty-move, key history, clocks
  int (*commit_move)(Move move) = nullptr;  // commit step without the record update
  void (*set_clock)(bool black, int32_t ticks) = nullptr;  // also tells the time control
  void (*replay_end)() = nullptr;     // clocks panel, game clock restarted
  GameModes (*modes)() = nullptr;
  // Test positions: the busy pointer steps once per line read; a position that cannot be set
  // up is reported (message 177 with its number).
  void (*busy_pointer_step)() = nullptr;
  void (*alert_position_refused)(int n) = nullptr;
};

void set_game_links(const GameLinks& links);
const GameLinks& game_links();

// The registered routine `name`; a missing one stops the program with its name.
#define GAME_LINK(name) CALL_UPCALL(game_links(), "GameLinks", name)

// The headless recorders: short algebraic in English (notation 1), clocks at 0, empty player
// names, every mode "off"; the other calls are counted by name (and the error codes and refused
// position numbers kept).
struct GameLinksRecord {
  std::map<std::string, int> calls;
  std::vector<int> errors;
  std::vector<int> refused_positions;
};
GameLinks headless_game_links();
GameLinksRecord& game_links_record();
// Registers the recorders and empties the record.
void install_headless_game_links();
