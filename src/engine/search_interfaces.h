// The four ways the search reaches the rest of the program: the time budget, the input poll,
// the display, and the root position the caller prepares (prepare_search_root in search.h).
// The style weights and strength reach the engine through eval_weights and engine_switches.
// Game control installs every entry; calling one nobody installed is an internal error. Tests
// and chesstool install the headless table below.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "system/upcall.h"

struct SearchInterfaces {
  // Checked at the end of every node: true stops the search at once.
  bool (*time_up_in_node)() = nullptr;
  // Checked after every iteration: true ends the search with the iteration's result.
  bool (*time_up_after_iteration)() = nullptr;
  // Grants extra time once when the score drops; returns whether the time is still up.
  bool (*grant_extra_time)() = nullptr;
  // Asked at the start of a search when the learned root values sum below zero.
  void (*request_more_time)() = nullptr;
  // The root's current score for the time control (flag 1 falling, 3 rising, else 0).
  void (*root_score)(uint16_t score, int flag) = nullptr;
  // Called on every timer tick while the search runs: 0 or the ActionVerb entered.
  int (*input_poll)() = nullptr;
  // Whether a timer tick passed since the last poll.
  bool (*tick_pending)() = nullptr;
  // Display notifications (kinds as the display defines them) with a value and a text.
  void (*display_notify)(int kind, uint32_t value, const char* text) = nullptr;
  // Pondering. The move the opponent entered (verb 1): the entry of the ponder root list, or
  // null when it is not one of its moves.
  const Move* (*entered_move)() = nullptr;
  // A ponder hit: the game takes the move (record, board link, clocks, side to move, the
  // ponder root becomes the game root); false when it cannot (the record is full).
  bool (*ponder_hit_commit)(Move move) = nullptr;
  // A ponder hit: the ponder root's lists become the game root's and the move list panel is
  // drawn again.
  void (*take_over_ponder_root)() = nullptr;
  // Brings the display in line with the engine board (called with the game board on it).
  void (*sync_display)() = nullptr;
  // Clock ticks (18 a second) since an arbitrary start, for the reports.
  uint32_t (*ticks)() = nullptr;
  // Optional, the search view: a new search starts; the root move at `index` of the root list
  // is done; a move of a full-width node at `ply` was searched (its record is the one of ply + 1).
  void (*view_new_search)() = nullptr;
  void (*view_root_move_done)(int index) = nullptr;
  void (*view_move)(int ply) = nullptr;
};

extern SearchInterfaces search_interfaces;

// The installed entry `name`; a missing one stops the program with its name.
#define SEARCH_UPCALL(name) CALL_UPCALL(search_interfaces, "SearchInterfaces", name)

// The headless table: no time limit (and no extra time), no input, no display, no pondering
// move; a ponder hit is taken; the clock reads 0.
SearchInterfaces headless_search_interfaces();

// ActionVerbs the search knows.
constexpr int kVerbMoveEntered = 1;
constexpr int kVerbStopSearch = 21;
constexpr int kVerbClockForm = 23;
