/*
 * Runs a rated game from the question before it to its result. ask_rated_game charges a
 * provisional loss up front, so a game that is never finished still counts. end_rated_game takes
 * that loss back before it counts the real result, so each game is counted once. start_rated_game
 * swaps in fixed play, hash, book and style settings and keeps the user's in a file-local record;
 * restore_after_rated_game puts them back once. The performance rating is a running sum of
 * opponent ratings, each moved by 400 for a win or loss, divided by the game count.
 */
#include "control/rated_game.h"

#include <algorithm>
#include <cstring>

#include "control/cd_data.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/player_kinds.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/speed_benchmark.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "engine/hash_tables.h"
#include "games/gam_file.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/game_clock.h"
#include "ui/layout.h"

// Set to kAdjournedGameFile only when the user chooses to resume; cleared at each question and
// after each rated game ends.
const char* adjourned_game_name = nullptr;
// Nonzero from a charge in this run until its take-back, so the take-back subtracts exactly what
// was added. Example: charged at 1500, the sum gains 1100; if the strength is later set to 1700,
// the take-back still adds 400 - 1500 = -1100.
int32_t provisional_loss_rating = 0;
// Written only by apply_gam_settings, from the clock side recorded in a loaded game.
uint8_t loaded_side_kind = kPlayerHuman;

namespace {

constexpr int kAskRatedForm = 53;
constexpr int kResumeForm = 69;
constexpr int kLeaveNewForm = 70;
constexpr int kLeaveResumedForm = 71;

// A rated game's tables are sized the same on every machine, not from all the free memory:
// the ratings stay comparable between machines and sessions, and every search clears the whole
// table, which must stay quick however much memory the machine has. The sizes are the largest
// the automatic setting ever takes; allocation halves them when memory is short.
constexpr int32_t kRatedHashSize = static_cast<int32_t>(kMainHashLimits.automatic_maximum);
constexpr int32_t kRatedPawnHashSize = static_cast<int32_t>(kPawnHashLimits.automatic_maximum);

// The user's settings while a rated game runs.
struct SavedSettings {
  bool saved = false;
  uint8_t playing_mode;
  int32_t hash_size;
  int32_t pawn_hash_size;
  uint8_t books_used;
  uint8_t variety;
  uint8_t book_mode;
  char user_book[kProfilePathSize];  // chess-cd: the user book before the rated game
};
SavedSettings saved;

// which is 0 win, 1 loss, 2 draw, so the three counts must sit one after another from offset in
// profile_results.
void count_result(int offset, int which) { ++profile_results[offset + which]; }

// Records whether the side to move is human; & 1 keeps the player_kind index at 0 or 1.
void collect_gam_settings(GamSettings* out) {
  out->clock_side_human = player_kind[game_clock_side.load() & 1] == kPlayerHuman;
  out->strength_rating = strength_rating;
  out->full_strength = full_strength;
  out->playing_mode = controller_flags.playing_mode;
  out->game_seconds = time_control.game_seconds;
  std::copy(time_control.control_seconds, time_control.control_seconds + 3, out->control_seconds);
  std::copy(time_control.control_moves, time_control.control_moves + 3, out->control_moves);
  out->exact_seconds = time_control.exact_seconds;
  out->clock_option = time_control.clock_option;
  out->bonus_seconds = time_control.bonus_seconds;
}

// The clock side's kind goes to loaded_side_kind, not to player_kind. The strength is rebuilt from
// the restored rating.
void apply_gam_settings(const GamSettings& in) {
  loaded_side_kind = in.clock_side_human ? kPlayerHuman : kPlayerComputer;
  strength_rating = in.strength_rating;
  full_strength = in.full_strength;
  set_strength_from_rating(strength_rating);
  controller_flags.playing_mode = in.playing_mode;
  time_control.game_seconds = in.game_seconds;
  std::copy(in.control_seconds, in.control_seconds + 3, time_control.control_seconds);
  std::copy(in.control_moves, in.control_moves + 3, time_control.control_moves);
  time_control.exact_seconds = in.exact_seconds;
  time_control.clock_option = in.clock_option;
  time_control.bonus_seconds = in.bonus_seconds;
}

}  // namespace

