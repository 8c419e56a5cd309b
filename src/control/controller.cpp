/*
 * Runs the game's main loop: run_game_controller dispatches one action verb at a time, and each
 * handler returns the next verb. An ordinary move, for example, flows NextTurn → CommitMove →
 * AfterMove → NextTurn. The handlers share file-level state (player_kind, game_state,
 * game_clock_side, beep_pending, position_dirty), which the loop turns into a position
 * notification and a beep before each dispatch. Optional parts such as the file selector, links,
 * collection screen, setup mode and start-up completion come through controller_hooks and are
 * called only when set. reset_game puts back the start position and clears the per-game state.
 */
#include "control/controller.h"

#include <cstdio>
#include <cstring>

#include "control/book_learning.h"
#include "control/control_ui.h"
#include "control/input_poll.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/rated_game.h"
#include "control/replay_links.h"
#include "control/startup.h"
#include "control/test_suite.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board_setup.h"
#include "engine/eval_trace.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/search_report.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "games/game_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "system/heap.h"
#include "system/program_exit.h"
#include "system/program_settings.h"
#include "system/report_log.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/clock_panel.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "control/menu_state.h"
#include "ui/ui_services.h"

// Set whenever the board changes; before the next dispatch the loop sends display_notify(3),
// clears predicted_reply and clears this flag.
uint8_t position_dirty = 0;
// Nonzero while a test run is in progress; in_test_run and current_modes read it.
uint8_t suite_kind = 0;
uint32_t suite_position_number = 0;
uint8_t custom_test_file = 0;
// The view mode restored after the collection screen; it is 1 when the database view was already
// current.
uint16_t saved_view_mode = 1;
// Passed to the game_stepper hook by the keyboard-step verb.
uint8_t stepping_key = 0;
Move committed_move = 0;
ControllerHooks controller_hooks;

namespace {

constexpr int kAlertInfo = 4;
constexpr int kAlertFlagsEnd = 1;
constexpr int kMsgLoadFailed = 14;
constexpr int kMsgRebuildInRatedGame = 160;
constexpr int kMsgHashResized = 176;
constexpr int kMsgLostOnTimeHuman = 161;
constexpr int kMsgLostOnTimeComputer = 162;
constexpr int kMsgAdjournedUnreadable = 14;
constexpr const char* kLastGame = "DATAFILE\\LASTGAME.GAM";
constexpr uint16_t kDatabaseView = 5;
constexpr int kBackgroundTextureSlot = 58;

// Opened only while time_log is set; close_dump_files releases it.
std::unique_ptr<dos::File> time_file;
// The loop sounds one beep when sound is on; with sound off, the request stays pending.
bool beep_pending = false;
// The first NextTurn finishes start-up instead of playing a turn.
bool first_turn = true;
// The ply record the search and commit use. verb_next_turn fills it lazily from root_ply_record,
// and prepare_root_search may replace it.
PlyRecord* root = nullptr;
// Both sides' used ticks when the current turn began; verb_commit subtracts these from the current
// totals.
uint32_t turn_start_used[2] = {0, 0};

bool link_connected() {
  // False when no hook is installed, so an unlinked build never reports a peer.
  return controller_hooks.link_connected && controller_hooks.link_connected();
}
// The opponent given to a human side: the link peer when connected, otherwise the computer.
uint8_t other_kind() { return link_connected() ? kPlayerLink : kPlayerComputer; }
bool in_test_run() { return suite_kind != 0; }
bool both_human() { return player_kind[0] == kPlayerHuman && player_kind[1] == kPlayerHuman; }

// side_kind mirrors the kind of the side to move; it is refreshed at the start of each turn verb
// and after a commit.
void refresh_side_kind() { controller_flags.side_kind = player_kind[game_clock_side.load()]; }

void open_dump_files() {
  // A dump flag is switched off when its file cannot be opened, so later code finds the flag set
  // only while the file exists.
  if (controller_flags.search_dump && !analysis_file) {
    if (auto path = dos::resolve("analysis.dat")) analysis_file = std::fopen(path->c_str(), "wb");
    if (!analysis_file) controller_flags.search_dump = 0;
  }
  if (controller_flags.time_log && !time_file) {
    time_file = dos::File::open("time.dat", "wb");
    if (!time_file) controller_flags.time_log = 0;
  }
}

void close_dump_files() {
  if (analysis_file) {
    std::fclose(analysis_file);
    analysis_file = nullptr;
  }
  time_file.reset();
}

GameModes current_modes() {
  GameModes m;
  m.setup_mode = controller_flags.setup_mode;
  m.rated_game = controller_flags.rated_game;
  m.suite_running = suite_kind != 0;
  m.search_running = controller_flags.search_running;
  m.collection_screen = view_mode == kDatabaseView;
  return m;
}

}  // namespace

