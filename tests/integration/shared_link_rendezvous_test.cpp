// Two programs that connect through one link directory at the same moment, many times over:
// both connect (one offers the rendezvous, the other answers), exchange two moves and leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

constexpr int kRounds = 25;
constexpr int kTimeoutSeconds = 30;

test_support::ProgramResult play(const std::filesystem::path& home, bool white,
                                 std::shared_future<void> start) {
  start.wait();
  return test_support::run_program(
      "chesstool",
      {"play", "--white", white ? "human" : "link", "--black", white ? "link" : "human", "--moves",
       "e2e4 e7e5", "--link", "LINK", "--name", white ? "Alice" : "Bob", "--out",
       (home / "game.pgn").string()},
      {{"CHESS_HOME", home.string()}}, kTimeoutSeconds);
}

}  // namespace

TEST(SharedLinkRendezvous, ProgramsStartingAtTheSameMomentAlwaysConnect) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    test_support::TempDir shared, white_home, black_home;
    std::filesystem::create_directory_symlink(shared.path(), white_home.path() / "LINK");
    std::filesystem::create_directory_symlink(shared.path(), black_home.path() / "LINK");
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto white = std::async(std::launch::async, play, white_home.path(), true, start);
    auto black = std::async(std::launch::async, play, black_home.path(), false, start);
    go.set_value();
    const auto w = white.get();
    const auto b = black.get();
    ASSERT_EQ(w.exit_code, 0) << "white: " << w.out << w.err;
    ASSERT_EQ(b.exit_code, 0) << "black: " << b.out << b.err;
    EXPECT_NE(w.out.find("plies 2"), std::string::npos) << w.out;
    EXPECT_NE(b.out.find("plies 2"), std::string::npos) << b.out;
    // The rendezvous and the offers are gone (a leave record may wait for a reader).
    for (const auto& entry : std::filesystem::directory_iterator(shared.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.size() == 10 && name.rfind("KVT", 0) == 0 && name.substr(6) == ".TMP")
          << "left in the link directory: " << name;
    }
  }
}
