// chesstool play: whole games through the controller on the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

using test_support::run_program;

// One parsed summary line. alerts holds the numbers after " alerts: " separated by spaces, and is
// empty when that part is missing.
struct GameLine {
  std::string result;
  int state;
  int plies;
  std::string alerts;
};

// Lines "game N: RESULT state S plies P[ alerts: A B ...]".
std::vector<GameLine> game_lines(const std::string& out) {
  std::vector<GameLine> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    int number = 0, state = 0, plies = 0, used = 0;
    char result[16] = {};
    // All four converted fields must be filled, or the line is skipped; %n stores the characters
    // read but does not count in the return value. %15s keeps the result inside its 16-byte
    // buffer. Example: "game 1: 0-1 state 1 plies 4 alerts: 10" gives result "0-1", state 1, plies
    // 4 and alerts "10".
    if (std::sscanf(line.c_str(), "game %d: %15s state %d plies %d%n", &number, result, &state,
                    &plies, &used) != 4)
      continue;
    std::string alerts;
    const std::string rest = line.substr(static_cast<size_t>(used));
    const std::string tag = " alerts: ";
    if (rest.rfind(tag, 0) == 0) alerts = rest.substr(tag.size());
    while (!alerts.empty() && alerts.back() == ' ') alerts.pop_back();
    lines.push_back({result, state, plies, alerts});
  }
  return lines;
}

struct Played {
  int exit_code;
  std::string err;
  std::vector<GameLine> games;
  std::string pgn;
};

// Adds "play" in front and "--out" with a path in a fresh temp dir at the end, then runs chesstool
// with 300 passed as run_program's fourth argument. The PGN is read before the TempDir goes out of
// scope, and only if the tool wrote it.
Played play(std::vector<std::string> args) {
  test_support::TempDir dir;
  const std::string out = (dir.path() / "games.pgn").string();
  args.insert(args.begin(), "play");
  args.push_back("--out");
  args.push_back(out);
  const auto r = run_program("chesstool", args, {}, 300);
  Played p{r.exit_code, r.err, game_lines(r.out), ""};
  if (dir.exists("games.pgn")) p.pgn = dir.read("games.pgn");
  return p;
}

// The state a finished game ends in decides its PGN result.
void expect_consistent(const GameLine& g) {
  // States 1, 7, 8 and 9 need a decisive result, and 2 to 6 a draw. Any other state, 0 included,
  // counts as a game that did not end. The tests below reach state 1 by mate, 4 by the fifty-move
  // rule and 5 by repetition, each with its own alert.
  switch (g.state) {
    case 1: case 7: case 8: case 9:
      EXPECT_TRUE(g.result == "1-0" || g.result == "0-1") << g.result;
      break;
    case 2: case 3: case 4: case 5: case 6:
      EXPECT_EQ(g.result, "1/2-1/2");
      break;
    default:
      ADD_FAILURE() << "game did not end: state " << g.state;
  }
  if (g.state == 1) {
    EXPECT_EQ(g.alerts, "10");
  }
  if (g.state == 4) {
    EXPECT_EQ(g.alerts, "12");
  }
  if (g.state == 5) {
    EXPECT_EQ(g.alerts, "13");
  }
}

// Computer against computer in every playing mode. Modes 3 (tournament) and 4 (match) think
// longest; they start from a short ending so the games stay quick.
struct ModeCase {
  int mode;
  const char* fen;
};
const ModeCase kModes[] = {
    {0, nullptr}, {2, nullptr}, {5, nullptr}, {3, "7k/8/8/8/8/8/6PP/5RK1 w - - 0 1"},
    {1, nullptr},
    {4, "7k/8/8/8/8/8/6PP/5RK1 w - - 0 1"},
};

TEST(ChesstoolPlay, ComputerGamesEndInEveryMode) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // One second and one node per millisecond keep each search small. --games 2 should give two
    // summary lines.
    std::vector<std::string> args = {"--white", "computer", "--black", "computer", "--mode",
                                     std::to_string(c.mode), "--seconds", "1", "--games", "2",
                                     "--nodes-per-ms", "1"};
    if (c.fen) {
      args.push_back("--fen");
      args.push_back(c.fen);
    }
    const Played p = play(args);
    ASSERT_EQ(p.exit_code, 0) << p.err;
    ASSERT_EQ(p.games.size(), 2u);
    for (const GameLine& g : p.games) {
      expect_consistent(g);
      // Each game's result must show up as a Result tag somewhere in the written PGN.
      EXPECT_NE(p.pgn.find(std::string("[Result \"") + g.result + "\"]"), std::string::npos);
    }
  }
}

