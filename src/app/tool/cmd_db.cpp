// chesstool db: game collections for scripts and tests.
//   db import IN.pgn --out X.CHG [--format 1|3|6]   PGN games into a new collection
//   db export X.CHG --out OUT.pgn                    every game as PGN
//   db search X.CHG [--white P] [--black P] [--player P] [--event P] [--eco A00-B99]
//             [--years 1980-1989] [--result 1-0|0-1|draw]   matching game numbers (1-based),
//             then "found N of M"
//   db info X.CHG                                    format, version, games, description
// chesstool huffstats IN.pgn: byte frequencies of the version-6 streams of a PGN file (the
// table data/huffman/frequencies.txt is made with it).
// Collection names are DOS names inside the directory of the path (drive D: is mapped there),
// so they follow the 8.3 rule. Exit codes as for every command: 0 done, 1 a file that cannot
// be read or written or games refused, 2 bad use.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tool/input_files.h"
#include "app/tool/tool.h"
#include "games/collection_save.h"
#include "games/database_tools.h"
#include "games/db_board.h"
#include "games/huffman.h"
#include "games/pgn.h"
#include "games/record_codecs.h"
#include "platform/dos_files.h"

namespace {

// Games the command passes over: named on stderr, and the command goes on.
void warn(const tool::ParsedArgs& args, const std::string& message) {
  // Prints in the same form as input_error but returns no exit code, so the caller goes on.
  std::fprintf(stderr, "chesstool %s: %s\n", args.spec().name, message.c_str());
}

// The tree comes from the game directory (CHESS_HOME, or build/home beside bin/).
bool load_tree(const tool::ParsedArgs& args) {
  // The directory is looked for only when CHESS_HOME is unset. For an executable at
  // build/bin/chesstool, the path checked is build/home. If that directory is not there, the game
  // directory is left as it is.
  if (!std::getenv("CHESS_HOME")) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::is_directory(exe.parent_path().parent_path() / "home"))
      dos::set_game_directory(exe.parent_path().parent_path() / "home");
  }
  // A DOS path, read relative to the game directory chosen above.
  auto bytes = dos::read_all("DATAFILE\\CHESS.HUF");
  // The tree is static, so it outlives this function; each call reloads it in place.
  static HuffmanTree tree;
  if (!bytes || huffman_load(tree, bytes->data(), bytes->size()) != 0) {
    // The message is printed here, so callers only return kExitBadInput.
    tool::input_error(args, "cannot read DATAFILE\\CHESS.HUF");
    return false;
  }
  huffman_init();
  return true;
}

// The collection's DOS name on drive D:, mapped to the host directory of the path.
std::string collection_name(const std::string& host_path) {
  // Each call re-points drive D: at the directory of this path. Example: /tmp/x/games.chg maps D:
  // to /tmp/x and gives "D:\games.chg".
  const std::filesystem::path p = std::filesystem::absolute(host_path);
  dos::set_drive_root('D', p.parent_path());
  return "D:\\" + p.filename().string();
}

CollectionPtr open_existing(const std::string& host_path, int* error) {
  const std::string name = collection_name(host_path);
  // A missing collection is reported with error code 27 before open_collection is tried.
  if (!collection_exists(name)) {
    *error = 27;
    return nullptr;
  }
  return open_collection(name, -1, error);
}

// The game collection named by the command's word; nullptr after the message when it does not
// open.
CollectionPtr open_input(const tool::ParsedArgs& args) {
  int error = 0;
  CollectionPtr h = open_existing(args.word(0), &error);
  if (!h)
    tool::input_error(args, "cannot open " + args.word(0) + " (error " + std::to_string(error) +
                                ")");
  return h;
}