void install_controller_game_links() {
  GameLinks links = game_links();
  links.modes = current_modes;
  // used_ticks is indexed by colour, so black=true reads index 1.
  links.mover_clock = [](bool black) { return static_cast<int32_t>(used_ticks[black].load()); };
  set_game_links(links);
  install_replay_links();
}

namespace {

// The end of a game: learning, then the message.
void learn_at_game_end() {
  // Learning is skipped in setup mode, for games of 14 key-history plies or fewer, without a
  // search level, or when no search scores exist.
  if (controller_flags.setup_mode || key_history_ply() <= 14 || controller_flags.no_search_level ||
      last_search_scores.ply == 0)
    return;
  if (player_kind[0] == kPlayerComputer && player_kind[1] == kPlayerComputer) return;
  // Only checkmate scores; there the side to move is mated. A mated computer gives -3 and a mated
  // human +3; every other ending gives 0.
  int result = 0;
  if (game_state == kGameCheckmate)
    result = player_kind[game_clock_side.load()] == kPlayerComputer ? -3 : 3;
  learn_from_game(result);
}

void show_end_message() {
  switch (game_state.load()) {
    case kGameCheckmate: alert_message(10, kAlertFlagsEnd); break;
    case kGameStalemate: alert_message(11, kAlertFlagsEnd); break;
    case kGameFiftyMoves: alert_message(12, kAlertFlagsEnd); break;
    case kGameRepetition: alert_message(13, kAlertFlagsEnd); break;
    // The loser on time is the side to move, and the message depends on whether that side is the
    // computer.
    case kGameLostOnTime:
      alert_message(player_kind[game_clock_side.load()] == kPlayerComputer ? kMsgLostOnTimeComputer
                                                                           : kMsgLostOnTimeHuman,
                    kAlertInfo);
      break;
    default: break;
  }
}

}  // namespace

// Verb 51: the rated game, resumed from the adjourned game when there is one.
ActionVerb start_rated_game_verb() {
  // The adjourned file is deleted only after it loads; a load failure leaves it for another try
  // and starts a fresh game.
  beep_pending = true;
  position_dirty = 1;
  const char* adjourned = adjourned_game_name;
  if (adjourned) {
    if (gam_load(adjourned, true) == 0) {
      reset_clocks();
      suite_kind = 0;
      predicted_reply = 0;
      resign_count = 0;
      game_goto_current();
      // The side to move plays as the settings block recorded it.
      // (A rated game keeps a human on the board: with the computer to move the other side is
      // the human.)
      const int side = game_clock_side.load();
      // Worked case: with white to move and loaded_side_kind set to computer, white becomes the
      // computer and black the human. With a human loaded, the other side becomes other_kind().
      player_kind[side] = loaded_side_kind;
      player_kind[1 - side] =
          loaded_side_kind == kPlayerHuman ? static_cast<uint8_t>(other_kind()) : uint8_t{kPlayerHuman};
      skip_next_animation = 1;
      ui_sync_display_pieces();
      // The file is gone only once its game is back on the board.
      if (auto path = dos::resolve(adjourned)) std::remove(path->c_str());
    } else {
      // Unreadable: the file stays for another try; the user is told.
      alert_message(kMsgAdjournedUnreadable, kAlertInfo, adjourned);
      reset_game();
    }
  } else {
    reset_game();
    // Colours alternate with the game count: an odd count puts the human on white, an even count
    // on black.
    const bool white_human = (rated_game_count & 1) != 0;
    player_kind[0] = white_human ? uint8_t{kPlayerHuman} : other_kind();
    player_kind[1] = white_human ? other_kind() : uint8_t{kPlayerHuman};
  }
  start_rated_game();
  return kVerbNextTurn;
}

