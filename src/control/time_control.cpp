/*
 * Works out how many clock ticks (18 a second) the computer may think each turn, and answers the
 * search's time questions through the hooks that install_time_interfaces sets. compute_time_budget
 * must run at the start of each turn. It copies both sides' used ticks into turn_start_ticks, so
 * later checks measure elapsed time from that point, and it fills time_budget according to the
 * playing mode. During the search, time_is_up compares the elapsed ticks with the soft limit.
 * extend_time_budget and extend_budget_on_fail_low raise the limits with ticks taken from pool1
 * and pool2. The file also handles move bonuses, the forfeit limit, the remaining-time text, the
 * status line and the clock-editing form.
 */
#include "control/time_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/test_suite.h"
#include "engine/engine_data.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "games/game_record.h"
#include "games/message_source.h"
#include "system/build_config.h"
#include "system/checked_format.h"
#include "system/game_clock.h"
#include "system/program_exit.h"

TimeControl time_control;
TimeBudget time_budget{};
uint32_t turn_start_ticks[2] = {0, 0};
uint32_t bonus_ticks[2] = {0, 0};
uint32_t carried_ponder_ticks = 0;
uint32_t forfeit_limit = kNoForfeitLimit;
uint16_t edit_clocks_interval = 0;
uint16_t edit_clocks_last_move = 0;
char time_control_status_text[160] = "";

namespace {

// Ticks per second of the game clock; much of the arithmetic below writes the same 18 as a
// literal.
constexpr int32_t kTicksPerSecond = 18;
constexpr int kNotifyStatusLine = 7;
constexpr int kClockForm = 6;
constexpr int kClockFormConfirm = 4;
constexpr int kMessageTimeOver = 204;

// The root's score flag of the last root result (1 falling, 3 rising, else 0).
int root_score_flag = 0;

// Only the low bit of game_clock_side picks the side, so this is always 0 or 1.
int clock_side() { return game_clock_side.load() & 1; }

uint32_t used(int side) { return used_ticks[side].load(); }

// Ticks the side to move has used since its turn began.
int64_t ticks_this_turn() {
  const int side = clock_side();
  // The subtraction is done in 64 bits, so a count that has fallen below the turn's start (for
  // example after the clock form lowers it) gives a negative number instead of wrapping.
  return static_cast<int64_t>(used(side)) - turn_start_ticks[side];
}

// Ticks already thought on a ponder hit count against this turn.
int64_t elapsed_ticks() { return ticks_this_turn() + carried_ponder_ticks; }

// A move count of 0 cannot be played; it counts as 1.
int32_t moves_of(int i) { return std::max<int32_t>(1, time_control.control_moves[i]); }

// The tournament control that covers full move `e`: its seconds and moves from the start of
// the game, and the base target of its moves.
struct TournamentControl {
  int64_t total_seconds;
  int64_t total_moves;
  int64_t target;
};

// With the default settings (40/2400, 20/1200, 20/1200), move 30 gives {2400 s, 40 moves, 1080
// ticks}, move 61 gives {4800 s, 80 moves, 1080 ticks} and move 81 gives {6000 s, 100 moves, 1080
// ticks}.
TournamentControl tournament_control(int64_t e) {
  const TimeControl& t = time_control;
  const int64_t m1 = moves_of(0), m2 = moves_of(1), m3 = moves_of(2);
  if (e <= m1) return {t.control_seconds[0], m1, int64_t{t.control_seconds[0]} * 18 / m1};
  if (e <= m1 + m2)
    return {int64_t{t.control_seconds[0]} + t.control_seconds[1], m1 + m2,
            int64_t{t.control_seconds[1]} * 18 / m2};
  // The number of third-period controls started so far, rounded up: (81-60+19)/20 = 2.
  const int64_t extra = (e - m1 - m2 + m3 - 1) / m3;
  return {int64_t{t.control_seconds[0]} + t.control_seconds[1] + extra * t.control_seconds[2],
          m1 + m2 + extra * m3, int64_t{t.control_seconds[2]} * 18 / m3};
}

// Plies 0 and 1 are move 1, plies 2 and 3 are move 2.
int64_t current_move_number() { return ply_count / 2 + 1; }

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool is_pondering() { return pondering; }

void beep_once() {
  if constexpr (!kBuild.release) CONTROL_UI(beep)();
}

// The first iteration has a result.
bool first_iteration_done() { return iteration_depth > 1; }

// The current iteration has a best root move to play.
bool has_root_answer() { return root_best_move != nullptr; }

// The root's first or second child is still on its first move.
bool children_on_first_move() {
  if (!search_root_ply) return false;
  return ((search_root_ply + 1)->flag_word & kFwFirstMovePending) ||
         ((search_root_ply + 2)->flag_word & kFwFirstMovePending);
}

// Leaves soft_limit and base_target unchanged, so an extension never allows a new iteration to
// start.
void grow_limits(int32_t e) {
  time_budget.hard_limit += e;
  time_budget.long_hard_limit += e;
  time_budget.current_target += e;
}

// An extension from one pool: an eighth of it, not less than 37 ticks, at most 180.
bool extend_from_pool(int32_t& pool) {
  // For example, a pool of 800 gives 100 ticks and a pool of 2000 gives 250, capped at 180. A pool
  // below 296 gives 36 or fewer, and nothing is granted.
  int32_t e = pool / 8;
  if (e <= 36) return false;
  e = std::min<int32_t>(e, 180);
  grow_limits(e);
  pool -= e;
  if constexpr (!kBuild.release) show_time_control_status(e, 0);
  beep_once();
  return true;
}

const char* mode_name(int mode) {
  static constexpr int kNames[kPlayingModeCount] = {2, 3, 4, 5, 6, 157};
  return mode >= 0 && mode < kPlayingModeCount ? message_text(kNames[mode]) : "";
}

const char* phase_name() {
  // The highest set bit decides; with no bit set, message 174 is used.
  const uint8_t phase = board_state().phase_flags;
  if (phase & 0x08) return message_text(170);
  if (phase & 0x04) return message_text(171);
  if (phase & 0x02) return message_text(172);
  if (phase & 0x01) return message_text(173);
  return message_text(174);
}

// The search's time interfaces.
bool node_time_up() { return extend_time_budget() != 0; }
bool iteration_time_up() { return time_is_up() != 0; }
// The budget may be doubled first, and then the soft limit decides.
bool grant_extra_time() {
  extend_budget_on_fail_low();
  return time_is_up() != 0;
}
void note_root_score(uint16_t, int flag) { root_score_flag = flag; }

}  // namespace

