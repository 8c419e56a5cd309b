// chesstool as a newcomer meets it: every command with a wrong option, a missing word, an extra
// word and a bad FEN (and the bad files and settings they must refuse), one row per case, with
// the exit code (0 done, 1 bad input, 2 usage) and the words the message must hold. A new
// command adds its rows here.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

// The standard starting position as one argument; perft to depth 2 from here gives 400 nodes,
// which FenFieldsAndQuotedFenAreTheSame checks.
const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The third rank field is "9", and a rank holds only eight squares, so parsing fails; most
// commands answer "bad FEN" with exit 1, while the fen command answers "not a position".
const std::string kBadFen = "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White king on a1 and black king on b1 stand side by side; the FEN parses, but dbperft must
// refuse it as input (exit 1).
const std::string kKingsTogether = "8/8/8/8/8/8/8/Kk6 w - - 0 1";
// Ends in a slash, so kData + "junk.epd" is a path inside the folder, while rows that pass kData
// alone hand the command the folder itself and expect "is a directory" or "not a file".
const std::string kData = std::string(CHESS_SOURCE_DIR) + "/tests/data/tool/";

// One row of the table: the words after the program name, the exit code the run must end with,
// text stderr must hold, and environment changes for that run.
struct Case {
  // Passed to the program as separate words, so kStart stays one word even though it contains
  // spaces.
  std::vector<std::string> args;
  // Compared exactly with the process exit code; a row with 0 also skips the check that stderr
  // holds no "usage:".
  int exit_code;
  // Matched as a substring anywhere in stderr; an empty string is found in any stderr, so the rows
  // with "" only check the exit code.
  std::string message;  // must appear in stderr
  // Empty for most rows; the "no display" rows map DISPLAY and WAYLAND_DISPLAY to std::nullopt
  // instead of to a string, and the CHESS_HEAP_KB rows give it a value the command must reject.
  std::map<std::string, std::optional<std::string>> env = {};
};

