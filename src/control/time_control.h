// Playing modes and the computer's thinking time: the settings of the six modes, the budget of
// ticks (18 a second) computed before every turn, the two extension pools the search draws on,
// the bonuses after moves, the time-forfeit limit, the remaining-time text, the status line and
// the clock-adjusting form.
#pragma once

#include <cstddef>
#include <cstdint>

// Kept in the controller's flags (ControllerFlags::playing_mode).
enum PlayingMode : uint8_t {
  kModeWholeGame = 0,    // the whole game in N seconds
  kModeInfinite = 1,     // no limit
  kModeAverage = 2,      // an average of N seconds a move
  kModeTournament = 3,   // T1 for M1 moves, T2 for M2 moves, then T3 for every M3 moves
  kModeMatch = 4,        // match the opponent's speed
  kModeExact = 5,        // exactly N seconds a move
};
constexpr int kPlayingModeCount = 6;

enum ClockOption : uint8_t {
  kClockNoBonus = 0,
  kClockFixedBonus = 1,  // the bonus after each move
  kClockGiveBack = 2,    // the time the move took given back, up to the bonus
};

// The settings in seconds; the profile keeps them.
struct TimeControl {
  int32_t game_seconds = 600;
  int32_t exact_seconds = 20;
  int32_t control_seconds[3] = {2400, 1200, 1200};  // T1, T2, T3
  uint16_t control_moves[3] = {40, 20, 20};         // M1, M2, M3
  int32_t average_seconds = 20;
  int32_t bonus_seconds = 15;
  uint8_t clock_option = kClockNoBonus;
};
extern TimeControl time_control;

// Ticks unless said.
struct TimeBudget {
  int32_t seconds_hint;    // a per-move figure in seconds
  int32_t base_target;
  int32_t soft_limit;      // no new iteration past it
  int32_t pool1;           // extension pool 1
  int32_t long_hard_limit;
  int32_t current_target;
  int32_t pool2;           // extension pool 2
  int32_t hard_limit;
};
extern TimeBudget time_budget;

// Per-side bookkeeping beside the game clock's used_ticks (white, black).
extern uint32_t turn_start_ticks[2];  // used ticks at the start of the current turn
extern uint32_t bonus_ticks[2];       // bonus ticks earned
extern uint32_t carried_ponder_ticks;

// Ticks after which the side to move loses on time. The controller stores it at each turn of a
// rated game or an automatic match. Modes without a fixed allowance have none: the limit is
// then kNoForfeitLimit (0), which the input poll skips; a real limit is never 0 and stays far
// below the 32-bit end, so a grace added to it cannot wrap.
extern uint32_t forfeit_limit;
constexpr uint32_t kNoForfeitLimit = 0;

// The clock form opens every edit_clocks_interval full moves (0 = never).
extern uint16_t edit_clocks_interval;
extern uint16_t edit_clocks_last_move;

// The budget for the side to move (game_clock_side), before every turn.
void compute_time_budget();
// The same with the sides exchanged and pondering set (both restored afterwards).
void compute_ponder_budget();
// 1 when not pondering and the ticks used since the turn began plus the carried ponder ticks
// exceed the soft limit: no new iteration.
int time_is_up();
// The search ran past a limit: 0 go on (perhaps with extra time from a pool), 1 stop.
int extend_time_budget();
// The root's prospects are poor: double the budget with time taken from the pools.
void extend_budget_on_fail_low();
// On a ponder hit the ticks the side to move has used since its turn began are carried over;
// cleared at every preparation of the program's own turn.
void carry_ponder_time();
void clear_ponder_time();
// After every committed move: the mover's bonus (modes 0 and 3 with a clock option).
void add_move_time_bonus(int32_t move_ticks, int side);
// New game: used, turn-start and bonus ticks of both sides to 0.
void reset_clocks();
// The side to move's used ticks plus 18 a second.
uint32_t side_ticks_ahead(int seconds);
// The forfeit limit for the side to move (kNoForfeitLimit in modes 1, 2 and 4).
uint32_t compute_forfeit_limit();
// The remaining-time text of the side to move (a clock text, or the resource's "time over"
// text when nothing is left).
void format_time_left(char* buffer, size_t size, uint32_t used);
// The status line (display notification 7): mode, target and pools in seconds, game phase.
// `extension` is the ticks just granted (0 none) and `total` forces the repaint.
void show_time_control_status(int extension, int total);
// The text of the last status line, for the display.
extern char time_control_status_text[160];
// Every controller pass: the clock form when asked for or when the interval is due.
void check_clock_edit();

// The search's time interfaces (search_interfaces.h) point at this module.
void install_time_interfaces();
