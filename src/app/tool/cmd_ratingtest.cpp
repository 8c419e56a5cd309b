// chesstool ratingtest [--seconds S] [--nodes-per-ms K] [--file FILE.pos]: the rating test run
// by the real controller on the headless platform: the computer solves the 30 positions of the
// game directory's DATAFILE\BT2630.pos (CHESS_HOME or the current directory), one line per
// position ("%4d %s %3d": number, move played, seconds credited), last "rating N".
// Without --seconds the default profile's time control plays (tournament, 2400 s for 40
// moves); with it, exactly S seconds a move. The virtual clock takes K nodes a millisecond;
// without --nodes-per-ms K is the engine's speed on this machine, measured first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tool/search_driver.h"
#include "app/tool/tool.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/playing_style.h"
#include "control/test_suite.h"
#include "control/time_control.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/hash_tables.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "system/build_config.h"
#include "games/test_positions.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "system/random.h"

namespace {

struct RatingArgs {
  int seconds = 0;  // 0: the default time control
  int nodes_per_ms = 0;  // 0: measured
  std::string file;
};

bool g_started = false;
bool g_finished = false;
int g_rating = 0;

// The command's options into `out`; false with `*rc` set (after the message) when one is wrong.
bool rating_options(const tool::ParsedArgs& args, RatingArgs* out, int* rc) {
  struct NumberOption {
    const char* name;
    long high;
    int* value;
  };
  for (const NumberOption& o : {NumberOption{"--seconds", 100000, &out->seconds},
                                NumberOption{"--nodes-per-ms", 10000000, &out->nodes_per_ms}}) {
    if (!args.has(o.name)) continue;
    long v = 0;
    if (!tool::parse_int(args.value(o.name), 1, o.high, &v)) {
      *rc = tool::usage_error(args, std::string(o.name) + " needs a number from 1 to " +
                                        std::to_string(o.high) + ", not '" + args.value(o.name) +
                                        "'");
      return false;
    }
    *o.value = static_cast<int>(v);
  }
  out->file = args.value("--file");
  if (args.has("--file") && out->file.empty()) {
    *rc = tool::usage_error(args, "--file needs a file name");
    return false;
  }
  return true;
}

// The engine's nodes a millisecond: a one-second search of a middlegame position.
int measure_nodes_per_ms() {
  tool::SearchLimits limits;
  limits.seconds = 1;
  limits.print = false;
  const auto start = std::chrono::steady_clock::now();
  const tool::SearchOutcome r =
      tool::search_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9", limits);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ms > 0 && r.nodes > 0 ? std::max(1, static_cast<int>(r.nodes / ms)) : 100;
}

// The tool is the user: it starts the run (g_first_verb) and quits when the run is over.
ActionVerb g_first_verb = kVerbRatingTest;
int run_poll(Move*) {
  if (!g_started) {
    g_started = true;
    return g_first_verb;
  }
  return suite_kind || controller_flags.suite_from_results ? 0 : kVerbQuit;
}

int rating_form(int form, FormField* fields, int count) {
  if (form != kFormSuiteResults) return 0;
  for (int i = 0; i < count; ++i) {
    if (fields[i].item < kSuiteRatingItem) std::printf("%s\n", fields[i].text.c_str());
    if (fields[i].item == kSuiteRatingItem) g_rating = fields[i].value;
  }
  g_finished = true;
  return 0;
}

void humans_at_new_game() { player_kind[0] = player_kind[1] = kPlayerHuman; }

// The headless controller with the test file: the --file text, else the game directory's
// `default_file` (which must exist). False with a message when there is none.
bool start_headless(const char* command, RatingArgs& a, const char* default_file) {
  if (!platform::init(platform::Backend::Headless)) {
    std::fprintf(stderr, "chesstool %s: %s\n", command, platform::last_error().c_str());
    return false;
  }
  if (a.nodes_per_ms == 0) {
    init_engine_tables();
    a.nodes_per_ms = measure_nodes_per_ms();
  }
  platform::headless::set_console_echo(false);
  platform::headless::set_nodes_per_ms(static_cast<uint32_t>(a.nodes_per_ms));
  program_srand(1);
  init_engine_tables();
  link_engine_board_to_game_records();
  notation_install_game_links();
  allocate_hash_tables();
  reset_style_to_defaults();
  apply_style_scaling();
  if (!a.file.empty()) {
    std::ifstream in(a.file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && text.empty()) {
      std::fprintf(stderr, "chesstool %s: cannot read %s\n", command, a.file.c_str());
      return false;
    }
    testpos_attach_text(text);
    custom_test_file = 1;
  } else if (!open_test_file(default_file)) {
    std::fprintf(stderr, "chesstool %s: no %s in the game directory\n", command, default_file);
    return false;
  }
  controller_flags.playing_mode = a.seconds ? kModeExact : kModeTournament;
  if (a.seconds) time_control.exact_seconds = a.seconds;
  std::printf("nodes a millisecond: %d\n", a.nodes_per_ms);
  std::fflush(stdout);
  reset_control_ui();
  control_ui().show_form = rating_form;
  controller_hooks.extlink_poll = run_poll;
  controller_hooks.game_started = humans_at_new_game;
  return true;
}

void run_controller(ActionVerb first) {
  g_first_verb = first;
  hook_clock_interrupt();
  run_game_controller();
  unhook_clock_interrupt();
}

int run_ratingtest(const tool::ParsedArgs& args) {
  RatingArgs a;
  int rc = tool::kExitDone;
  if (!rating_options(args, &a, &rc)) return rc;
  if (!start_headless("ratingtest", a, kRatingPositionsPath)) return tool::kExitBadInput;
  run_controller(kVerbRatingTest);
  if (!g_finished)
    return tool::input_error(args, "the test did not run (no positions or no BT= rating)");
  std::printf("rating %d\n", g_rating);
  return tool::kExitDone;
}

// chesstool suiteres [--seconds S] [--nodes-per-ms K] [--file FILE.pos]: the SUITE.RES run: the
// computer plays every position of the test file (DATAFILE\new.pos unless --file) after those
// that the game directory's SUITE.RES already holds, a line each ("%d" seconds or "x"); last
// "suite.res: N lines".
int run_suiteres(const tool::ParsedArgs& args) {
  RatingArgs a;
  int rc = tool::kExitDone;
  if (!rating_options(args, &a, &rc)) return rc;
  if constexpr (kBuild.release)
    return tool::input_error(args, "chess-cd has no results-file suite run");
  if (!start_headless("suiteres", a, kNewPositionsPath)) return tool::kExitBadInput;
  run_controller(kVerbSuiteFromResults);
  count_suite_results();
  std::printf("suite.res: %u lines\n", static_cast<unsigned>(suite_position_number));
  return tool::kExitDone;
}

}  // namespace