// Builds the table once, on the first call, as a function-local static and hands out a const
// reference, so the test loop copies no rows.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // perft
      {{"perft", kStart, "3", "--divde"}, 2, "unknown option '--divde'"},
      {{"perft", kStart}, 2, "missing DEPTH"},
      {{"perft", kStart, "3", "extra"}, 2, "unexpected word 'extra'"},
      {{"perft", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "3", "extra"},
       2, "unexpected word 'extra'"},
      {{"perft", kBadFen, "3"}, 1, "bad FEN"},
      {{"perft", kStart, "x"}, 2, "DEPTH must be a number"},
      {{"perft", kStart, "20"}, 2, "depth 20 would count about"},
      // dbperft
      {{"dbperft", kStart, "2", "--fast"}, 2, "unknown option '--fast'"},
      {{"dbperft", kStart}, 2, "missing DEPTH"},
      {{"dbperft", kStart, "2", "more"}, 2, "unexpected word 'more'"},
      {{"dbperft", kKingsTogether, "2"}, 1, "kings stand next to each other"},
      {{"dbperft", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "2"}, 1, "first or last rank"},
      // mate
      {{"mate", kStart, "3", "--deep"}, 2, "unknown option '--deep'"},
      {{"mate", kStart}, 2, "missing N"},
      {{"mate", kStart, "3", "4"}, 2, "unexpected word '4'"},
      {{"mate", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "3"}, 0, ""},
      {{"mate", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "3"}, 1, "in check"},
      {{"mate", kStart, "51"}, 2, "half-moves from 1 to 50"},
      // fen
      {{"fen", kStart, "--board"}, 2, "unknown option '--board'"},
      {{"fen"}, 2, "missing FEN"},
      {{"fen", kStart, "tail"}, 2, "unexpected word 'tail'"},
      {{"fen", kBadFen}, 1, "not a position"},
      // eval
      {{"eval", kStart, "--depth", "3"}, 2, "unknown option '--depth'"},
      {{"eval"}, 2, "missing FEN"},
      {{"eval", kStart, "x"}, 2, "unexpected word 'x'"},
      {{"eval", kBadFen}, 1, "bad FEN"},
      // search
      {{"search", kStart, "--depth", "2", "--ply", "3"}, 2, "unknown option '--ply'"},
      {{"search", "--depth", "2"}, 2, "missing FEN"},
      {{"search", kStart, "--depth"}, 2, "option '--depth' needs a value"},
      {{"search", kStart, "2", "--depth", "2"}, 2, "unexpected word '2'"},
      {{"search", kBadFen, "--depth", "2"}, 1, "bad FEN"},
      {{"search", kStart}, 2, "either --seconds S or --depth D"},
      // psq
      {{"psq", kStart, "--plys", "3"}, 2, "unknown option '--plys'"},
      {{"psq"}, 2, "missing FEN"},
      {{"psq", kStart, "more"}, 2, "unexpected word 'more'"},
      {{"psq", kBadFen}, 1, "bad FEN"},
      {{"psq", kStart, "--dump", "/nonexistent-dir"}, 1, "does not exist"},
      {{"psq", kStart, "--dump", kData + "junk.epd"}, 1, "is not a directory"},
      // bench
      {{"bench", "--depht", "2"}, 2, "unknown option '--depht'"},
      {{"bench", "--depth"}, 2, "option '--depth' needs a value"},
      {{"bench", "2"}, 2, "unexpected word '2'"},
      {{"bench", "--depth", "0"}, 2, "--depth needs a number"},
      // suite
      {{"suite", kData + "junk.epd", "--seconds", "1", "--fast"}, 2, "unknown option '--fast'"},
      {{"suite", "--seconds", "1"}, 2, "missing FILE.epd"},
      {{"suite", kData + "junk.epd", "x", "--seconds", "1"}, 2, "unexpected word 'x'"},
      {{"suite", kData + "junk.epd", "--seconds", "1"}, 1, "not an EPD position line"},
      {{"suite", kData + "empty.txt", "--seconds", "1"}, 1, "no positions"},
      {{"suite", kData, "--seconds", "1"}, 1, "is a directory"},
      // pgn
      {{"pgn", kData + "stray_brace.pgn", "--ot", "x.pgn"}, 2, "unknown option '--ot'"},
      {{"pgn"}, 2, "missing IN.pgn"},
      {{"pgn", kData + "stray_brace.pgn", "two.pgn"}, 2, "unexpected word 'two.pgn'"},
      {{"pgn", kData}, 1, "is a directory"},
      {{"pgn", kData + "empty.txt"}, 1, "no games"},
      {{"pgn", std::string(CHESS_BIN_DIR) + "/chesstool"}, 1, "binary file"},
      {{"pgn", kData + "stray_brace.pgn"}, 1, "the move } is not legal here"},
      {{"pgn", kData + "nul_byte.pgn"}, 1, "the move \\x00 is not legal here"},
      // gam
      {{"gam", kData + "junk.epd", "--png"}, 2, "unknown option '--png'"},
      {{"gam"}, 2, "missing FILE.GAM"},
      {{"gam", kData + "junk.epd", "b.gam"}, 2, "unexpected word 'b.gam'"},
      {{"gam", kData + "junk.epd"}, 1, "not a .GAM file"},
      {{"gam", kData}, 1, "not a file"},
      // hashinfo
      {{"hashinfo", "--hsah", "1"}, 2, "unknown option '--hsah'"},
      {{"hashinfo", "--hash"}, 2, "option '--hash' needs a value"},
      {{"hashinfo", "big"}, 2, "unexpected word 'big'"},
      {{"hashinfo", "--hash", "lots"}, 2, "--hash needs 'auto' or megabytes"},
      {{"hashinfo"}, 1, "CHESS_HEAP_KB must be a number", {{"CHESS_HEAP_KB", "-5"}}},
      {{"hashinfo"}, 1, "CHESS_HEAP_KB must be a number", {{"CHESS_HEAP_KB", "lots"}}},
      // play
      {{"play", "--white", "computer", "--black", "computer", "--out", "/dev/null", "--colour"},
       2, "unknown option '--colour'"},
      {{"play", "--white", "computer", "--black", "computer"}, 2, "missing --out"},
      {{"play", "--white", "computer", "--black", "computer", "--out", "/dev/null", "now"}, 2,
       "unexpected word 'now'"},
      {{"play", "--white", "computer", "--black", "computer", "--out", "/dev/null", "--fen",
        kBadFen},
       1, "bad FEN"},
      {{"play", "--white", "robot", "--black", "computer", "--out", "/dev/null"}, 2,
       "--white must be computer, human or link"},
      {{"play", "--white", "link", "--black", "computer", "--out", "/dev/null"}, 2,
       "a side plays \"link\" exactly when --link DIR is given"},
      // render
      {{"render", kStart, "--view-mode", "1", "--out", "/dev/null", "--zoom", "2"}, 2,
       "unknown option '--zoom'"},
      {{"render", kStart, "--view-mode", "1"}, 2, "missing --out"},
      {{"render", kStart, "2", "--view-mode", "1", "--out", "/dev/null"}, 2,
       "unexpected word '2'"},
      {{"render", kBadFen, "--view-mode", "1", "--out", "/dev/null"}, 1, "bad FEN"},
      {{"render", kStart, "--view-mode", "1", "--set", "nothere.2ds", "--out", "/dev/null"}, 1,
       "no piece set nothere.2ds"},
      {{"render", "--view-mode", "1", "--out", "/dev/null"}, 2, "missing FEN"},
      // render --game
      {{"render", "--game", kData + "game.pgn", "--view-mode", "1", "--out", "/dev/null",
        "--depth", "2"},
       2, "unknown option '--depth'"},
      {{"render", "--game", kData + "game.pgn", "--view-mode", "1"}, 2, "missing --out"},
      {{"render", kStart, "--game", kData + "game.pgn", "--view-mode", "1", "--out", "/dev/null"},
       2, "a FEN or --game FILE.pgn, not both"},
      {{"render", kStart, "--ply", "3", "--view-mode", "1", "--out", "/dev/null"}, 2,
       "--ply and --graph need --game FILE.pgn"},
      {{"render", "--game", "--view-mode", "1", "--out", "/dev/null"}, 2,
       "option '--game' needs a value"},
      {{"render", "--game", kData + "game.pgn", "--ply", "-2", "--view-mode", "1", "--out",
        "/dev/null"},
       2, "--ply must be a number from 0 to 2000"},
      {{"render", "--game", kData + "game.pgn", "--graph", "x", "--view-mode", "1", "--out",
        "/dev/null"},
       2, "--graph must be 0 to 13, not 'x'"},
      {{"render", "--game", kData + "game.pgn", "--out", "/dev/null"}, 2, "missing --view-mode M"},
      {{"render", "--game", "/nonexistent-dir/g.pgn", "--view-mode", "1", "--out", "/dev/null"},
       1, "cannot open /nonexistent-dir/g.pgn"},
      {{"render", "--game", kData + "empty.txt", "--view-mode", "1", "--out", "/dev/null"}, 1,
       "cannot read the game"},
      {{"render", "--game", kData + "game.pgn", "--ply", "2", "--view-mode", "1", "--out",
        "/nonexistent-dir/x.png"},
       1, "cannot write /nonexistent-dir/x.png"},
      // view
      {{"view", kStart, "--view-mode", "1", "--out", "x.png"}, 2, "unknown option '--out'"},
      {{"view", "--view-mode", "1"}, 2, "missing FEN"},
      {{"view", kStart, "again", "--view-mode", "1"}, 2, "unexpected word 'again'"},
      {{"view", kBadFen, "--view-mode", "1"}, 1, "bad FEN"},
      {{"view", kStart, "--view-mode", "1"}, 1, "no display", {{"DISPLAY", std::nullopt},
                                                             {"WAYLAND_DISPLAY", std::nullopt}}},
      // repaint-bench
      {{"repaint-bench", "--game", kData + "game.pgn", "--view-mode", "1", "--out", "x.png"}, 2,
       "unknown option '--out'"},
      {{"repaint-bench", "--view-mode", "1"}, 2, "missing --game FILE.pgn"},
      {{"repaint-bench", kStart, "--game", kData + "game.pgn", "--view-mode", "1"}, 2,
       "unexpected word"},
      {{"repaint-bench", "--game", kData + "game.pgn"}, 2, "missing --view-mode M"},
      {{"repaint-bench", "--game", kData + "game.pgn", "--view-mode", "5"}, 2,
       "--view-mode must be 0 to 4, not '5'"},
      {{"repaint-bench", "--game", kData + "game.pgn", "--view-mode", "1", "--count", "0"}, 2,
       "--count must be a number from 1 to 1000000, not '0'"},
      {{"repaint-bench", "--game", kData + "game.pgn", "--view-mode", "1", "--ply", "many"}, 2,
       "--ply must be a number"},
      {{"repaint-bench", "--game", "/nonexistent-dir/g.pgn", "--view-mode", "1"}, 1,
       "cannot open /nonexistent-dir/g.pgn"},
      {{"repaint-bench", "--game", kData + "game.pgn", "--view-mode", "0", "--set", "nothere.3ds"}, 1,
       "no piece set nothere.3ds"},
      {{"repaint-bench", "--game", kData + "game.pgn", "--ply", "2", "--view-mode", "0", "--set",
        "wood.3ds", "--count", "3"},
       0, ""},
      {{"repaint-bench", "--game", kData + "game.pgn", "--ply", "2", "--view-mode", "2",
        "--count", "3"},
       0, ""},
      // pattern
      {{"pattern", "--out", "/dev/null", "--size", "2"}, 2, "unknown option '--size'"},
      {{"pattern"}, 2, "missing --out"},
      {{"pattern", "--out", "/dev/null", "extra"}, 2, "unexpected word 'extra'"},
      {{"pattern", "--out", "/dev/null", "--platform", "sdl"}, 1, "no display",
       {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
      // db and its sub-commands
      {{"db"}, 2, "missing sub-command import|export|search|info"},
      {{"db", "merge", "a.chg"}, 2, "unknown sub-command 'merge'"},
      {{"db", "info", "a.chg", "--verbose"}, 2, "unknown option '--verbose'"},
      {{"db", "info", "a.chg", "b.chg"}, 2, "unexpected word 'b.chg'"},
      {{"db", "info", "/nonexistent-dir/none.chg"}, 1, "cannot open /nonexistent-dir/none.chg"},
      {{"db", "import", kData + "empty.txt", "--out", "a.chg", "--white", "P"}, 2,
       "unknown option '--white'"},
      {{"db", "import", "--out", "a.chg"}, 2, "missing IN.pgn"},
      {{"db", "import", kData + "empty.txt"}, 2, "missing --out X.CHG"},
      {{"db", "import", kData + "empty.txt", "--out", "a.chg", "--format", "2"}, 2,
       "--format must be 1, 3 or 6, not '2'"},
      {{"db", "import", "/nonexistent-dir/in.pgn", "--out", "/nonexistent-dir/x.chg"}, 1,
       "cannot open /nonexistent-dir/in.pgn"},
      {{"db", "import", kData + "empty.txt", "--out", "/nonexistent-dir/x.chg"}, 1,
       "writing /nonexistent-dir/x.chg failed"},
      {{"db", "export", "a.chg"}, 2, "missing --out OUT.pgn"},
      {{"db", "export", "a.chg", "b.chg", "--out", "x.pgn"}, 2, "unexpected word 'b.chg'"},
      {{"db", "search", "a.chg", "--colour", "white"}, 2, "unknown option '--colour'"},
      {{"db", "search", "--white", "P"}, 2, "missing X.CHG"},
      {{"db", "search", "a.chg", "--result", "win"}, 2, "--result must be 1-0, 0-1 or draw"},
      {{"db", "search", "a.chg", "--years", "19x0-1990"}, 2, "--years must be a year"},
      {{"db", "search", "a.chg", "--eco", "-B99"}, 2, "--eco must be a code"},
      // huffstats
      {{"huffstats", kData + "empty.txt", "--top", "3"}, 2, "unknown option '--top'"},
      {{"huffstats"}, 2, "missing IN.pgn"},
      {{"huffstats", kData + "empty.txt", "more.pgn"}, 2, "unexpected word 'more.pgn'"},
      {{"huffstats", "/nonexistent-dir/in.pgn"}, 1, "cannot open /nonexistent-dir/in.pgn"},
      // form
      {{"form", "0", "--out", "/dev/null", "--zoom", "2"}, 2, "unknown option '--zoom'"},
      {{"form", "--out", "/dev/null"}, 2, "missing N"},
      {{"form", "0", "1", "--out", "/dev/null"}, 2, "unexpected word '1'"},
      {{"form", "-1", "--out", "/dev/null"}, 2, "N must be a form number from 0 to 255"},
      {{"form", "0", "--out", "/nonexistent-dir/form.png"}, 1, "cannot write"},
      // alert
      {{"alert", "Saved.", "--out", "/dev/null", "--colour", "red"}, 2,
       "unknown option '--colour'"},
      {{"alert", "Saved.", "--second"}, 2, "option '--second' needs a value"},
      {{"alert", "Saved.", "again", "--out", "/dev/null"}, 2, "unexpected word 'again'"},
      {{"alert", "Saved.", "--kind", "0x100", "--out", "/dev/null"}, 2,
       "--kind must be a number from 0 to 255"},
      // book
      {{"book", kStart, "--moed", "1"}, 2, "unknown option '--moed'"},
      {{"book", "--mode", "1"}, 2, "missing FEN"},
      {{"book", kStart, "extra"}, 2, "unexpected word 'extra'"},
      {{"book", kStart, "--mode", "3"}, 2, "--mode must be 0, 1 or 2, not '3'"},
      {{"book", kStart, "--book"}, 2, "option '--book' needs a value"},
      {{"book", kBadFen}, 1, "bad FEN"},
      {{"book", kStart, "--book", "/nonexistent-dir/x.bok"}, 1, "/nonexistent-dir/x.bok"},
      // ratingtest and suiteres
      {{"ratingtest", "--secs", "1"}, 2, "unknown option '--secs'"},
      {{"ratingtest", "--seconds"}, 2, "option '--seconds' needs a value"},
      {{"ratingtest", "5"}, 2, "unexpected word '5'"},
      {{"ratingtest", "--seconds", "0"}, 2, "--seconds needs a number from 1 to 100000, not '0'"},
      {{"ratingtest", "--nodes-per-ms", "fast"}, 2, "--nodes-per-ms needs a number"},
      {{"ratingtest", "--nodes-per-ms", "5", "--file", "/nonexistent-dir/a.pos"}, 1,
       "cannot read /nonexistent-dir/a.pos"},
      {{"suiteres", "--file", kData + "empty.txt", "--colour"}, 2, "unknown option '--colour'"},
      {{"suiteres", "--file"}, 2, "option '--file' needs a value"},
      {{"suiteres", "again"}, 2, "unexpected word 'again'"},
      {{"suiteres", "--seconds", "1.5"}, 2, "--seconds needs a number"},
      {{"suiteres", "--nodes-per-ms", "5", "--file", "/nonexistent-dir/a.pos"}, 1,
       "cannot read /nonexistent-dir/a.pos"},
      // the command itself
      {{"perft", "--help"}, 0, ""},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
  };
  return table;
}

