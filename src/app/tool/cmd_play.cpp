// chesstool play --white computer|human|link --black computer|human|link [--mode M]
//   [--seconds N] [--moves "e2e4 e7e5 ..."] [--games N] [--fen FEN] [--nodes-per-ms K]
//   [--link DIR --name NAME] --out FILE.pgn
// Plays games with the real controller on the headless platform and its virtual clock. The
// human sides type their moves (four characters, a fifth for the promotion piece) from --moves
// in turn through the keyboard; a game whose human side has no move left ends unfinished.
// With --link the tool first connects the shared-directory link through DIR (a DOS name) and the
// side "link" is played by the program at the other end; the human side then types the move of
// --moves at the game's ply, so both ends take the same list, and the game ends unfinished
// once the list is played out.
// Every game is appended to FILE.pgn with its result, and a line per game goes to stdout:
//   game N: RESULT state S plies P [alerts: M ...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tool/tool.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/link_commands.h"
#include "control/profile_settings.h"
#include "control/shared_link.h"
#include "control/playing_style.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/search_interfaces.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/rules_fen.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "system/random.h"

namespace {

struct PlayOptions {
  uint8_t kinds[2] = {kPlayerComputer, kPlayerComputer};
  int mode = 5;
  int seconds = 1;
  std::vector<std::string> moves;
  int games = 1;
  std::string fen;
  std::string out;
  int nodes_per_ms = 10;
  std::string link;
  std::string name = "Tool";
};

PlayOptions g_options;
std::ofstream g_out;
size_t g_next_move = 0;
int g_pushed_for_ply = -1;
int g_games_done = 0;
int g_stalled_polls = 0;
int g_promotion_exit = 4;
bool g_failed = false;
int g_results[5] = {};
int g_states[11] = {};

// Infinite mode has no limit of its own: the tool stops each search after this many seconds
// of the side's clock so that a game ends.
constexpr int kInfiniteCapSeconds = 2;
bool (*g_time_up_after_iteration)() = nullptr;
bool (*g_time_up_in_node)() = nullptr;

uint32_t seconds_used_this_turn() {
  const int side = game_clock_side.load();
  return (used_ticks[side].load() - turn_start_ticks[side]) / 18;
}
bool capped_after_iteration() {
  if (g_time_up_after_iteration && g_time_up_after_iteration()) return true;
  return seconds_used_this_turn() >= static_cast<uint32_t>(kInfiniteCapSeconds);
}
bool capped_in_node() {
  if (g_time_up_in_node && g_time_up_in_node()) return true;
  return seconds_used_this_turn() >= static_cast<uint32_t>(2 * kInfiniteCapSeconds);
}

int result_code(int state) {
  const int side = game_clock_side.load();  // the side to move when the game ended
  switch (state) {
    case kGameCheckmate:
    case kGameComputerResigned:
    case kGameResignedOrAdjourned:
    case kGameLostOnTime:
      return side == 0 ? 3 : 2;
    case kGameStalemate:
    case kGameDrawAgreed:
    case kGameFiftyMoves:
    case kGameRepetition:
    case kGameDrawClaimable:
      return 1;
    default:
      return 4;
  }
}

const char* kind_name(uint8_t kind) {
  return kind == kPlayerHuman ? "Human" : kind == kPlayerLink ? "Link" : "Computer";
}

// The game has ended (or cannot go on): written out; then the next game or the end.
int finish_game(int state) {
  current_game.result = static_cast<uint8_t>(result_code(state));
  std::snprintf(current_game.white, sizeof current_game.white, "%s",
                kind_name(g_options.kinds[0]));
  std::snprintf(current_game.black, sizeof current_game.black, "%s",
                kind_name(g_options.kinds[1]));
  const std::string text = pgn_game_text(current_game);
  if (text.empty()) {
    std::fprintf(stderr, "chesstool play: game %d does not export\n", g_games_done + 1);
    g_failed = true;
  }
  g_out << text;
  g_out.flush();
  ++g_games_done;
  ++g_results[current_game.result];
  ++g_states[state];
  std::printf("game %d: %s state %d plies %d", g_games_done, kPgnResultTexts[current_game.result],
              state, static_cast<int>(ply_count));
  const auto& alerts = control_ui_record().alerts;
  if (!alerts.empty()) {
    std::printf(" alerts:");
    for (const RecordedAlert& a : alerts) std::printf(" %d", a.message);
  }
  std::printf("\n");
  std::fflush(stdout);
  control_ui_record().alerts.clear();
  return g_games_done >= g_options.games ? kVerbQuit : kVerbNewGame;
}

// The tool is the outside world: it types the human's moves and ends each game.
int tool_poll(Move*) {
  if (game_state != kGamePlaying) return finish_game(game_state);
  const int ply = ply_count;
  if (!g_options.link.empty()) {
    if (ply >= static_cast<int>(g_options.moves.size())) return finish_game(kGamePlaying);
    g_next_move = static_cast<size_t>(ply);
  }
  const int side = game_clock_side.load();
  if (player_kind[side] != kPlayerHuman) return 0;
  if (ply == g_pushed_for_ply) {
    if (platform::headless::script_done() && !platform::key_available() && ++g_stalled_polls > 40) {
      std::fprintf(stderr, "chesstool play: move '%s' is not legal here\n",
                   g_options.moves[g_next_move - 1].c_str());
      g_failed = true;
      return finish_game(kGamePlaying);
    }
    return 0;
  }
  if (g_next_move >= g_options.moves.size()) return finish_game(kGamePlaying);
  const std::string& m = g_options.moves[g_next_move++];
  g_promotion_exit = 4;
  if (m.size() == 5) {
    const std::string pieces = "nbrq";
    const size_t p = pieces.find(static_cast<char>(std::tolower(m[4])));
    g_promotion_exit = p == std::string::npos ? 4 : static_cast<int>(p) + 1;
  }
  g_pushed_for_ply = ply;
  g_stalled_polls = 0;
  platform::headless::push_text(m.substr(0, 4));
  return 0;
}

int tool_form(int form, FormField*, int) {
  if (form == 5) return g_promotion_exit;
  return 0;
}

void tool_game_started() {
  player_kind[0] = g_options.kinds[0];
  player_kind[1] = g_options.kinds[1];
  g_pushed_for_ply = -1;
  if (g_options.moves.size() && g_games_done > 0) g_next_move = 0;
  if (!g_options.fen.empty()) {
    PositionRecord record{};
    std::string error;
    fen_placement_to_record(g_options.fen, &record, &error);
    game_set_start_position(&record);
    const SetupResult r = setup_from_fen(g_options.fen);
    setup_previous_move = r.previous_move;
    game_clock_side = static_cast<uint8_t>(side_to_move());
  }
  controller_flags.playing_mode = static_cast<uint8_t>(g_options.mode);
  if (g_options.mode == kModeInfinite && search_interfaces.time_up_after_iteration != capped_after_iteration) {
    g_time_up_after_iteration = search_interfaces.time_up_after_iteration;
    g_time_up_in_node = search_interfaces.time_up_in_node;
    search_interfaces.time_up_after_iteration = capped_after_iteration;
    search_interfaces.time_up_in_node = capped_in_node;
  }
}

bool connect_link() {
  install_shared_link();
  link_directory = g_options.link;
  std::snprintf(human_player_name[0], sizeof human_player_name[0], "%s", g_options.name.c_str());
  return link_connect() == 1;
}

bool parse_kind(const std::string& text, uint8_t* kind) {
  if (text == "computer") *kind = kPlayerComputer;
  else if (text == "human") *kind = kPlayerHuman;
  else if (text == "link") *kind = kPlayerLink;
  else return false;
  return true;
}

// A number option within low..high into *out; false (after the message) when it is not one.
bool number_option(const tool::ParsedArgs& args, const char* option, long low, long high,
                   int* out, int* rc) {
  if (!args.has(option)) return true;
  long v = 0;
  if (tool::parse_int(args.value(option), low, high, &v)) {
    *out = static_cast<int>(v);
    return true;
  }
  *rc = tool::usage_error(args, std::string(option) + " needs a number from " +
                                    std::to_string(low) + " to " + std::to_string(high) +
                                    ", not '" + args.value(option) + "'");
  return false;
}

int run_play(const tool::ParsedArgs& args) {
  PlayOptions& o = g_options;
  for (const char* side : {"--white", "--black"}) {
    if (!args.has(side))
      return tool::usage_error(args, std::string("missing ") + side + " computer|human");
    if (!parse_kind(args.value(side), &o.kinds[side[2] == 'w' ? 0 : 1]))
      return tool::usage_error(args, std::string(side) + " must be computer, human or link, not '" +
                                         args.value(side) + "'");
  }
  if (!args.has("--out")) return tool::usage_error(args, "missing --out FILE.pgn");
  o.out = args.value("--out");
  int rc = 0;
  if (!number_option(args, "--mode", 0, 5, &o.mode, &rc) ||
      !number_option(args, "--seconds", 1, 100000, &o.seconds, &rc) ||
      !number_option(args, "--games", 1, 100000, &o.games, &rc) ||
      !number_option(args, "--nodes-per-ms", 1, 100000, &o.nodes_per_ms, &rc))
    return rc;
  std::istringstream words(args.value("--moves"));
  for (std::string w; words >> w;) {
    if (w.size() != 4 && w.size() != 5)
      return tool::usage_error(args, "--moves takes moves like e2e4 or e7e8q, not '" + w + "'");
    o.moves.push_back(w);
  }
  o.link = args.value("--link");
  if (args.has("--name")) o.name = args.value("--name");
  if (o.link.empty() != (o.kinds[0] != kPlayerLink && o.kinds[1] != kPlayerLink))
    return tool::usage_error(args, "a side plays \"link\" exactly when --link DIR is given");
  o.fen = args.value("--fen");
  if (args.has("--fen")) {
    const SetupResult setup = setup_from_fen(o.fen);
    if (!setup.ok) return tool::input_error(args, "bad FEN: " + setup.error);
  }
  g_out.open(o.out, std::ios::binary | std::ios::trunc);
  if (!g_out) return tool::input_error(args, "cannot create " + o.out);

  if (!platform::init(platform::Backend::Headless))
    return tool::input_error(args, platform::last_error());
  platform::headless::set_console_echo(false);
  // Searches take virtual time by their nodes: 10 a millisecond by default (10,000 a second
  // of the clocks), so a game with a few seconds a move stays short.
  platform::headless::set_nodes_per_ms(static_cast<uint32_t>(o.nodes_per_ms));
  program_srand(1);
  init_engine_tables();
  link_engine_board_to_game_records();
  notation_install_game_links();
  hash_size_setting = 4 * 1024 * 1024;
  pawn_hash_size_setting = 1024 * 1024;
  allocate_hash_tables();
  reset_style_to_defaults();
  apply_style_scaling();
  hook_clock_interrupt();

  // The settings of the playing modes, all from the one number of seconds.
  time_control.game_seconds = o.seconds;
  time_control.average_seconds = o.seconds;
  time_control.exact_seconds = o.seconds;
  time_control.control_seconds[0] = o.seconds;
  time_control.control_seconds[1] = o.seconds / 2 > 0 ? o.seconds / 2 : 1;
  time_control.control_seconds[2] = time_control.control_seconds[1];
  controller_flags.playing_mode = static_cast<uint8_t>(o.mode);

  reset_control_ui();
  control_ui().show_form = tool_form;
  controller_hooks.extlink_poll = tool_poll;
  controller_hooks.game_started = tool_game_started;
  if (!o.link.empty() && !connect_link()) {
    std::fprintf(stderr, "chesstool play: the link through %s did not connect\n", o.link.c_str());
    return tool::kExitBadInput;
  }
  run_game_controller();
  link_disconnect();
  unhook_clock_interrupt();
  std::printf("state: how a game ended (0 unfinished, 1 checkmate, 2 stalemate, 3 draw agreed, "
              "4 fifty moves, 5 repetition, 6 draw claimable, 7 computer resigned, 8 resigned "
              "or adjourned, 9 lost on time, 10 game record full); alerts: the numbers of the "
              "messages the controller showed in that game\n");
  std::printf("games %d: 1-0 %d, 0-1 %d, draws %d, unfinished %d\n", g_games_done, g_results[2],
              g_results[3], g_results[1], g_results[4]);
  return g_failed ? tool::kExitBadInput : tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "play",
                   .usage = "play --white computer|human|link --black computer|human|link "
                            "[--mode M] [--seconds N] [--moves \"e2e4 e7e5 ...\"] [--games N] "
                            "[--fen FEN] [--nodes-per-ms K] [--link DIR --name NAME] "
                            "--out FILE.pgn",
                   .summary = "plays whole games with the real controller on the virtual clock "
                              "and appends them to FILE.pgn; a line per game \"game N: RESULT "
                              "state S plies P [alerts: M ...]\" (state: how the game ended; "
                              "alerts: the message numbers shown), a legend, and the totals",
                   .options = {{"--white", "computer|human"}, {"--black", "computer|human"},
                               {"--mode", "M"}, {"--seconds", "N"}, {"--moves", "\"MOVES\""},
                               {"--games", "N"}, {"--fen", "FEN", true}, {"--nodes-per-ms", "K"},
                               {"--link", "DIR"}, {"--name", "NAME"},
                               {"--out", "FILE.pgn"}},
                   .example = "play --white computer --black computer --games 2 --out games.pgn",
                   .run = run_play});