// Verb 13: a game chosen with the file selector; a file that cannot be loaded starts a new game.
ActionVerb load_game_verb() {
  // Asks the selector with argument 4. A null or empty answer changes nothing and returns to the
  // turn.
  const char* path = controller_hooks.select_file ? controller_hooks.select_file(4) : nullptr;
  if (!path || !*path) return kVerbNextTurn;
  if (gam_load(path, false) != 0) {
    alert_message(kMsgLoadFailed, kAlertInfo);
    return kVerbNewGame;
  }
  // A loaded game drops the old search scores and prediction; Rebuild then puts its current entry
  // on the board.
  last_search_scores = LastSearchScores{};
  suite_kind = 0;
  predicted_reply = 0;
  return kVerbRebuild;
}

// After a position change, the side to move becomes human and the other side other_kind(). With
// link_exception, a link-versus-computer pairing instead gives the side to move to the computer,
// facing the link. Two humans are left untouched.
void apply_kind_rule(bool link_exception) {
  if (both_human()) return;
  const int side = game_clock_side.load();
  const bool link_vs_computer =
      (player_kind[0] == kPlayerLink && player_kind[1] == kPlayerComputer) ||
      (player_kind[1] == kPlayerLink && player_kind[0] == kPlayerComputer);
  if (link_exception && link_vs_computer) {
    player_kind[side] = kPlayerComputer;
    player_kind[1 - side] = kPlayerLink;
    return;
  }
  player_kind[side] = kPlayerHuman;
  player_kind[1 - side] = static_cast<uint8_t>(other_kind());
}

ScoreHistoryEntry* score_history_entry() {
  // One entry per full move: plies 0 and 1 use entry 0, ply 2k uses entry k. Past
  // kScoreHistorySize the result is null, and callers skip it.
  const int n = key_history_ply() / 2;
  return n < kScoreHistorySize ? &score_history[n] : nullptr;
}

// chess-cd in the printed-and-keyboard link mode starts its first game without book learning.
// The deletion is noted in the start-up log, so the user can see why the learning is gone.
void clear_learning_for_link_mode() {
  // Static, so the deletion happens at most once per program run, on the first reset.
  static bool learning_kept = true;
  if (!kBuild.release || extlink_mode != 1 || !learning_kept) return;
  learning_kept = false;
  char line[64];
  std::snprintf(line, sizeof line, "c232: %d book learning files deleted\n", clear_learning());
  report_log(line);
}

void reset_game() {
  clear_learning_for_link_mode();
  ui_clear_square_marks(0);
  ui_update_player_names(2);
  suite_position_number = 0;
  game_clock_side = 0;
  game_state = kGamePlaying;
  resign_count = 0;
  suite_kind = 0;
  last_search_scores = LastSearchScores{};
  std::memset(score_history, 0, sizeof score_history);
  draw_question_holdoff = 0;
  threat_pending = 0;
  reset_clocks();
  game_clear();
  game_caption[0] = 0;  // a new game shows no loaded game's event
  game_set_start_position(nullptr);
  setup_from_fen(kStartFen);
  setup_previous_move = 0;
  controller_flags.auto_replay = 0;
  // The board is redrawn with clearing only when not in setup mode; the setup flag is cleared
  // after this test reads it.
  if (!controller_flags.setup_mode) ui_refresh_board(1);
  controller_flags.setup_mode = 0;
  predicted_reply = 0;
  controller_flags.skip_record_once = 0;
  controller_flags.rated_game = 0;
  controller_flags.edit_clocks_pending = 0;
  edit_clocks_pending = false;
  resume_game_clock();
  reset_key_ring();
  std::memset(eval_trace, 0, sizeof eval_trace);
  controller_flags.draw_offer_pending = 0;
  reset_learning_game();
}