// Turns an argument list back into one line for failure messages; {"perft", "x"} gives "perft x".
// A FEN passed as one word prints the same as its fields passed separately.
std::string joined(const std::vector<std::string>& args) {
  std::string out;
  // The separator is chosen by whether out is still empty, so the first word gets no leading
  // space; an empty first word leaves out empty and the second word also gets none.
  for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

TEST(ChesstoolArguments, EachCaseGivesItsExitCodeAndNamesTheFault) {
  // Every row runs as its own chesstool process; EXPECT rather than ASSERT keeps the loop going,
  // so one run reports every failing row.
  for (const Case& c : cases()) {
    // The row's env is passed even when it is the empty default, and every row gets the same 120
    // as the last argument.
    const auto r = test_support::run_program("chesstool", c.args, c.env, 120);
    // On a wrong exit code the message shows the command line and the whole stderr, so the row can
    // be found and rerun by hand.
    EXPECT_EQ(r.exit_code, c.exit_code) << joined(c.args) << "\n" << r.err;
    // Holds for exit-0 rows too, where the message is empty and the check passes whatever stderr
    // holds.
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << joined(c.args) << "\nstderr: " << r.err;
    // Only refusals are checked for "usage:"; the "perft --help" row exits 0 and prints its usage,
    // which this check would otherwise catch.
    if (c.exit_code != 0) {
      // A refusal prints no result, and a usage fault is not answered with the whole usage.
      EXPECT_EQ(r.err.find("usage:"), std::string::npos) << joined(c.args);
    }
  }
}

TEST(ChesstoolArguments, HelpListsEveryCommandAndEachCommandHasAnExample) {
  // All three spellings must succeed and list perft with a two-space indent; the parsing loop
  // below depends on that indent.
  for (const char* help : {"--help", "-h", "help"}) {
    const auto r = test_support::run_program("chesstool", {help});
    EXPECT_EQ(r.exit_code, 0) << help;
    EXPECT_NE(r.out.find("  perft FEN DEPTH"), std::string::npos) << r.out;
  }
  // A separate run whose stdout is scanned for command names; each line that starts with exactly
  // two spaces is taken as one command.
  const auto list = test_support::run_program("chesstool", {"--help"});
  // Position in the help text where the next search for "\n  " starts.
  size_t at = 0;
  int commands = 0;
  // A line indented by more than two spaces also matches, and its name comes out empty, so command
  // lines in the main help must be the only lines indented this way.
  while ((at = list.out.find("\n  ", at)) != std::string::npos) {
    // Skips the newline and the two spaces so at points at the name; without this step the same
    // match would be found again and the loop would not end.
    at += 3;
    // The name runs up to the next space or newline: from "\n  perft FEN DEPTH" it takes "perft".
    // With neither after it, the length is huge and substr takes the rest of the text.
    const std::string name = list.out.substr(at, list.out.find_first_of(" \n", at) - at);
    // Starts one more process for each listed command, so a long command list makes this test
    // slower.
    const auto help = test_support::run_program("chesstool", {name, "--help"});
    EXPECT_EQ(help.exit_code, 0) << name;
    // rfind with position 0 can only match at the start, so a result of 0 means the help begins
    // with "usage: chesstool NAME".
    EXPECT_EQ(help.out.rfind("usage: chesstool " + name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("example: chesstool " + name), std::string::npos) << help.out;
    ++commands;
  }
  // If the parse found no lines, the loop would run zero times and pass; requiring more than 10
  // commands catches a changed help layout.
  EXPECT_GT(commands, 10);
}

// A command made of sub-commands: its help shows every one, a sub-command's help only its own.
TEST(ChesstoolArguments, SubCommandHelp) {
  // The db help must list the import, export and info usages; each expected string ends in "\n",
  // so nothing may follow them on their lines.
  const auto all = test_support::run_program("chesstool", {"db", "--help"});
  EXPECT_EQ(all.exit_code, 0);
  for (const char* usage : {"chesstool db import IN.pgn --out X.CHG [--format 1|3|6]\n",
                            "chesstool db export X.CHG --out OUT.pgn\n",
                            "chesstool db info X.CHG\n"})
    EXPECT_NE(all.out.find(usage), std::string::npos) << all.out;
  // Help for one sub-command, given after the sub-command name.
  const auto one = test_support::run_program("chesstool", {"db", "search", "--help"});
  EXPECT_EQ(one.exit_code, 0);
  // Starts-with check, as in the per-command help test; the usage must begin with the
  // sub-command's own line.
  EXPECT_EQ(one.out.rfind("usage: chesstool db search X.CHG [--white P]", 0), 0u) << one.out;
  // The sub-command help must not repeat the whole db listing, checked by the absence of "db
  // import".
  EXPECT_EQ(one.out.find("db import"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("example: chesstool db search "), std::string::npos) << one.out;
}

// The FEN may come quoted or as its fields, wherever a command takes one.
TEST(ChesstoolArguments, FenFieldsAndQuotedFenAreTheSame) {
  // The FEN as one word, then DEPTH.
  const auto quoted = test_support::run_program("chesstool", {"perft", kStart, "2"});
  // The same position as six separate words; the "2" after "0" and "1" is DEPTH.
  const auto fields = test_support::run_program(
      "chesstool", {"perft", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-",
                    "0", "1", "2"});
  // Only the four fields up to en passant, so the command must take the "2" right after "-" as
  // DEPTH and not as the half-move counter.
  const auto short_fields = test_support::run_program(
      "chesstool", {"perft", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-",
                    "2"});
  // Perft 2 from the start: 20 white moves times 20 black replies gives 400 nodes, printed as the
  // only stdout line.
  EXPECT_EQ(quoted.out, "Nodes searched: 400\n");
  EXPECT_EQ(fields.out, quoted.out);
  EXPECT_EQ(short_fields.out, quoted.out);
  // Black king a8, white king b6, white pawn h7: promoting on h8 gives mate along the eighth rank,
  // with a7 and b7 covered by the white king, so mate in 1 must find h7h8q. Only four fields are
  // given, and N follows them.
  const auto mate_fields = test_support::run_program(
      "chesstool", {"mate", "k7/7P/1K6/8/8/8/8/8", "w", "-", "-", "1"});
  EXPECT_EQ(mate_fields.exit_code, 0) << mate_fields.err;
  // Eight characters are exactly "h7h8q", a space, "1" and the newline; anything after the first
  // line is not compared.
  EXPECT_EQ(mate_fields.out.substr(0, 8), "h7h8q 1\n");
}

// Commands that draw nothing never start the window system.
TEST(ChesstoolArguments, CommandsThatDrawNothingRunHeadless) {
  // Commands that print text only; the pattern row in the table shows that asking for sdl without
  // a display is refused with "no display".
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"search", kStart, "--depth", "2"},
        std::vector<std::string>{"bench", "--depth", "1"}}) {
    // CHESS_PLATFORM names sdl while no display is available, so any start of the window system by
    // these commands would fail the run or write to stderr.
    const auto r = test_support::run_program(
        "chesstool", args,
        {{"CHESS_PLATFORM", "sdl"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
    // stderr must be wholly empty, not just free of errors; any warning from these commands fails
    // the test.
    EXPECT_EQ(r.err, "") << args[0];
  }
}

}  // namespace
