// The controller's game state that modules below the controller read: the state of the game
// (the game clock counts only while it is 0) and the controller's flags. The main controller
// owns and sets them.
#pragma once

#include <atomic>
#include <cstdint>

enum GameState : uint8_t {
  kGamePlaying = 0,
  kGameCheckmate = 1,
  kGameStalemate = 2,
  kGameDrawAgreed = 3,
  kGameFiftyMoves = 4,
  kGameRepetition = 5,
  kGameDrawClaimable = 6,
  kGameComputerResigned = 7,
  kGameResignedOrAdjourned = 8,
  kGameLostOnTime = 9,
  kGameRecordFull = 10,
};

// Atomic because the game-clock tick handler reads it on the timer thread.
extern std::atomic<uint8_t> game_state;
// The flag bytes, in this order. Whether the engine ponders and whether input may interrupt
// its search are the search's own (`pondering`, `engine_interruptible` in engine/search.h).
struct ControllerFlags {
  uint8_t suite_from_results;
  uint8_t draw_offer_pending;
  uint8_t reserved1;
  uint8_t key_dump;
  uint8_t time_log;
  uint8_t reserved2;
  uint8_t root_move_selection;
  uint8_t play_to_the_end;
  uint8_t rated_game;
  uint8_t setup_changed;
  uint8_t no_search_level;  // 0, or 1-10
  uint8_t skip_record_once;
  uint8_t search_dump;
  uint8_t edit_clocks_pending;
  uint8_t pv_print;
  uint8_t personality_dump;
  uint8_t setup_mode;
  uint8_t playing_mode;  // PlayingMode 0-5
  uint8_t search_running;
  uint8_t auto_replay;
  uint8_t side_kind;  // PlayerKind of the side to move
  uint8_t all_root_moves_losing;
};

extern ControllerFlags controller_flags;

// The rated-game flag of the controller's flags: the game clocks never pause in a rated game.
extern uint8_t& rated_game;