// The snapshot below is taken for both sides, so the ponder budget (computed for the other side)
// also resets the turn start.
void compute_time_budget() {
  turn_start_ticks[0] = used(0);
  turn_start_ticks[1] = used(1);
  const int side = clock_side();
  const int64_t used_at_start = turn_start_ticks[side];
  const int64_t bonus = bonus_ticks[side];
  const TimeControl& t = time_control;
  TimeBudget& b = time_budget;
  int64_t a = 0;
  switch (controller_flags.playing_mode) {
    case kModeWholeGame: {
      b.seconds_hint = t.game_seconds / 40;
      const int64_t remaining = int64_t{t.game_seconds} * 18 + bonus - used_at_start;
      // For example, 600 s gives 10800 ticks and a = 270, so pool1 = 540, pool2 = 270, soft = 180,
      // hard = 540 and long = 675. With fewer than 540 ticks left, a drops to 1.
      a = remaining >= 540 ? remaining / 40 : 1;
      b.pool1 = clamp32(2 * a);
      b.pool2 = clamp32(a);
      // 54*bonus/4 is three quarters of the bonus in ticks; it is added after the pools are fixed,
      // so it raises only the limits.
      if (t.clock_option == kClockFixedBonus) a += 54 * int64_t{t.bonus_seconds} / 4;
      break;
    }
    case kModeInfinite:
      b.seconds_hint = 100000;
      b.pool1 = b.pool2 = 0x70000000;
      // Small enough that 5*a/2 below still fits in 32 bits.
      a = 0x8000000;
      break;
    case kModeAverage:
      b.seconds_hint = t.average_seconds;
      // For example, 20 s gives a = 360, pool1 = 1080 and pool2 = 720.
      a = int64_t{t.average_seconds} * 18;
      b.pool1 = clamp32(int64_t{t.average_seconds} * 54);
      b.pool2 = clamp32(int64_t{t.average_seconds} * 36);
      break;
    case kModeTournament: {
      const int64_t e = current_move_number();
      const TournamentControl c = tournament_control(e);
      a = c.target;
      b.seconds_hint = t.control_seconds[0] / moves_of(0);
      // f is the number of moves left in this control, counting the current one; it is at least 1.
      const int64_t f = std::max<int64_t>(1, c.total_moves - e + 1);
      // Ticks per remaining move with about 19% held back. For example, at move 1 with no time
      // used: 43200/47 = 919.
      const int64_t capacity = (c.total_seconds * 18 + bonus - used_at_start) / (f * 119 / 100);
      const int64_t capacity110 = capacity * 110 / 100;
      // Under a second per move: a flat 5-second target with no pools.
      if (capacity <= 17) {
        b.pool1 = b.pool2 = 0;
        a = 90;
      } else if (a < capacity110) {
        const int64_t l = (capacity110 - a) * (f - 1);
        // For example, move 35 with 20000 ticks used gives f = 6, capacity = 3314, capacity110 =
        // 3645 and l = 12825. The target rises to 1638, pool1 = 7371 and pool2 = 3272.
        if (6 * a < l) {
          if (f > 4) a += (capacity - a) / 4;
          b.pool1 = clamp32(9 * a / 2);
          b.pool2 = clamp32((l - 9 * a / 2) * 6 / 10);
        } else {
          b.pool1 = clamp32(3 * l / 4);
          b.pool2 = clamp32(l / 4);
        }
      } else {
        // The control's own target is too high, as at move 1 by default (1080 against 1010), so
        // the target becomes the capacity and there are no pools.
        b.pool1 = b.pool2 = 0;
        if (f < 4) {
          // The last moves of the control: exactly the time there is.
          b.base_target = b.soft_limit = b.current_target = b.hard_limit = clamp32(capacity);
          return;
        }
        a = capacity;
      }
      break;
    }
    case kModeMatch: {
      const int64_t opponent = turn_start_ticks[side ^ 1];
      // The opponent's used ticks divided by the full move number. For example, 3600 ticks at ply
      // 20 gives 327; the first move, or an opponent with no time used, gives 180.
      a = ply_count == 0 || opponent == 0 ? 180 : opponent / (ply_count / 2 + 1);
      b.seconds_hint = 3;
      b.pool1 = clamp32(3 * a);
      b.pool2 = clamp32(2 * a);
      break;
    }
    case kModeExact: {
      b.seconds_hint = t.exact_seconds / 3;
      const int32_t n = clamp32(int64_t{t.exact_seconds} * 18);
      // Every limit is the same number of ticks and both pools are 0, so neither pool extension
      // nor the falling-score extension can add time.
      b.base_target = b.soft_limit = b.long_hard_limit = b.current_target = b.hard_limit = n;
      b.pool1 = b.pool2 = 0;
      return;
    }
    default:
      internal_error("unknown playing mode");
  }
  b.base_target = b.current_target = clamp32(a);
  // With a = 360: soft 240, hard 720, long 900.
  b.soft_limit = clamp32(2 * a / 3);
  b.hard_limit = clamp32(2 * a);
  b.long_hard_limit = clamp32(5 * a / 2);
}