namespace {

ActionVerb verb_commit(Move move) {
  // Stops the program when a move arrives after the game ended.
  if (game_state != kGamePlaying) internal_error("cannot move after end of game");
  committed_move = move;
  const int mover = game_clock_side.load();
  // Ticks both sides used since the turn began: with totals of 100+200 at the start and 100+260
  // now, took is 60.
  const int32_t took = static_cast<int32_t>(used_ticks[0].load() + used_ticks[1].load() -
                                            turn_start_used[0] - turn_start_used[1]);
  add_move_time_bonus(took, mover);
  uint8_t check = 0;
  // A null root falls back to root_ply_record. The record two plies back supplies its next_list
  // only when it lies at or above ply_base; otherwise null is passed.
  commit_move(committed_move, root ? root : root_ply_record(), &check,
              (root ? root : root_ply_record()) - 2 >= ply_base
                  ? ((root ? root : root_ply_record()) - 2)->next_list
                  : nullptr,
              -1);
  learning_check();
  // LASTGAME.GAM is saved only outside the database view, with a current entry and at least one
  // ply.
  if (controller_hooks.safety_save && view_mode != kDatabaseView && current_entry != kNoEntry &&
      ply_count > 0)
    gam_save(kLastGame, false);
  // A move that came over the link is not sent back, nor does it make our side the peer.
  if (link_connected() && player_kind[mover] != kPlayerLink) {
    player_kind[1 - mover] = kPlayerLink;
    if (controller_hooks.link_send_move) controller_hooks.link_send_move(committed_move);
  }
  if (controller_hooks.extlink_send_move) controller_hooks.extlink_send_move(committed_move);
  ui_sync_display_pieces();
  ui_highlight_move(committed_move);
  game_show_comment();
  // In a test run the suite result picks the next verb, and the side to move is not switched.
  if (in_test_run()) return record_suite_result(&committed_move);
  game_clock_side = static_cast<uint8_t>(1 - mover);
  refresh_side_kind();
  if (player_kind[game_clock_side.load()] == kPlayerHuman) beep_pending = true;
  return kVerbAfterMove;
}

ActionVerb verb_after_move() {
  refresh_side_kind();
  // In a test run the current entry's position is put on the board; one that cannot be
  // loaded counts unsolved.
  while (in_test_run() && !setup_suite_position()) {
    // Each suite entry that fails to load is scored unsolved, until one loads or the results verb
    // ends the run.
    if (record_suite_result(nullptr) == kVerbSuiteResults) return kVerbSuiteResults;
  }
  display_notify(1);
  // A confirmed threat warning takes the move back instead of continuing.
  if (threat_pending && threat_warning()) return kVerbTakeBack;
  // A claimable draw is put to the user, and the answer becomes the game state.
  if (game_state == kGameDrawClaimable) game_state = static_cast<uint8_t>(ask_draw_claim());
  if (game_state == kGamePlaying)
    game_state = static_cast<uint8_t>(
        prepare_root_search(player_kind[game_clock_side.load()], &root, nullptr, 1));
  if (game_state != kGamePlaying) {
    learn_at_game_end();
    display_notify(8, 1);
    ui_redraw_panels(0x100, 0);
    // An unrated automatic match logs the result and starts a new game without the end message.
    if (automatic_match && !controller_flags.rated_game) {
      if (controller_hooks.log_match_result) controller_hooks.log_match_result();
      return kVerbNewGame;
    }
    show_end_message();
    end_rated_game();
  } else {
    ui_redraw_panels(0x100, 1);
  }
  display_notify(1);
  if (controller_hooks.extlink_new_position) controller_hooks.extlink_new_position();
  if (player_kind[game_clock_side.load()] == kPlayerHuman) {
    beep_pending = true;
    if (!controller_flags.auto_replay && !both_human()) display_notify(4);
  }
  return kVerbNextTurn;
}

ActionVerb verb_next_turn(Move* move) {
  refresh_side_kind();
  if (game_state != kGamePlaying) {
    controller_flags.auto_replay = 0;
    engine_interruptible = false;
    // The SUITE.RES run goes on by itself: a position without a move to play failed.
    if (controller_flags.suite_from_results) {
      // In the results-file run, a finished game records no move (0) and moves to the next
      // position.
      append_suite_result(0);
      return kVerbNextPosition;
    }
    return static_cast<ActionVerb>(wait_for_verb(move));
  }
  if (controller_flags.auto_replay) {
    // During auto replay, input stops the replay and returns its verb with the polled move.
    // Otherwise the game steps forward while it can, then stops at AfterMove.
    const ActionVerb v = auto_replay_wait();
    if (v) {
      controller_flags.auto_replay = 0;
      *move = polled_move;
      return v;
    }
    if (game_can_step_forward()) return kVerbStepForward;
    controller_flags.auto_replay = 0;
    return kVerbAfterMove;
  }
  if (controller_flags.rated_game || automatic_match) forfeit_limit = compute_forfeit_limit();
  // A hook value of 0 means AfterMove. Without the hook, the database view goes straight to the
  // collection screen.
  if (first_turn) {
    first_turn = false;
    if (controller_hooks.complete_startup) {
      const int v = controller_hooks.complete_startup();
      return static_cast<ActionVerb>(v ? v : kVerbAfterMove);
    }
    clear_startup_flag();
    if (view_mode == kDatabaseView) return kVerbDatabase;
    return kVerbAfterMove;
  }
  turn_start_used[0] = used_ticks[0].load();
  turn_start_used[1] = used_ticks[1].load();
  ScoreHistoryEntry* entry = score_history_entry();
  // 0x8000 - 0x8000 is 0, so the entry's score is cleared before the turn.
  if (entry) entry->score = static_cast<int16_t>(0x8000 - 0x8000);
  if (!root) root = root_ply_record();
  ActionVerb verb = controller_flags.side_kind == kPlayerComputer ? computer_turn(move, root)
                                                                   : human_turn(move, root);
  // Fetched again after the turn; the move is stored only when one was committed.
  entry = score_history_entry();
  if (entry && verb == kVerbCommitMove) entry->move = *move;
  // Abandoning a game for a new one learns under the same conditions as learn_at_game_end, with
  // kLearnAbandonedGame as the result.
  if (verb == kVerbNewGame && !controller_flags.setup_mode && key_history_ply() > 14 &&
      !controller_flags.no_search_level && !(player_kind[0] == kPlayerComputer &&
                                             player_kind[1] == kPlayerComputer) &&
      last_search_scores.ply)
    learn_from_game(kLearnAbandonedGame);
  // Results-file run: each turn records its move (0 when none was committed) and moves on to the
  // next position. The results verb itself ends the run with a new game.
  if (controller_flags.suite_from_results) {
    if (verb == kVerbSuiteFromResults) {
      controller_flags.suite_from_results = 0;
      return kVerbNewGame;
    }
    append_suite_result(verb == kVerbCommitMove ? *move : 0);
    return kVerbNextPosition;
  }
  // A zero verb from the turn means another turn.
  return verb ? verb : kVerbNextTurn;
}

ActionVerb verb_new_game(bool first_pass) {
  // The first game of the run shows no notice and sounds no beep.
  if (!first_pass) {
    if (controller_hooks.show_notice) controller_hooks.show_notice();
    beep_pending = true;
  }
  reset_game();
  if (!both_human()) {
    // Worked case: kinds (human, link) are not a link-versus-computer pairing, so white becomes
    // human and black other_kind(), which is the link when connected.
    const bool link_vs_computer =
        (player_kind[0] == kPlayerLink || player_kind[1] == kPlayerLink) &&
        (player_kind[0] == kPlayerComputer || player_kind[1] == kPlayerComputer);
    player_kind[0] = link_vs_computer ? kPlayerComputer : kPlayerHuman;
    player_kind[1] = static_cast<uint8_t>(other_kind());
  }
  position_dirty = 1;
  if (automatic_match && controller_hooks.printer_new_game) controller_hooks.printer_new_game();
  if (controller_hooks.game_started) controller_hooks.game_started();
  return kVerbAfterMove;
}

ActionVerb verb_rebuild() {
  // A rated game refuses the rebuild with a message, but still marks the position and returns
  // AfterMove.
  if (controller_flags.rated_game) {
    alert_message(kMsgRebuildInRatedGame, kAlertInfo);
  } else {
    game_goto_current();
    apply_kind_rule(true);
    skip_next_animation = 1;
    ui_sync_display_pieces();
    ui_clear_square_marks(1);
  }
  position_dirty = 1;
  controller_flags.draw_offer_pending = 0;
  return kVerbAfterMove;
}

}  // namespace

