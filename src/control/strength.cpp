/*
 * Turns the measured engine speed into a playing strength. measure_speed counts
 * make-evaluate-unmake cycles over 18 clock ticks into benchmark_speed, and a log scale maps
 * speeds to ratings, so the top rating is the one that speed earns. set_strength_from_rating needs
 * the measurement first: it sets the no-search level, both strength factors and search_poll_delay.
 * The two dialogs edit strength_rating, rating_scale and full_strength, showing ratings on one of
 * four scales.
 */
#include "control/strength.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/speed_benchmark.h"
#include "control/strength_factors.h"
#include "control/time_control.h"
#include "engine/evaluation.h"
#include "engine/make_move.h"
#include "engine/move.h"
#include "engine/ply_record.h"
#include "engine/search.h"
#include "games/message_source.h"
#include "platform/platform.h"
#include "system/checked_format.h"
#include "system/game_clock.h"
#include "ui/ui_services.h"

// Set only by set_strength_from_rating: 0 at full strength, below 1500 or before a measurement,
// else (1000 - share) / 18.
uint32_t search_poll_delay = 0;

namespace {

constexpr int kPointerArrow = 0;
constexpr int kPointerBusy = 3;
// 256 is a whole factor, the value both strength factors take at full strength or without search.
constexpr int32_t kFullFactor = 256;
constexpr int32_t kLowestRating = 1000;
constexpr int32_t kNoSearchBelow = 1500;

// The interrupt's 18.2 ticks a second, from the platform's milliseconds.
uint32_t clock_ticks() { return static_cast<uint32_t>(platform::milliseconds() * 91 / 5000); }

SpeedTickSource tick_source = clock_ticks;

// The strength form.
constexpr int kStrengthForm = 72;
constexpr int kStrengthRatingField = 5;
constexpr int kStrengthRangeField = 6;
constexpr int kStrengthFullButton = 8;
constexpr int kStrengthAccept = 9;
constexpr int kMessageRatingRange = 233;
constexpr int kMessageScaleName = 236;
constexpr int kRatingForm = 76;
constexpr int kRatingFormAccept = 3;
constexpr int kMessagePerformance = 244;

int32_t top_rating() { return rating_at_speed(benchmark_speed); }

int clamp_scale(int scale) { return scale >= 0 && scale <= 3 ? scale : 0; }

}  // namespace

void set_speed_tick_source(SpeedTickSource source) { tick_source = source ? source : clock_ticks; }

void measure_speed(PlyRecord* root) {
  UI_SERVICE(set_pointer_shape)(kPointerBusy);
  // e2-e3 from the start position.
  Move move = make_move_word(0x940, 0xA40);
  PlyRecord* node = root ? root : root_ply_record();
  const uint32_t first = tick_source();
  // Spinning to the next tick edge makes the 18 counted ticks whole ones.
  uint32_t start = first;
  while ((start = tick_source()) == first) platform::count_nodes(1);
  uint32_t cycles = 0;
  // 18 ticks is about one second at 18.2 ticks a second.
  while (tick_source() - start < 18) {
    const MakeResult made = make_move(&move, node);
    if (made == MakeResult::Refused) break;
    bool check = false;
    evaluate_node(node, &move, &check, made);
    unmake_move(&move, node);
    // Clearing the marked bit gives every cycle the same move word.
    move &= ~static_cast<Move>(kMoveMarked);
    ++cycles;
    platform::count_nodes(1);
  }
  benchmark_speed = cycles;
  UI_SERVICE(set_pointer_shape)(kPointerArrow);
}

uint32_t nodes_per_second() {
  // The ticks both clocks used this turn, plus one so that a turn of zero ticks divides by one:
  // 90000 nodes over 8 used ticks give 90000 * 18 / 9 = 180000.
  const int64_t ticks = int64_t{used_ticks[0].load()} + used_ticks[1].load() -
                        turn_start_ticks[0] - turn_start_ticks[1] + 1;
  if (ticks <= 0) return node_count * 18u;
  return static_cast<uint32_t>(int64_t{node_count} * 18 / ticks);
}

int32_t rating_at_speed(uint32_t speed) {
  if (speed == 0) return 0;
  // Each doubling of speed adds 50 points from 2430 at 10750: 21500 gives 2480, and 100 gives 2092
  // after truncation; speed 0 is kept away from the log.
  return static_cast<int32_t>(std::trunc(2430.0 + 50.0 * std::log2(speed / 10750.0)));
}

