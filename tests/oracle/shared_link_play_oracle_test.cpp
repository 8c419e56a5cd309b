// Two programs play a game through the shared-directory link: each in its own game directory,
// both reaching one link directory. Both end with the same legal game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

// A fixed 40-ply line, 20 moves for each side, given to both programs. Its last move, f8c8, can be
// made by either black rook, which is why the checked PGN must contain the disambiguated "Rfc8".
constexpr char kLine[] =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
    "c6a5 b3c2 c7c5 d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 d2b3 a6a5 c1e3 a5a4 b3d2 c8d7 a1c1 c7b7 "
    "d2f1 e5d4 e3d4 c6d4 d1d4 f8c8";

// The game text after the tags.
std::string movetext(const std::string& pgn) {
  // The movetext starts at the first line beginning with "1.", so the tags, which carry names that
  // differ between the two programs, stay out of the comparison. It returns empty when there is no
  // such line.
  const size_t at = pgn.find("\n1.");
  return at == std::string::npos ? std::string() : pgn.substr(at);
}

test_support::ProgramResult play(const test_support::TempDir& home, const std::string& side,
                                 const std::string& name) {
  // Each program takes its own colour as human and the other as link, so the roles in the two
  // calls mirror each other.
  const bool white = side == "white";
  return test_support::run_program(
      "chesstool",
      {"play", "--white", white ? "human" : "link", "--black", white ? "link" : "human",
       "--moves", kLine, "--link", "LINK", "--name", name, "--out",
       (home.path() / "game.pgn").string()},
      {{"CHESS_HOME", home.path().string()}}, 120);
}

}  // namespace

TEST(SharedLinkPlayOracle, TwoProgramsPlayTwentyMoves) {
  test_support::TempDir shared, white_home, black_home;
  // Both homes get a LINK symlink to the same shared directory, so the two runs meet in one link
  // directory while keeping separate game directories.
  std::filesystem::create_directory_symlink(shared.path(), white_home.path() / "LINK");
  std::filesystem::create_directory_symlink(shared.path(), black_home.path() / "LINK");
  // Both programs must run at the same time because each one waits for the other's moves.
  // std::cref passes the TempDir by reference through std::async.
  auto white = std::async(std::launch::async, play, std::cref(white_home), "white", "Alice");
  auto black = std::async(std::launch::async, play, std::cref(black_home), "black", "Bob");
  const auto w = white.get();
  const auto b = black.get();
  ASSERT_EQ(w.exit_code, 0) << w.out << w.err;
  ASSERT_EQ(b.exit_code, 0) << b.out << b.err;
  // "plies 40" matches the 40 coordinate moves of kLine.
  EXPECT_NE(w.out.find("plies 40"), std::string::npos) << w.out;
  EXPECT_NE(b.out.find("plies 40"), std::string::npos) << b.out;
  const std::string white_pgn = white_home.read("game.pgn");
  const std::string black_pgn = black_home.read("game.pgn");
  ASSERT_FALSE(movetext(white_pgn).empty()) << white_pgn;
  EXPECT_EQ(movetext(white_pgn), movetext(black_pgn));
  EXPECT_NE(white_pgn.find("20. "), std::string::npos) << white_pgn;
  // This check comes after the game comparisons, so a missing pgn-extract skips only the PGN
  // validation.
  if (!std::filesystem::exists(test_support::kPgnExtract))
    GTEST_SKIP() << test_support::kPgnExtract << " is not installed";
  for (const auto* home : {&white_home, &black_home}) {
    const std::string checked = (home->path() / "checked.pgn").string();
    const std::string log =
        test_support::run_pgn_extract("-s -o " + checked + " " + (home->path() / "game.pgn").string());
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("llegal"), std::string::npos) << log;
    // Finding "Rfc8" shows that the last move survived pgn-extract's check, written with the
    // disambiguation it needs.
    EXPECT_NE(home->read("checked.pgn").find("Rfc8"), std::string::npos);
  }
}