const std::vector<tool::OptionSpec> kRatingOptions = {
    {"--seconds", "S"}, {"--nodes-per-ms", "K"}, {"--file", "FILE.pos"}};

CHESSTOOL_COMMAND({.name = "ratingtest",
                   .usage = "ratingtest [--seconds S] [--nodes-per-ms K] [--file FILE.pos]",
                   .summary = "the rating test with the real controller on the virtual clock: "
                              "the computer solves the positions of DATAFILE\\BT2630.pos (or "
                              "FILE.pos), a line each \"NUMBER MOVE SECONDS\"; last \"rating N\". "
                              "S seconds a move (else the tournament control); K nodes a "
                              "millisecond (else measured first)",
                   .options = kRatingOptions,
                   .example = "ratingtest --seconds 1 --nodes-per-ms 20",
                   .run = run_ratingtest});
CHESSTOOL_COMMAND({.name = "suiteres",
                   .usage = "suiteres [--seconds S] [--nodes-per-ms K] [--file FILE.pos]",
                   .summary = "the SUITE.RES run: the computer plays the positions of "
                              "DATAFILE\\new.pos (or FILE.pos) after those SUITE.RES already "
                              "holds, a line each (seconds or \"x\"); last \"suite.res: N lines\"",
                   .options = kRatingOptions,
                   .example = "suiteres --seconds 1 --nodes-per-ms 20",
                   .run = run_suiteres});