// chess-cd shows the collection screen without the background texture and on the plain board;
// the two settings come back afterwards.
namespace {

struct BoardLook {
  uint8_t no_texture = 0;
  uint8_t plain = 0;
};

[[maybe_unused]] BoardLook plain_look_for_collections() {
  // Saves the two settings, then frees the texture image only if it is loaded.
  const BoardLook saved{no_background_texture, plain_board};
  no_background_texture = 1;
  if (background_texture_loaded()) FreeImage(&image_table[kBackgroundTextureSlot]);
  plain_board = 1;
  return saved;
}

[[maybe_unused]] void restore_look(const BoardLook& saved) {
  no_background_texture = saved.no_texture;
  plain_board = saved.plain;
}

}  // namespace

// chess-cd has no results-file suite run and no idle verb.
bool verb_exists(ActionVerb verb) {
  // Non-release builds accept every verb.
  return !kBuild.release || (verb != kVerbSuiteFromResults && verb != kVerbIdle);
}

ActionVerb verb_database() {
  free_hash_tables();
  saved_view_mode = view_mode == kDatabaseView ? 1 : static_cast<uint16_t>(view_mode);
  view_mode = kDatabaseView;
  BoardLook look;
  // In non-release builds look keeps its defaults and is never used.
  if constexpr (kBuild.release) look = plain_look_for_collections();
  const ActionVerb v = controller_hooks.collection_screen ? controller_hooks.collection_screen() : 0;
  // The database commands pause the game clock; it runs again once the board is back.
  resume_game_clock();
  if (v == kVerbQuit) {
    // The profile saved at exit keeps the user's texture and board, not the screen's.
    if constexpr (kBuild.release) restore_look(look);
    return kVerbQuit;
  }
  // The saved mode comes back only if the collection screen left the database view set.
  if (view_mode == kDatabaseView) {
    view_mode = static_cast<int16_t>(saved_view_mode);
    if constexpr (kBuild.release) {
      restore_look(look);
      // A texture freed for the collection screen is reloaded through load_piece_sets.
      if (!no_background_texture && !background_texture_loaded()) CONTROL_UI(load_piece_sets)();
    }
  }
  ui_apply_view_mode(1);
  allocate_hash_tables();
  // A zero result from the collection screen rebuilds the board.
  return v ? v : kVerbRebuild;
}