// The opponent rating is the benchmark speed's rating at full strength, else the set rating; the
// loss itself is counted and saved by update_performance_rating.
void charge_provisional_loss() {
  provisional_loss_rating = full_strength ? rating_at_speed(benchmark_speed) : strength_rating;
  update_performance_rating(kPerformanceLoss);
}

// Integer division truncates: a sum of 3301 over 2 games gives 1650.
int32_t performance_rating() {
  return rated_game_count ? performance_sum / rated_game_count : 1000;
}

// Even count gives Black. Example: before the first game the count is 0; the provisional loss
// makes it 1, so the user is White. The take-back and result leave it at 1, and the next charge
// makes it 2, so the user is Black.
int rated_game_human_colour() { return (rated_game_count & 1) ? 0 : 1; }

// Example: opponent 1600, a win adds 2000, a loss 1200, a draw 1600, each adding one game. An
// unknown kind returns without saving the profile.
void update_performance_rating(int kind) {
  const int32_t opponent = full_strength ? rating_at_speed(benchmark_speed) : strength_rating;
  switch (kind) {
    case kPerformanceWin:
      performance_sum += opponent + 400;
      ++rated_game_count;
      break;
    case kPerformanceLoss:
      performance_sum += opponent - 400;
      ++rated_game_count;
      break;
    case kPerformanceDraw:
      performance_sum += opponent;
      ++rated_game_count;
      break;
    case kPerformanceTakeBackLoss:
      // Taken back with the rating it was charged with (the strength may have changed since);
      // today's when this run did not charge it (an adjourned game of an earlier run).
      if (rated_game_count != 0) {
        // The count guard keeps a take-back from driving the count below zero.
        // provisional_loss_rating is cleared even when nothing is taken back.
        performance_sum += 400 - (provisional_loss_rating ? provisional_loss_rating : opponent);
        --rated_game_count;
      }
      provisional_loss_rating = 0;
      break;
    default:
      return;
  }
  save_profile(-1);
}

// Declining the first form returns kVerbNone and charges nothing. A resumed game charges nothing
// new: its loss was charged when it began and still stands. Declining to resume deletes the
// adjourned game, whose loss stays, and charges one for the new game.
int ask_rated_game() {
  if (show_form(kAskRatedForm) != 1) return kVerbNone;
  adjourned_game_name = nullptr;
  if (dos::file_exists(kAdjournedGameFile)) {
    if (show_form(kResumeForm) == 1) {
      adjourned_game_name = kAdjournedGameFile;
      return kVerbRatedGame;
    }
    charge_provisional_loss();
    dos::remove_file(kAdjournedGameFile);
    return kVerbRatedGame;
  }
  // The provisional loss: it stands if the game is never finished.
  charge_provisional_loss();
  return kVerbRatedGame;
}

// The playing mode is forced to tournament unless it is whole-game or tournament. Hash sizes are
// set before allocate_hash_tables, which sizes the tables from them.
void start_rated_game() {
  rated_game = 1;
  saved.saved = true;
  saved.playing_mode = controller_flags.playing_mode;
  if (controller_flags.playing_mode != kModeWholeGame &&
      controller_flags.playing_mode != kModeTournament)
    controller_flags.playing_mode = kModeTournament;
  // A view mode other than 0 or 1 becomes 1; restore_after_rated_game does not bring it back.
  if (view_mode != 0 && view_mode != 1) {
    ui_set_view_mode(1, 1);
  }
  saved.hash_size = hash_size_setting;
  saved.pawn_hash_size = pawn_hash_size_setting;
  hash_size_setting = kRatedHashSize;
  pawn_hash_size_setting = kRatedPawnHashSize;
  allocate_hash_tables();
  saved.books_used = books_used;
  books_used = 1;
  if constexpr (kBuild.release) {
    // Rated games use the disc's large book.
    books_used = kCdBooksUsed;
    // The user's book path is copied before cd_large_book_path overwrites it.
    std::memcpy(saved.user_book, user_book_path, sizeof saved.user_book);
    cd_large_book_path(user_book_path, sizeof user_book_path);
  }
  saved.variety = book_variety;
  book_variety = 50;
  saved.book_mode = book_mode;
  // Clears bits 6 and 7 of book_mode; the user's full value is saved just above.
  book_mode &= static_cast<uint8_t>(~0xC0);
  // The user's style must be written before the default style replaces it; restore reads it back
  // from this file.
  write_style(kRatedStyleFile);
  load_default_style();
}

