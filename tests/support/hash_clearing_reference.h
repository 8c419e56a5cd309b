// The three clearings of the main hash table done the plain way, entry by entry over the whole
// table: what the tables' tracked clearings must leave. Header-only: the engine types differ by
// configuration.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/hash_tables.h"

namespace test_support {

enum class Clearing { Search, PonderingSearch, Whole };

inline void clear_every_entry(std::vector<uint8_t>& table, Clearing kind) {
  auto* e = reinterpret_cast<HashEntry*>(table.data());
  for (size_t i = 0; i < table.size() / sizeof(HashEntry); ++i) {
    if (kind == Clearing::Whole) {
      e[i] = HashEntry{};
    } else if (kind == Clearing::Search) {
      e[i].key_depth = e[i].key_high = 0;
    } else {
      e[i].key_depth = 0;
      e[i].score = kHashScoreNone;
      e[i].best_move = e[i].second_move = 0;
    }
  }
}

}  // namespace test_support