int run_import(const tool::ParsedArgs& args) {
  // 2, 4 and 5 are refused even though they lie within 1..6. These usage checks come before any
  // file is read.
  long format = 6;
  if (args.has("--format") &&
      (!tool::parse_int(args.value("--format"), 1, 6, &format) || format == 2 || format == 4 ||
       format == 5))
    return tool::usage_error(args,
                             "--format must be 1, 3 or 6, not '" + args.value("--format") + "'");
  // The spec lists --out as optional, so its absence is caught here.
  if (!args.has("--out")) return tool::usage_error(args, "missing --out X.CHG");
  if (!load_tree(args)) return tool::kExitBadInput;
  const std::string& input = args.word(0);
  const std::string out = args.value("--out");
  std::ifstream in(input, std::ios::binary);
  if (!in) return tool::input_error(args, "cannot open " + input);
  tool::HostFileLines lines(in);
  PgnReader reader(lines);
  int refused = 0;
  CollectionWriteOptions o;
  o.format = static_cast<int>(format);
  o.allow_format3 = true;
  // Called for each game in turn. Games the reader refuses are counted and reported as "file:line:
  // error", and the loop moves on. The callback returns 1 with a game read, or 0 once the input
  // ends without failure.
  o.next_game = [&](GameRecord* game) {
    for (;;) {
      if (reader.read_game(game)) {
        for (const std::string& w : reader.warnings())
          std::fprintf(stderr, "%s: warning: %s\n", input.c_str(), w.c_str());
        return 1;
      }
      if (!reader.failed()) return 0;
      ++refused;
      std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), reader.line(), reader.error().c_str());
    }
  };
  // The writer's game numbers start at 0; the message shows them from 1. The callback returns true
  // for every game.
  o.skip_game = [&](int number, int error) {
    warn(args, "game " + std::to_string(number + 1) + " not stored (error " +
                   std::to_string(error) + ")");
    return true;
  };
  // collection_name maps drive D: to the directory of --out, where the new collection is written.
  const CollectionWriteResult r = write_collection_pair(collection_name(out), o);
  if (r.error)
    return tool::input_error(args, "writing " + out + " failed (error " +
                                       std::to_string(r.error) + ")");
  std::printf("%d games imported, %d refused\n", r.written, refused + r.skipped);
  // Any refused or skipped game gives exit 1, even though the other games were stored.
  return refused + r.skipped ? tool::kExitBadInput : tool::kExitDone;
}

int run_export(const tool::ParsedArgs& args) {
  if (!args.has("--out")) return tool::usage_error(args, "missing --out OUT.pgn");
  if (!load_tree(args)) return tool::kExitBadInput;
  CollectionPtr h = open_input(args);
  if (!h) return tool::kExitBadInput;
  const std::string out_name = args.value("--out");
  std::ofstream out(out_name, std::ios::binary | std::ios::trunc);
  if (!out) return tool::input_error(args, "cannot create " + out_name);
  // One heap record, reused for every game of the loop.
  GameRecord* game = new GameRecord{};
  int written = 0, refused = 0;
  for (int n = 0; n < h->game_count; ++n) {
    const int e = read_collection_game(*h, n, game, kRequestAll);
    // A read error and an empty PGN text both count as refused; in the second case the message
    // shows error 0.
    const std::string text = e ? std::string() : pgn_game_text(*game);
    if (text.empty()) {
      ++refused;
      warn(args, "game " + std::to_string(n + 1) + " cannot be read (error " +
                     std::to_string(e) + ")");
      continue;
    }
    out << text;
    ++written;
  }
  comments_free(&game->comments);
  delete game;
  // The stream is closed before the check, so a failure while flushing is also reported.
  out.close();
  if (!out) return tool::input_error(args, "writing " + out_name + " failed");
  std::printf("%d games exported, %d refused\n", written, refused);
  return refused ? tool::kExitBadInput : tool::kExitDone;
}

