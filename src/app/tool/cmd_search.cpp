// chesstool search FEN (--seconds S | --depth D) [--hash MB]: one search, each iteration
// printed, last "bestmove e2e4".
#include <cstdio>
#include <string>

#include "app/tool/search_driver.h"
#include "app/tool/tool.h"
#include "engine/hash_tables.h"
#include "engine/move_text.h"

namespace {

// Runs one search on a FEN and prints its best move. It checks that exactly one limit is given,
// either a time in seconds or a depth, and can also set the hash table sizes before searching.
// tool::search_fen then searches the position, and the usage text says it prints one line per
// iteration. The result's best move is printed last, as "bestmove e2e4".
int run_search(const tool::ParsedArgs& args) {
  const bool by_time = args.has("--seconds");
  // This equality rejects both cases: both options given (true == true) and neither given (false
  // == false).
  if (by_time == args.has("--depth"))
    return tool::usage_error(args, "give either --seconds S or --depth D");
  tool::SearchLimits limits;
  if (by_time) {
    // The time must be from 0.001 seconds to 86400 seconds, which is one day.
    if (!tool::parse_number(args.value("--seconds"), 0.001, 86400, &limits.seconds))
      return tool::usage_error(args, "--seconds needs a number of seconds above 0, not '" +
                                         args.value("--seconds") + "'");
  } else {
    long depth = 0;
    if (!tool::parse_int(args.value("--depth"), 1, 42, &depth))
      return tool::usage_error(args, "--depth needs a number from 1 to 42, not '" +
                                         args.value("--depth") + "'");
    limits.depth = static_cast<int>(depth);
  }
  if (args.has("--hash")) {
    int32_t bytes = 0;
    if (!tool::parse_megabytes(args.value("--hash"), 1024, &bytes))
      return tool::usage_error(args, "--hash needs megabytes from 0 to 1024, not '" +
                                         args.value("--hash") + "'");
    hash_size_setting = bytes;
    // The pawn table gets a quarter of the main table's bytes, rounded down by the integer
    // division, so odd sizes lose up to three bytes.
    pawn_hash_size_setting = bytes / 4;
  }
  std::printf("scores in pawns for the side to move, time in seconds\n");
  const tool::SearchOutcome r = tool::search_fen(args.word(0), limits);
  // If search_fen fails, the command ends with its error text after the header line and prints no
  // bestmove line.
  if (!r.ok) return tool::input_error(args, r.error);
  std::printf("bestmove %s\n", coordinate_move_text(r.best).c_str());
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "search",
                   .usage = "search FEN (--seconds S | --depth D) [--hash MB]",
                   .summary = "one search on the real clock: a line per iteration \"depth D "
                              "score +0.25 nodes N time T pv ...\" (score in pawns), last "
                              "\"bestmove e2e4\"; --hash sizes the table in megabytes",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .options = {{"--seconds", "S"}, {"--depth", "D"}, {"--hash", "MB"}},
                   .example = "search 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' "
                              "--depth 6",
                   .run = run_search});