namespace {

// The background texture switched off (its image freed) or on again (the sets reloaded).
ActionVerb verb_background_texture() {
  if (background_texture_loaded()) {
    no_background_texture = 1;
    FreeImage(&image_table[kBackgroundTextureSlot]);
    // Setting applied_view_mode to 0xFFFF makes it differ from any mode, so the apply redraws
    // fully.
    applied_view_mode = static_cast<int16_t>(0xFFFF);
    ui_apply_view_mode(1);
  } else {
    no_background_texture = 0;
    CONTROL_UI(load_piece_sets)();
    ui_apply_view_mode(0);
  }
  return kVerbNextTurn;
}

void quit_controller() {
  if (controller_flags.rated_game) {
    // A leave returning 0 marks the game adjourned and restores the settings; the rated game ends
    // either way.
    if (leave_rated_game() == 0) {
      game_state = kGameResignedOrAdjourned;
      restore_after_rated_game();
    }
    end_rated_game();
  }
  close_dump_files();
}

}  // namespace

// Resets the per-run flags, installs the links, input polling, time and suite interfaces, and
// opens the dump files, then dispatches verbs until Quit returns 0.
int run_game_controller() {
  bool first_pass = true;
  first_turn = true;
  controller_flags.pv_print = 0;
  controller_flags.reserved1 = controller_flags.reserved2 = 0;
  controller_flags.key_dump = 0;
  controller_flags.time_log = 0;
  controller_flags.auto_replay = 0;
  engine_interruptible = false;
  controller_flags.edit_clocks_pending = 0;
  controller_flags.search_dump = search_dump;
  controller_flags.personality_dump = personality_dump;
  position_dirty = 0;
  edit_clocks_interval = 0;
  install_controller_game_links();
  install_input_poll();
  install_time_interfaces();
  install_suite_tracking();
  open_dump_files();
  notation_set_letters(message_text(21), message_text(159));
  UI_SERVICE(set_pointer_shape)(0);
  resume_game_clock();
  // Cleared so that the first turn fetches root_ply_record.
  root = nullptr;
  ActionVerb verb = kVerbNewGame;
  Move move = 0;
  for (;;) {
    if constexpr (!kBuild.release) check_heap("Heap - Main Search");
    if (position_dirty) {
      display_notify(3);
      position_dirty = 0;
      predicted_reply = 0;
    }
    if (beep_pending && sound_on) {
      CONTROL_UI(beep)();
      beep_pending = false;
    }
    // A pending resize rebuilds the hash tables before the verb runs and clears the request.
    if (controller_hooks.hash_resize_pending && *controller_hooks.hash_resize_pending) {
      free_hash_tables();
      allocate_hash_tables();
      *controller_hooks.hash_resize_pending = 0;
      alert_message(kMsgHashResized, kAlertInfo);
    }
    check_clock_edit();
    // Rejects a verb outside 1..kVerbLast or one this build lacks.
    if (verb < 1 || verb > kVerbLast || !verb_exists(verb))
      internal_error("bad action verb or missing break");
    ActionVerb next = kVerbNextTurn;
    switch (verb) {
      case kVerbCommitMove: next = verb_commit(move); break;
      case kVerbNewGame:
        next = verb_new_game(first_pass);
        break;
      case kVerbAfterMove: next = verb_after_move(); break;
      case kVerbNextTurn: next = verb_next_turn(&move); break;
      case kVerbQuit:
        quit_controller();
        return 0;
      case kVerbRedraw:
        beep_pending = false;
        position_dirty = 1;
        next = game_state == kGamePlaying ? kVerbAfterMove : kVerbNextTurn;
        break;
      case kVerbStepBack: {
        const int e = game_prev_entry();
        // A negative result means before the first move, stored as kNoEntry.
        current_entry = e < 0 ? kNoEntry : static_cast<uint16_t>(e);
        if (controller_hooks.extlink_send_move && current_entry != kNoEntry)
          controller_hooks.extlink_send_move(current_game.moves[current_entry]);
        next = kVerbRebuild;
        break;
      }
      case kVerbStepForward: {
        const int e = game_next_entry();
        // At the last entry nothing moves, and the turn continues.
        if (e < 0) {
          next = kVerbNextTurn;
          break;
        }
        game_set_current_entry(static_cast<uint16_t>(e));
        if (controller_hooks.extlink_send_move)
          controller_hooks.extlink_send_move(current_game.moves[e]);
        next = kVerbRebuild;
        break;
      }
      case kVerbAutoReplay:
        controller_flags.auto_replay = 1;
        next = kVerbNextTurn;
        break;
      case kVerbToStart:
        current_entry = kNoEntry;
        next = kVerbRebuild;
        break;
      case kVerbLoadGame: next = load_game_verb(); break;
      case kVerbRatingTest:
      case kVerbTestSuite:
        // The test kind passed is 1 for the rating test and 2 for the suite.
        next = start_test_run(verb == kVerbRatingTest ? 1 : 2);
        break;
      case kVerbSuiteResults:
        show_suite_results();
        player_kind[0] = kPlayerHuman;
        player_kind[1] = kPlayerComputer;
        suite_position_number = 0;
        suite_kind = 0;
        next = kVerbNewGame;
        break;
      case kVerbSkipPosition:
        // Outside a test run, skipping only returns to the turn.
        next = in_test_run() ? record_suite_result(nullptr) : kVerbNextTurn;
        beep_pending = false;
        break;
      case kVerbEditClocks:
        controller_flags.edit_clocks_pending = 1;
        edit_clocks_pending = true;
        next = kVerbNextTurn;
        break;
      case kVerbSetupMode:
        next = controller_hooks.run_setup_mode ? controller_hooks.run_setup_mode() : kVerbNextTurn;
        predicted_reply = 0;
        beep_pending = true;
        position_dirty = 1;
        apply_kind_rule(false);
        break;
      case kVerbProfileChanged:
        load_profile(current_profile);
        // Makes applied_view_mode differ from view_mode (0 when the mode is nonzero, 1 when it is
        // 0), so the apply redraws.
        applied_view_mode = view_mode == 0 ? 1 : 0;
        ui_apply_view_mode(1);
        next = kVerbNextTurn;
        break;
      case kVerbRebuild: next = verb_rebuild(); break;
      case kVerbNextPosition: next = next_test_position(); break;
      case kVerbReloadPieceSets:
        ui_apply_view_mode(0);
        next = kVerbNextTurn;
        break;
      case kVerbDatabase: next = verb_database(); break;
      case kVerbTakeBack:
        game_take_back();
        next = kVerbRebuild;
        break;
      case kVerbSuiteFromResults:
        count_suite_results();
        controller_flags.suite_from_results = 1;
        // The computer plays both sides for the results-file run.
        player_kind[0] = player_kind[1] = kPlayerComputer;
        next = kVerbNextPosition;
        break;
      case kVerbIdle:
        // Nothing produces it; treated as no verb.
        next = kVerbNextTurn;
        break;
      case kVerbBothHuman:
        player_kind[0] = player_kind[1] = kPlayerHuman;
        position_dirty = 1;
        next = game_state == kGamePlaying ? kVerbAfterMove : kVerbNextTurn;
        break;
      case kVerbRatedGame: next = start_rated_game_verb(); break;
      case kVerbSettingsChanged:
        show_time_control_status(0, 0);
        ui_redraw_info_panels();
        ui_update_clocks(1);
        next = kVerbAfterMove;
        break;
      case kVerbKeyboardStep:
        if (controller_hooks.game_stepper) controller_hooks.game_stepper(stepping_key);
        apply_kind_rule(true);
        position_dirty = 1;
        next = kVerbAfterMove;
        break;
      case kVerbBackgroundTexture: next = verb_background_texture(); break;
      default:
        internal_error("bad action verb or missing break");
    }
    // From here on NewGame shows the notice and beeps.
    first_pass = false;
    verb = next;
  }
}