// "A00-B99" gives A00 and B99, and "B20" gives B20 for both. "-5" or "1980-" leaves one side empty
// and returns false.
bool parse_range(const std::string& text, std::string* from, std::string* to) {
  const size_t dash = text.find('-');
  *from = text.substr(0, dash);
  *to = dash == std::string::npos ? *from : text.substr(dash + 1);
  return !from->empty() && !to->empty();
}

// The search criteria of the options; "" or the message naming the bad one.
std::string build_filter(const tool::ParsedArgs& args, SearchFilter* f) {
  // An option that is absent yields "", which leaves its criterion unset.
  const std::string white = args.value("--white"), black = args.value("--black"),
                    player = args.value("--player"), eco = args.value("--eco"),
                    years = args.value("--years"), result = args.value("--result");
  if (!white.empty()) f->names[0] = {white, true, false};
  if (!black.empty()) f->names[1] = {black, false, true};
  // --player replaces any --white pattern in names[0], with both flags set.
  if (!player.empty()) f->names[0] = {player, true, true};
  f->event = args.value("--event");
  if (!eco.empty() && !parse_range(eco, &f->eco_from, &f->eco_to))
    return "--eco must be a code or a range like A00-B99, not '" + eco + "'";
  if (!years.empty()) {
    // Years as the game records hold them: 0 to 9999.
    std::string from, to;
    long year_from = 0, year_to = 0;
    if (!parse_range(years, &from, &to) || !tool::parse_int(from, 0, 9999, &year_from) ||
        !tool::parse_int(to, 0, 9999, &year_to))
      return "--years must be a year or a range like 1980-1989, not '" + years + "'";
    f->year_from = static_cast<int>(year_from);
    f->year_to = static_cast<int>(year_to);
  }
  // "1/2-1/2" is accepted as a synonym for draw.
  if (result == "1-0") f->results = kFilterResultWhite;
  else if (result == "0-1") f->results = kFilterResultBlack;
  else if (result == "draw" || result == "1/2-1/2") f->results = kFilterResultDraw;
  else if (!result.empty()) return "--result must be 1-0, 0-1 or draw, not '" + result + "'";
  return "";
}

int run_search(const tool::ParsedArgs& args) {
  SearchFilter filter;
  if (const std::string error = build_filter(args, &filter); !error.empty())
    return tool::usage_error(args, error);
  if (!load_tree(args)) return tool::kExitBadInput;
  CollectionPtr h = open_input(args);
  if (!h) return tool::kExitBadInput;
  // What is read from each game, and the main-line limit, both come from the filter.
  const int request = filter_request(filter);
  h->main_line_limit = filter_main_line_limit(filter);
  GameRecord* game = new GameRecord{};
  int found = 0, unreadable = 0;
  std::string numbers;
  for (int n = 0; n < h->game_count; ++n) {
    // A game that cannot be read is counted and skipped; it does not change the exit code, which
    // stays 0.
    if (read_collection_game(*h, n, game, request)) {
      ++unreadable;
      continue;
    }
    if (!game_matches_filter(filter, *game)) continue;
    ++found;
    // The numbers are collected and printed together, before the warning and the "found" line.
    numbers += std::to_string(n + 1) + "\n";
  }
  comments_free(&game->comments);
  delete game;
  std::fputs(numbers.c_str(), stdout);
  if (unreadable) warn(args, std::to_string(unreadable) + " games cannot be read");
  // M is the collection's whole game count, unreadable games included.
  std::printf("found %d of %d\n", found, h->game_count);
  return tool::kExitDone;
}

int run_info(const tool::ParsedArgs& args) {
  if (!load_tree(args)) return tool::kExitBadInput;
  CollectionPtr h = open_input(args);
  if (!h) return tool::kExitBadInput;
  std::printf("format %d\nversion %d\ngames %d\nread-only %d\ndescription %s\n", h->format,
              h->version, h->game_count, h->read_only ? 1 : 0, h->description.c_str());
  return tool::kExitDone;
}