// Does nothing unless a start has run since the last restore. The tables are reallocated at the
// user's sizes, and the style file written at the start is read back and rescaled.
void restore_after_rated_game() {
  if (!saved.saved) return;
  controller_flags.playing_mode = saved.playing_mode;
  hash_size_setting = saved.hash_size;
  pawn_hash_size_setting = saved.pawn_hash_size;
  allocate_hash_tables();
  books_used = saved.books_used;
  if constexpr (kBuild.release) std::memcpy(user_book_path, saved.user_book, sizeof user_book_path);
  book_variety = saved.variety;
  book_mode = saved.book_mode;
  read_style(kRatedStyleFile);
  apply_style_scaling();
  saved.saved = false;
}

// Asks only while the game is still playing. For a new game, 3 cancels, 1 gives up, and any other
// answer adjourns. Adjourning saves the game and clears rated_game, so end_rated_game neither
// takes back its provisional loss nor counts it as rated. A resumed game offers no adjourning: 2
// cancels and anything else gives up. Returns 3 after restoring the settings.
int leave_rated_game() {
  if (game_state.load() == kGamePlaying) {
    if (!adjourned_game_name) {
      const int exit = show_form(kLeaveNewForm);
      if (exit == 3) return 0;
      if (exit == 1) {
        game_state.store(kGameResignedOrAdjourned);
      } else {
        gam_save(kAdjournedGameFile, true);
        rated_game = 0;
      }
    } else {
      const int exit = show_form(kLeaveResumedForm);
      if (exit == 2) return 0;
      game_state.store(kGameResignedOrAdjourned);
    }
  }
  restore_after_rated_game();
  return 3;
}

// The take-back comes first, so a rated resignation ends with one loss, not two. Checkmate and
// loss on time go against the side to move, so they count as a loss when that side is human. For
// any state not listed nothing is counted, though a rated game's provisional loss has already been
// taken back.
void end_rated_game() {
  const bool rated = rated_game != 0;
  if (rated) update_performance_rating(kPerformanceTakeBackLoss);
  const int offset = rated ? kRatedWins : kUnratedWins;
  const bool human_to_move = player_kind[game_clock_side.load() & 1] == kPlayerHuman;
  int kind = 0;
  switch (game_state.load()) {
    case kGameCheckmate:
    case kGameLostOnTime:
      kind = human_to_move ? kPerformanceLoss : kPerformanceWin;
      break;
    case kGameComputerResigned:
      kind = kPerformanceWin;
      break;
    case kGameStalemate:
    case kGameDrawAgreed:
    case kGameFiftyMoves:
    case kGameRepetition:
      kind = kPerformanceDraw;
      break;
    case kGameResignedOrAdjourned:
      kind = kPerformanceLoss;
      break;
    default:
      break;
  }
  if (kind) {
    // Maps win to 0, loss to 1 and draw to 2, matching the order in count_result.
    count_result(offset, kind == kPerformanceWin ? 0 : kind == kPerformanceLoss ? 1 : 2);
    if (rated) update_performance_rating(kind);
  }
  save_profile(-1);
  if (rated) {
    // When the dialog returns true, the strength is set again from strength_rating.
    if (rating_strength_dialog()) set_strength_from_rating(strength_rating);
    rated_game = 0;
    adjourned_game_name = nullptr;
  }
}

// Hooks the collect and apply functions into saved-game writing and reading.
void install_gam_settings_link() {
  GamSettingsLink link;
  link.collect = collect_gam_settings;
  link.apply = apply_gam_settings;
  set_gam_settings_link(link);
}