TEST(ChesstoolPlay, FoolsMateIsCheckmateWithItsMessage) {
  // Fool's mate: four half-moves, after which White is mated.
  const Played p = play({"--white", "human", "--black", "human", "--moves",
                         "f2f3 e7e5 g2g4 d8h4"});
  ASSERT_EQ(p.exit_code, 0) << p.err;
  ASSERT_EQ(p.games.size(), 1u);
  EXPECT_EQ(p.games[0].state, 1);
  EXPECT_EQ(p.games[0].plies, 4);
  EXPECT_EQ(p.games[0].result, "0-1");
  EXPECT_EQ(p.games[0].alerts, "10");
  EXPECT_NE(p.pgn.find("1. f3 e5 2. g4 Qh4"), std::string::npos) << p.pgn;
}

TEST(ChesstoolPlay, RepetitionAndFiftyMovesAreDraws) {
  // The knights go out and back twice, so the start position stands on the board for the third
  // time after ply 8.
  const Played rep = play({"--white", "human", "--black", "human", "--moves",
                           "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"});
  ASSERT_EQ(rep.exit_code, 0) << rep.err;
  ASSERT_EQ(rep.games.size(), 1u);
  EXPECT_EQ(rep.games[0].state, 5);
  EXPECT_EQ(rep.games[0].plies, 8);
  EXPECT_EQ(rep.games[0].alerts, "13");

  // The half-move count stands at 98: two quiet moves reach the fifty-move rule.
  const Played fifty = play({"--white", "human", "--black", "human", "--fen",
                             "4k3/8/8/8/8/8/8/R3K3 w - - 98 80", "--moves", "a1a2 e8d8"});
  ASSERT_EQ(fifty.exit_code, 0) << fifty.err;
  ASSERT_EQ(fifty.games.size(), 1u);
  EXPECT_EQ(fifty.games[0].state, 4);
  EXPECT_EQ(fifty.games[0].alerts, "12");
  EXPECT_NE(fifty.pgn.find("[FEN \"4k3/8/8/8/8/8/8/R3K3 w"), std::string::npos) << fifty.pgn;
}

TEST(ChesstoolPlay, HumanAgainstComputerTypesMovesWhileTheEnginePonders) {
  // The computer answers each of the three human moves, so the run stops after six half-moves.
  const Played p = play({"--white", "human", "--black", "computer", "--mode", "5", "--seconds",
                         "1", "--nodes-per-ms", "1", "--moves", "e2e4 d2d4 g1f3"});
  ASSERT_EQ(p.exit_code, 0) << p.err;
  ASSERT_EQ(p.games.size(), 1u);
  // The human's moves ran out: the game is written unfinished after White's third move and
  // Black's answer.
  EXPECT_EQ(p.games[0].state, 0);
  EXPECT_EQ(p.games[0].result, "*");
  EXPECT_EQ(p.games[0].plies, 6);
  EXPECT_NE(p.pgn.find("1. e4 "), std::string::npos);
  EXPECT_NE(p.pgn.find("2. d4 "), std::string::npos);
  EXPECT_NE(p.pgn.find("3. Nf3 "), std::string::npos);
}

// After 1.h6 Ka2 the engine ponders on a8=Q, which mates; the user plays h7 instead. The
// predicted mate must come off the board: the game goes on to the mate the user chooses.
TEST(ChesstoolPlay, APonderMissOnAMatingReplyLeavesTheGameIntact) {
  // Five half-moves: h6, Ka2, h7, Ka1 and a8=Q, which mates.
  const Played p = play({"--white", "human", "--black", "computer", "--mode", "5", "--seconds",
                         "1", "--nodes-per-ms", "1", "--fen", "8/P7/8/7P/8/8/1PK5/k7 w - - 0 1",
                         "--moves", "h5h6 h6h7 a7a8q"});
  ASSERT_EQ(p.exit_code, 0) << p.err;
  ASSERT_EQ(p.games.size(), 1u);
  EXPECT_EQ(p.games[0].state, 1);
  EXPECT_EQ(p.games[0].result, "1-0");
  EXPECT_EQ(p.games[0].plies, 5);
  EXPECT_NE(p.pgn.find("1. h6 Ka2 2. h7 Ka1 3. a8=Q+ 1-0"), std::string::npos) << p.pgn;
}

TEST(ChesstoolPlay, BadArgumentsAndIllegalMoves) {
  test_support::TempDir dir;
  const std::string out = (dir.path() / "x.pgn").string();
  // An unknown player kind, a missing --out and mode 6 are all usage faults with code 2. Modes 0
  // to 5 are the ones used above.
  EXPECT_EQ(run_program("chesstool", {"play", "--white", "robot", "--black", "human", "--out", out})
                .exit_code,
            2);
  EXPECT_EQ(run_program("chesstool", {"play", "--white", "human", "--black", "human"}).exit_code, 2);
  EXPECT_EQ(run_program("chesstool", {"play", "--white", "human", "--black", "human", "--mode",
                                      "6", "--out", out})
                .exit_code,
            2);
  // A move that cannot be played fails with code 1, and stderr names the move.
  const auto r = run_program("chesstool", {"play", "--white", "human", "--black", "human",
                                           "--moves", "e2e5", "--out", out});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("e2e5"), std::string::npos);
}

}  // namespace