// The budget is computed for the side that moves after the predicted reply; the side and the
// pondering flag are put back afterwards.
void compute_ponder_budget() {
  const uint8_t side = game_clock_side.load();
  const bool was_pondering = pondering;
  game_clock_side.store(side ^ 1);
  pondering = true;
  compute_time_budget();
  game_clock_side.store(side);
  pondering = was_pondering;
}

int time_is_up() {
  // While pondering the turn's time is the opponent's, so no new iteration is ever refused.
  if (is_pondering()) return 0;
  return elapsed_ticks() > time_budget.soft_limit ? 1 : 0;
}

int extend_time_budget() {
  if (is_pondering() || !first_iteration_done()) return 0;
  TimeBudget& b = time_budget;
  const int64_t elapsed = elapsed_ticks();
  // Without a best move of this iteration yet, the search may run to the long limit.
  const bool answer = has_root_answer();
  auto limit = [&] { return answer ? b.hard_limit : b.long_hard_limit; };
  if (elapsed < limit()) return 0;
  // A root whose first or second child is still on its first move draws on pool2; otherwise pool1
  // is used.
  if (extend_from_pool(children_on_first_move() ? b.pool2 : b.pool1)) return 0;
  // A falling score while the iteration has an answer: a whole base target more, once the
  // pool allows it.
  if (root_score_flag == 1 && answer && b.pool1 > 0) {
    // With base 360: pool1 1000 gives 360 more and leaves 640, while pool1 500 gives 360 and
    // leaves 0. Pool1 300 adds 300 to the two hard limits only.
    if (b.pool1 > b.base_target) {
      grow_limits(b.base_target);
      b.pool1 = b.pool1 < 2 * b.base_target ? 0 : b.pool1 - b.base_target;
    } else {
      b.hard_limit += b.pool1;
      b.long_hard_limit += b.pool1;
      b.pool1 = 0;
    }
    if constexpr (!kBuild.release) show_time_control_status(b.base_target, 0);
    beep_once();
    // Even after the extra time, the search stops if it is already past the raised limit.
    if (elapsed < limit()) return 0;
  }
  return 1;
}

