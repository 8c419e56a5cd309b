// chesstool suite: EPD best and avoid moves in short algebraic, judged against the position,
// and the last line "solved N of M".
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

// Mates in one end the search at once, so the clock decides nothing here.
constexpr const char* kSuite =
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"back rank\";\r\n"
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - am Qxe5+; id \"scholar\";\n"
    "% a comment line\n"
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Kf1; id \"wrong key\";\n";

// The expected lines show the chosen move in coordinates even though kSuite gives short algebraic,
// and each verdict is checked against the position. Ra8 is a1a8, which passes bm Ra8 and fails bm
// Kf1. h5f7 differs from the avoided Qxe5+, so it passes. The "%" line is not a record and the
// first record ends in CR LF, so M is 3.
TEST(ChesstoolSuite, SolvedCountOverBestAndAvoidMoves) {
  test_support::TempDir dir;
  dir.write("s.epd", kSuite);
  const std::string epd = (dir.path() / "s.epd").string();
  const auto r = test_support::run_program("chesstool", {"suite", epd, "--seconds", "5"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("back rank a1a8 ok"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scholar h5f7 ok"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wrong key a1a8 fail"), std::string::npos) << r.out;
  EXPECT_EQ(test_support::last_line(r.out), "solved 2 of 3");
}

// The answers file stands in for the search. a1a8 is Ra8 (ok), h5e5 is the avoided Qxe5+ (fail)
// and g1f1 is Kf1 (ok), so the total is again 2 of 3, from a different pair of records.
TEST(ChesstoolSuite, AnswersOfAnotherProgramAreJudgedAlike) {
  test_support::TempDir dir;
  dir.write("s.epd", kSuite);
  dir.write("moves.txt", "a1a8\nh5e5\ng1f1\n");
  const auto r = test_support::run_program(
      "chesstool", {"suite", (dir.path() / "s.epd").string(), "--answers",
                    (dir.path() / "moves.txt").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(test_support::last_line(r.out), "solved 2 of 3") << r.out;
}

TEST(ChesstoolSuite, BadUseIsRefused) {
  test_support::TempDir dir;
  dir.write("bad.epd", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Nb5; id \"no such move\";\n");
  const std::string epd = (dir.path() / "bad.epd").string();
  // Without --seconds or --answers the command is refused with exit code 2.
  EXPECT_EQ(test_support::run_program("chesstool", {"suite", epd}).exit_code, 2);
  const auto r = test_support::run_program("chesstool", {"suite", epd, "--seconds", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Nb5 names no legal move here, since White has no knight, yet the record still counts and
  // fails.
  EXPECT_NE(r.out.find("no such move no usable bm/am Nb5 fail"), std::string::npos) << r.out;
  EXPECT_EQ(test_support::last_line(r.out), "solved 0 of 1");
  // An EPD file that cannot be read gives exit code 1, not 2.
  EXPECT_EQ(test_support::run_program("chesstool", {"suite", "/nonexistent.epd", "--seconds", "1"})
                .exit_code,
            1);
}

}  // namespace