int run_huffstats(const tool::ParsedArgs& args) {
  std::ifstream in(args.word(0), std::ios::binary);
  if (!in) return tool::input_error(args, "cannot open " + args.word(0));
  tool::HostFileLines lines(in);
  PgnReader reader(lines);
  GameRecord* game = new GameRecord{};
  // One counter for each byte value. All 256 are printed, including those still at zero.
  uint64_t counts[256] = {};
  int games = 0;
  for (;;) {
    if (!reader.read_game(game)) {
      // A refused game is skipped, and reading goes on until the input ends.
      if (reader.failed()) continue;
      break;
    }
    std::vector<uint8_t> stream;
    // A game whose stream cannot be built is skipped and not counted in `games`.
    if (format6_byte_stream(*game, stream)) continue;
    for (uint8_t b : stream) ++counts[b];
    ++games;
  }
  comments_free(&game->comments);
  delete game;
  std::printf("# byte frequencies of the version-6 move streams of %d games\n", games);
  for (int v = 0; v < 256; ++v)
    std::printf("%d %llu\n", v, static_cast<unsigned long long>(counts[v]));
  return tool::kExitDone;
}

}  // namespace

// The parent spec has no words, options or run function; each sub-command carries its own full
// spec, whose name holds both words.
CHESSTOOL_COMMAND(
    {.name = "db",
     .usage = "db import|export|search|info ...",
     .summary = "game collections (X.CHG with its index): import PGN games into a new one, "
                "export every game as PGN, search (prints the matching game numbers, then "
                "\"found N of M\"), info (format, version, games, read-only, description)",
     .example = "db info games.chg",
     .subcommands = {
         {.name = "db import",
          .usage = "db import IN.pgn --out X.CHG [--format 1|3|6]",
          .summary = "imports the games of IN.pgn into a new collection X.CHG of format 1, 3 or 6 "
                     "(default 6); prints \"N games imported, M refused\"",
          .words = {{"IN.pgn"}},
          .options = {{"--out", "X.CHG"}, {"--format", "1|3|6"}},
          .example = "db import games.pgn --out games.chg",
          .run = run_import},
         {.name = "db export",
          .usage = "db export X.CHG --out OUT.pgn",
          .summary = "writes every game of X.CHG to OUT.pgn; prints \"N games exported, M "
                     "refused\"",
          .words = {{"X.CHG"}},
          .options = {{"--out", "OUT.pgn"}},
          .example = "db export games.chg --out games.pgn",
          .run = run_export},
         {.name = "db search",
          .usage = "db search X.CHG [--white P] [--black P] [--player P] [--event P] "
                   "[--eco A00-B99] [--years Y1-Y2] [--result 1-0|0-1|draw]",
          .summary = "prints the numbers (from 1) of the games that match every criterion given "
                     "(names and event as patterns with * and ?), then \"found N of M\"",
          .words = {{"X.CHG"}},
          .options = {{"--white", "P"}, {"--black", "P"}, {"--player", "P"}, {"--event", "P"},
                      {"--eco", "A00-B99"}, {"--years", "Y1-Y2"},
                      {"--result", "1-0|0-1|draw"}},
          .example = "db search games.chg --player 'Smith*' --result 1-0",
          .run = run_search},
         {.name = "db info",
          .usage = "db info X.CHG",
          .summary = "prints the collection's format, version, games, read-only and description",
          .words = {{"X.CHG"}},
          .example = "db info games.chg",
          .run = run_info},
     }});
// huffstats is registered as a command of its own, not as a db sub-command.
CHESSTOOL_COMMAND({.name = "huffstats",
                   .usage = "huffstats IN.pgn",
                   .summary = "prints the byte frequencies of the version-6 move streams of the "
                              "games of IN.pgn, one line \"BYTE COUNT\" per byte value",
                   .words = {{"IN.pgn"}},
                   .example = "huffstats games.pgn",
                   .run = run_huffstats});
