// The controller's game state that modules below the controller read: the state of the game
// and the controller's flags. The main controller owns and sets them; setting the state starts
// the game clocks' count (playing) or stops it (any end), setting the rated flag makes the
// clocks unpausable.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/game_clock.h"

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

// The state of the game (a GameState). Every store also tells the game clock whether to count.
class GameStateValue {
 public:
  explicit constexpr GameStateValue(uint8_t state) : value_(state) {}
  GameStateValue& operator=(uint8_t state) {
    store(state);
    return *this;
  }
  void store(uint8_t state, std::memory_order order = std::memory_order_seq_cst) {
    value_.store(state, order);
    game_clock_in_play.store(state == kGamePlaying ? 1 : 0, order);
  }
  uint8_t load(std::memory_order order = std::memory_order_seq_cst) const {
    return value_.load(order);
  }
  operator uint8_t() const { return load(); }

 private:
  std::atomic<uint8_t> value_;
};
extern GameStateValue game_state;

// The rated-game flag byte: every store also tells the game clock whether a pause may stop it.
class RatedGameFlag {
 public:
  constexpr RatedGameFlag() = default;
  RatedGameFlag(const RatedGameFlag& other) : value_(other.value_) {}
  RatedGameFlag& operator=(const RatedGameFlag& other) { return *this = other.value_; }
  RatedGameFlag& operator=(uint8_t rated) {
    value_ = rated;
    game_clock_rated.store(rated ? 1 : 0);
    return *this;
  }
  operator uint8_t() const { return value_; }

 private:
  uint8_t value_ = 0;
};
static_assert(sizeof(RatedGameFlag) == 1);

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
  RatedGameFlag rated_game;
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
extern RatedGameFlag& rated_game;