uint32_t speed_for_rating(int32_t rating) {
  // The inverse of rating_at_speed, clamped to 32 bits; with truncation both ways, a round trip
  // may lose a point.
  const double speed = std::trunc(10750.0 * std::exp2((rating - 2430) / 50.0));
  if (speed >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(speed);
}

int32_t rating_on_scale(int32_t rating, int scale) {
  switch (scale) {
    case 1: return rating + 80;
    // This scale divides: 2000 and 2007 both show as 185, which reads back as 2000.
    case 2: return (rating - 520) / 8;
    case 3: return rating + 200;
    default: return rating;
  }
}

int32_t rating_from_scale(int32_t value, int scale) {
  switch (scale) {
    case 1: return value - 80;
    case 2: return value * 8 + 520;
    case 3: return value - 200;
    default: return value;
  }
}

int set_strength_from_rating(int32_t rating) {
  if (benchmark_speed == 0) {
    search_poll_delay = 0;
    return 0;
  }
  const uint8_t level_before = controller_flags.no_search_level;
  const int32_t top = top_rating();
  // A rating at or above the top also turns full_strength on.
  if (full_strength || rating >= top) {
    search_poll_delay = 0;
    controller_flags.no_search_level = 0;
    strength_factors[0] = strength_factors[1] = kFullFactor;
    full_strength = 1;
    apply_style_scaling();
    return 0;
  }
  if (rating < kNoSearchBelow) {
    const int32_t r = std::max(rating, kLowestRating);
    // A rating of 1000 or below gives level 1 and 1499 gives level 10; the result is 1 only when
    // no_search_level was 0 before the call.
    controller_flags.no_search_level = static_cast<uint8_t>((r - kLowestRating) / 50 + 1);
    strength_factors[0] = strength_factors[1] = kFullFactor;
    apply_style_scaling();
    return level_before == 0 ? 1 : 0;
  }
  controller_flags.no_search_level = 0;
  int64_t d = speed_for_rating(rating);
  const int32_t r100 = rating_at_speed(100);
  if (d >= 100) {
    strength_factors[0] = kFullFactor;
    // Factor 1 rises linearly from 0 at the rating of speed 100 to 256 at the top rating.
    strength_factors[1] = static_cast<int32_t>(int64_t{kFullFactor} * (rating - r100) / (top - r100));
  } else {
    strength_factors[1] = 0;
    // 384000 is 256 * 1500, so factor 0 runs from 0 at 1500 to 256 at r100 (2092): 1796 gives 128.
    strength_factors[0] = static_cast<int32_t>((int64_t{256} * rating - 384000) / (r100 - 1500));
    d = 100;
  }
  // Products in 64 bits: at today's speeds 1000 x d passes 2^32.
  const int64_t share = std::min<int64_t>(1000 * d / benchmark_speed, 1000);
  // A measured 100000 and a wanted 21500 give share 215 and delay 785 / 18 = 43; a wanted speed at
  // or over the measured one gives 0.
  search_poll_delay = static_cast<uint32_t>((1000 - share) / 18);
  apply_style_scaling();
  return level_before == 0 ? 1 : 0;
}

int strength_dialog() {
  int scale = clamp_scale(rating_scale);
  int32_t rating = strength_rating;
  uint8_t full = full_strength;
  for (;;) {
    char value[16];
    std::snprintf(value, sizeof value, "%4d", static_cast<int>(rating_on_scale(rating, scale)));
    char range[48];
    std::snprintf(range, sizeof range, "(%d-%d)          ",
                  static_cast<int>(rating_on_scale(kLowestRating, scale)),
                  static_cast<int>(rating_on_scale(top_rating(), scale)));
    // Field ids 1 to 4 are the scale buttons, so 1 + scale marks the current one; exits 1 to 4
    // choose a scale and redisplay.
    FormField fields[4] = {{kStrengthRatingField, rating_on_scale(rating, scale), value},
                           {kStrengthRangeField, 0, range},
                           {1 + scale, 1, ""},
                           {kStrengthFullButton, full, ""}};
    const int exit = show_form(kStrengthForm, fields, 4);
    const int32_t entered = rating_from_scale(fields[0].value, scale);
    // A redisplay keeps what was typed; an untouched value keeps the rating exact (a scale
    // that divides cannot give every rating back).
    if (fields[0].value != rating_on_scale(rating, scale)) rating = entered;
    if (exit >= 1 && exit <= 4) {
      scale = exit - 1;
      continue;
    }
    if (exit == kStrengthFullButton) {
      full = full ? 0 : 1;
      continue;
    }
    if (exit != kStrengthAccept) return 0;
    // Only ratings of 999 or less are refused; the range alert then redisplays the form.
    if (!full && rating <= 999) {
      // Both limits on the chosen scale; the message is a format from the resource file.
      const int32_t low = rating_on_scale(kLowestRating, scale);
      const int32_t high = rating_on_scale(top_rating(), scale);
      auto text = checked_format(message_text(kMessageRatingRange), {int(low), int(high)});
      alert_message(kMessageRatingRange, 4, text ? text->c_str() : "", nullptr);
      continue;
    }
    int changed = 0;
    // With full strength on, neither the typed rating nor a new scale is stored.
    if (!full && rating != strength_rating) {
      strength_rating = rating;
      rating_scale = scale;
      changed = 1;
    }
    if (full != full_strength) {
      full_strength = full;
      changed = 1;
    }
    return changed;
  }
}

int rating_strength_dialog() {
  const int scale = clamp_scale(rating_scale);
  const int32_t count = rated_game_count;
  // With no rated games the performance is 1000, avoiding a division by zero.
  const int32_t performance = count ? performance_sum / count : 1000;
  auto text = checked_format(message_text(kMessagePerformance),
                             {int(count), int(rating_on_scale(performance, scale)),
                              message_text(kMessageScaleName + scale)});
  FormField fields[1] = {{1, 0, text ? *text : std::string()}};
  if (show_form(kRatingForm, fields, 1) != kRatingFormAccept) return 0;
  strength_rating = std::max(performance, kLowestRating);
  if (benchmark_speed && strength_rating >= top_rating()) full_strength = 1;
  return 1;
}
