// The clearings of both tables after real searches: each leaves the tables byte for byte as a
// walk over every entry would, though it only touches the lines written since it last ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/hash_tables.h"
#include "engine/transposition_table.h"
#include "support/hash_clearing_reference.h"
#include "support/search_fixture.h"

namespace {

using test_support::Clearing;

// The main table as the clearing leaves it, done entry by entry over the whole table.
std::vector<uint8_t> main_table_after(Clearing kind) {
  std::vector<uint8_t> table(hash_table.table, hash_table.table + hash_table.size);
  test_support::clear_every_entry(table, kind);
  return table;
}

bool all_zero(const uint8_t* p, uint32_t size) {
  return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

class HashClearing : public testing::Test {
 protected:
  void SetUp() override {
    free_hash_tables();
    hash_size_setting = 0x40000;
    pawn_hash_size_setting = 0x10000;
    allocate_hash_tables();
    ASSERT_NE(hash_table.table, nullptr);
    ASSERT_NE(pawn_hash_table.table, nullptr);
  }
  void TearDown() override {
    free_hash_tables();
    hash_size_setting = pawn_hash_size_setting = kHashSizeAutomatic;
  }
};

TEST_F(HashClearing, EveryClearingAfterSearchesMatchesTheWholeWalk) {
  const char* const positions[] = {
      "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  // Every order of two clearings after a search, including the same one twice.
  const Clearing kinds[] = {Clearing::Search, Clearing::PonderingSearch, Clearing::Whole};
  for (Clearing first : kinds) {
    for (Clearing second : kinds) {
      for (const char* fen : positions) {
        ASSERT_GT(search_fixture::prepare(fen), 0) << fen;
        search_fixture::search_prepared(3);
        ASSERT_FALSE(all_zero(pawn_hash_table.table, pawn_hash_table.size)) << fen;
        for (Clearing kind : {first, second}) {
          const std::vector<uint8_t> expected = main_table_after(kind);
          if (kind == Clearing::Whole) clear_hash_tables();
          else start_search_tables(kind == Clearing::PonderingSearch);
          ASSERT_EQ(std::memcmp(expected.data(), hash_table.table, hash_table.size), 0)
              << fen << " clearing " << static_cast<int>(kind);
          ASSERT_TRUE(all_zero(pawn_hash_table.table, pawn_hash_table.size))
              << fen << " clearing " << static_cast<int>(kind);
        }
      }
    }
  }
}

}  // namespace
