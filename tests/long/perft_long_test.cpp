// The published perft counts of the standard test positions at full depth.
#include <gtest/gtest.h>

#include "engine/board_setup.h"
#include "engine/perft.h"

namespace {

// Sets the position up from the FEN and counts the leaf nodes of the legal move tree to the given
// depth; if the FEN does not set up, the assertion leaves this helper with the setup error and
// nothing is counted.
void expect_count(const char* fen, int depth, uint64_t nodes) {
  SetupResult r = setup_from_fen(fen);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(perft(depth, r.previous_move), nodes) << fen;
}

}  // namespace

TEST(PerftLong, StartPositionDepth6) {
  expect_count("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324);
}
TEST(PerftLong, KiwipeteDepth5) {
  // This FEN has no move counters, so the test also requires the setup to accept the four-field
  // form.
  expect_count("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5,
               193690690);
}
TEST(PerftLong, RookEndingDepth6) {
  expect_count("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 6, 11030083);
}
TEST(PerftLong, PromotionsDepth5) {
  expect_count("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292);
}
TEST(PerftLong, BishopCheckDepth5) {
  expect_count("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194);
}
TEST(PerftLong, SymmetricMiddlegameDepth5) {
  expect_count("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5,
               164075551);
}