void extend_budget_on_fail_low() {
  TimeBudget& b = time_budget;
  // Acts only when the pools hold more than 1.25 times the base target. For example, base 360 with
  // pools 1080 + 720 qualifies, takes 360 from pool2, and doubles everything to base 720.
  if (int64_t{b.base_target} * 10 >= int64_t{8} * (int64_t{b.pool1} + b.pool2)) return;
  if (b.pool2 > b.base_target) {
    b.pool2 -= b.base_target;
  } else if (b.pool1 > b.base_target) {
    b.pool1 -= b.base_target;
  } else {
    b.pool1 = b.pool1 + b.pool2 - b.base_target;
    b.pool2 = 0;
  }
  b.base_target = clamp32(int64_t{b.base_target} * 2);
  b.current_target = clamp32(int64_t{b.current_target} * 2);
  b.hard_limit = clamp32(int64_t{b.hard_limit} * 2);
  b.long_hard_limit = clamp32(int64_t{b.long_hard_limit} * 2);
  if constexpr (!kBuild.release)
    for (int i = 0; i < 5; ++i) CONTROL_UI(beep)();
  // The status shows the ticks just added, which is the old base target.
  show_time_control_status(b.base_target / 2, 0);
}

void carry_ponder_time() {
  const int64_t t = ticks_this_turn();
  // A negative turn time is carried as 0.
  carried_ponder_ticks = t > 0 ? static_cast<uint32_t>(t) : 0;
}

void clear_ponder_time() { carried_ponder_ticks = 0; }

void add_move_time_bonus(int32_t move_ticks, int side) {
  const uint8_t mode = controller_flags.playing_mode;
  if (mode != kModeWholeGame && mode != kModeTournament) return;
  const int64_t bonus = int64_t{time_control.bonus_seconds} * 18;
  int64_t add = 0;
  if (time_control.clock_option == kClockFixedBonus) add = bonus;
  else if (time_control.clock_option == kClockGiveBack) add = std::min<int64_t>(bonus, std::max(0, move_ticks));
  else return;
  bonus_ticks[side & 1] += static_cast<uint32_t>(std::max<int64_t>(0, add));
}

void reset_clocks() {
  for (int side = 0; side < 2; ++side) {
    used_ticks[side].store(0);
    turn_start_ticks[side] = 0;
    bonus_ticks[side] = 0;
  }
}

uint32_t side_ticks_ahead(int seconds) {
  return used(clock_side()) + static_cast<uint32_t>(kTicksPerSecond * seconds);
}

uint32_t compute_forfeit_limit() {
  const int side = clock_side();
  int64_t limit;
  switch (controller_flags.playing_mode) {
    case kModeWholeGame:
      limit = int64_t{time_control.game_seconds} * 18 + bonus_ticks[side];
      break;
    case kModeTournament:
      limit = tournament_control(current_move_number()).total_seconds * 18 + bonus_ticks[side];
      break;
    case kModeExact:
      limit = int64_t{used(side_to_move())} + int64_t{time_control.exact_seconds} * 18;
      break;
    default:
      // No allowance to run out of.
      return kNoForfeitLimit;
  }
  // The result is at least 1, so a real limit never equals kNoForfeitLimit.
  return static_cast<uint32_t>(std::clamp<int64_t>(limit, 1, INT32_MAX));
}

