// Games played by chesstool play are valid PGN for pgn-extract.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

using test_support::kPgnExtract;
using test_support::run_pgn_extract;

// Skips instead of failing when pgn-extract is absent, so the check only runs where the oracle
// exists.
TEST(PlayPgnExtractOracle, PlayedGamesAreValidPgn) {
  if (!std::filesystem::exists(kPgnExtract)) GTEST_SKIP() << kPgnExtract << " is not installed";
  // Each case pairs a mode value with an optional FEN; a null FEN leaves --fen off, so those games
  // start from the standard position.
  const struct {
    const char* mode;
    const char* fen;
  } kCases[] = {{"0", nullptr}, {"2", nullptr}, {"5", nullptr}, {"3", "7k/8/8/8/8/8/6PP/5RK1 w - - 0 1"},
                {"1", "7k/8/8/8/8/8/6PP/5RK1 w - - 0 1"},
                {"4", "7k/8/8/8/8/8/6PP/5RK1 w - - 0 1"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    test_support::TempDir dir;
    const std::string pgn = (dir.path() / "games.pgn").string();
    std::vector<std::string> args = {"play", "--white", "computer", "--black", "computer",
                                     "--mode", c.mode, "--seconds", "1", "--games", "2",
                                     "--nodes-per-ms", "1", "--out", pgn};
    if (c.fen) {
      args.push_back("--fen");
      args.push_back(c.fen);
    }
    // Two computer-against-computer games, at one second and one node per millisecond, are written
    // into one PGN file in the temporary directory.
    const auto r = test_support::run_program("chesstool", args, {}, 300);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = (dir.path() / "checked.pgn").string();
    const std::string log = run_pgn_extract("-s -o " + out + " " + pgn);
    // The stems "rror" and "llegal" match both "Error"/"error" and "Illegal"/"illegal" anywhere in
    // pgn-extract's log.
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("llegal"), std::string::npos) << log;
    // Both games come through.
    const std::string checked = dir.read("checked.pgn");
    size_t games = 0;
    // Counts "[Event " tags in the checked output, stepping past each match with ++at so none is
    // counted twice; two are expected, as --games 2 asked for.
    for (size_t at = 0; (at = checked.find("[Event ", at)) != std::string::npos; ++at) ++games;
    EXPECT_EQ(games, 2u) << log;
  }
}

}  // namespace
