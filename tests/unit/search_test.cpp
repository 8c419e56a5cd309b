// The search on small positions: mates found with mate scores, a single legal move, the
// principal-variation table's rows and the stop codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "support/search_fixture.h"

namespace {

std::string square_text(uint16_t cell) {
  return {static_cast<char>('a' + cell_file(cell)), static_cast<char>('1' + cell_rank(cell))};
}
bool is_move(Move m, const char* from, const char* to) {
  return square_text(move_from_cell(m)) == from && square_text(move_to(m) & 0x0F70) == to;
}

TEST(SearchMates, MateInOneFoundWithAMateScore) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1", "a8"},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5", "f7"},
  };
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(c.fen), 0) << c.fen;
    const Move best = search_fixture::search_prepared(6);
    EXPECT_TRUE(is_move(best, c.from, c.to)) << c.fen;
    EXPECT_TRUE(is_mate_score(last_search_score) && last_search_score > 0x8000)
        << c.fen << " score " << std::hex << last_search_score;
    EXPECT_LT(iteration_depth, 6) << "a mate ends the search early: " << c.fen;
  }
}

TEST(SearchRoot, SingleLegalMoveStopsAfterTheFirstIteration) {
  // Black in check with one way out.
  ASSERT_EQ(search_fixture::prepare("k7/8/1K6/8/8/8/8/7R b - - 0 1"), 1);
  const Move best = search_fixture::search_prepared(10);
  EXPECT_TRUE(is_move(best, "a8", "b8") || is_move(best, "a8", "a7"));
  EXPECT_EQ(iteration_depth, 1);
}

TEST(SearchPvTable, RowsPastTheTableKeepNoLine) {
  const PvRow last_before = pv_table[kPvRows - 1];
  pv_current_row = kPvRows;  // the 64th root move
  record_pv(0, 0x12345678, true);
  pv_current_row = kPvRows - 1;
  EXPECT_EQ(std::memcmp(&last_before, &pv_table[kPvRows - 1], sizeof(PvRow)), 0);
  record_pv(kPvPlies, 0x12345678, true);  // past the last ply
  EXPECT_EQ(std::memcmp(&last_before, &pv_table[kPvRows - 1], sizeof(PvRow)), 0);
  record_pv(0, 0x00340014, true);
  EXPECT_EQ(pv_table[kPvRows - 1].line[0][0], 0x00340014u);
  EXPECT_EQ(pv_table[kPvRows - 1].length[0], 1);
  pv_current_row = -1;
}

int poll_verb = 0;
int poll_input_verb() { return poll_verb; }
bool always() { return true; }

TEST(SearchAbort, StopCodesKeptApart) {
  EXPECT_NE(kAbortStop, kAbortMoveEntered);
  EXPECT_NE(kAbortMoveEntered, kVerbStopSearch);
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  struct Case {
    int verb;
    int want;
  };
  for (const Case c : {Case{kVerbMoveEntered, kAbortMoveEntered},
                       Case{kVerbStopSearch, kVerbStopSearch}}) {
    ASSERT_GT(search_fixture::prepare(fen), 1);
    poll_verb = c.verb;
    search_interfaces.input_poll = poll_input_verb;
    search_interfaces.tick_pending = always;
    Move* best = think(root_ply_record());
    search_interfaces = SearchInterfaces{};
    EXPECT_NE(best, nullptr);
    EXPECT_EQ(search_abort, c.want) << "verb " << c.verb;
  }
  ASSERT_GT(search_fixture::prepare(fen), 1);
  search_interfaces.time_up_in_node = always;
  EXPECT_NE(think(root_ply_record()), nullptr);
  search_interfaces = SearchInterfaces{};
  EXPECT_EQ(search_abort, kAbortStop);
}

}  // namespace