void format_time_left(char* buffer, size_t size, uint32_t used_ticks_now) {
  if (!buffer || size == 0) return;
  const int side = clock_side();
  int64_t left;
  switch (controller_flags.playing_mode) {
    case kModeWholeGame:
      // The extra 18 ticks keep at least one second on show until the allowance is overrun by a
      // full second; only then does the time-over text appear.
      left = int64_t{time_control.game_seconds} * 18 + bonus_ticks[side] - used_ticks_now + 18;
      break;
    case kModeTournament:
      left = tournament_control(current_move_number()).total_seconds * 18 + bonus_ticks[side] -
             used_ticks_now + 18;
      break;
    default:
      // Modes without an allowance show the given used ticks instead.
      left = used_ticks_now;
  }
  if (left <= 0) {
    std::snprintf(buffer, size, "%s", message_text(kMessageTimeOver));
    return;
  }
  const int64_t seconds = left / kTicksPerSecond;
  std::snprintf(buffer, size, "%03d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

void show_time_control_status(int extension, int total) {
  const uint8_t mode = controller_flags.playing_mode;
  std::string line = message_text(1);
  line += mode_name(mode);
  if (mode != kModeInfinite) {
    // The message is a format from the resource file: used only when it takes two numbers.
    if (auto part = checked_format(message_text(7), {time_budget.current_target / kTicksPerSecond,
                                                     time_budget.pool1 / kTicksPerSecond}))
      line += *part;
    char pool2[24];
    // Pool2 is appended even when the checked format of message 7 is rejected.
    std::snprintf(pool2, sizeof pool2, ",%ds", time_budget.pool2 / kTicksPerSecond);
    line += pool2;
  }
  line += message_text(169);
  line += phase_name();
  // Longer lines are cut to the 159 characters the buffer holds.
  std::snprintf(time_control_status_text, sizeof time_control_status_text, "%s", line.c_str());
  display_notify(kNotifyStatusLine, static_cast<uint32_t>(extension));
  // While a test run is on, its status line is refreshed together with this one.
  if (suite_kind) show_suite_status_line();
  // A repaint of what is shown: rebuilding the pieces from the engine board would show the
  // predicted reply while the engine ponders on it.
  if constexpr (!kBuild.release) CONTROL_UI(repaint_screen)(0);
  (void)total;
}

void check_clock_edit() {
  const bool pending = controller_flags.edit_clocks_pending || edit_clocks_pending;
  // With the interval at 0 and nothing pending this returns here, so the modulo below never
  // divides by 0.
  if (!pending && edit_clocks_interval == 0) return;
  const uint16_t move_number = static_cast<uint16_t>((ply_count + 1) / 2);
  // Plies 19 and 20 both give move 10; edit_clocks_last_move stops the form from opening a second
  // time on the same move.
  if (!pending && (move_number % edit_clocks_interval != 0 || move_number == edit_clocks_last_move))
    return;
  controller_flags.edit_clocks_pending = 0;
  edit_clocks_pending = false;
  edit_clocks_last_move = move_number;
  // The clock is stopped while the form is open, so editing uses no playing time.
  pause_game_clock();
  char interval[8];
  std::snprintf(interval, sizeof interval, "%02d", edit_clocks_interval);
  FormField fields[3] = {{1, static_cast<int32_t>(used(0)), ""},
                         {2, static_cast<int32_t>(used(1)), ""},
                         {3, edit_clocks_interval, interval}};
  if (show_form(kClockForm, fields, 3) == kClockFormConfirm) {
    used_ticks[0].store(static_cast<uint32_t>(std::max<int32_t>(0, fields[0].value)));
    used_ticks[1].store(static_cast<uint32_t>(std::max<int32_t>(0, fields[1].value)));
    // Entered values are held to 0 or more, and the interval to 0..65535.
    edit_clocks_interval = static_cast<uint16_t>(std::clamp<int32_t>(fields[2].value, 0, 0xFFFF));
  }
  resume_game_clock();
}

void install_time_interfaces() {
  search_interfaces.time_up_in_node = node_time_up;
  search_interfaces.time_up_after_iteration = iteration_time_up;
  search_interfaces.grant_extra_time = grant_extra_time;
  search_interfaces.request_more_time = extend_budget_on_fail_low;
  search_interfaces.root_score = note_root_score;
}
