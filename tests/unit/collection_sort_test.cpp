/*
 * Tests sort_collection_entries, which reorders a span of entries by white, black, event or the
 * year found in the event text, getting each entry's texts through a CollectionSortSource of
 * callbacks. The read callback fills an entry's texts or reports an error code, escape is polled
 * to stop the sort, and progress receives a percentage. SortFixture backs these callbacks with an
 * in-memory table of games and can fail a read or escape after a set number of reads. The tests
 * also check event_year alone and that collection_sort_less is a strict weak ordering over awkward
 * texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/collection_sort.h"

namespace {

struct Game {
  std::string white, black, event;
};

// The entries are indexes into a table of games, as the index entries point into the cache.
struct SortFixture {
  std::vector<Game> games;
  int fail_at = -1;      // the entry whose game cannot be read
  int escape_after = -1; // Escape once this many games are read
  // Counts every read callback; escape compares against it, and the once-per-game check resets it.
  int read_count = 0;
  int last_progress = 0;

  CollectionSortSource<int> source() {
    CollectionSortSource<int> s;
    // The callbacks are captureless lambdas, so they reach the fixture only through this context
    // pointer, passed back as their last argument.
    s.context = this;
    s.read = [](const int& entry, SortGameTexts* t, int* error, void* c) {
      auto* f = static_cast<SortFixture*>(c);
      ++f->read_count;
      if (entry == f->fail_at) {
        *error = 21;
        return false;
      }
      const Game& g = f->games[entry];
      // The pointers reach into the fixture's strings, so games must not change while a sort runs.
      t->white = g.white.c_str();
      t->black = g.black.c_str();
      t->event = g.event.c_str();
      return true;
    };
    s.escape = [](void* c) {
      auto* f = static_cast<SortFixture*>(c);
      return f->escape_after >= 0 && f->read_count >= f->escape_after;
    };
    s.progress = [](int percent, void* c) { static_cast<SortFixture*>(c)->last_progress = percent; };
    return s;
  }
};

// Entries 0..n-1 in order, so after sorting each entry still names a game's original position.
std::vector<int> identity(size_t n) {
  std::vector<int> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
  return v;
}

}  // namespace

TEST(CollectionSort, YearOfAnEvent) {
  const struct {
    const char* event;
    int year;
  } cases[] = {
      {"London 1851", 1851},
      {"1927", 1927},
      {"New York 1924 (round 3)", 1924},
      {"Hastings 1895/96", kNoYear},   // a digit two places after the four
      {"Hastings 1895/x6", 1895},
      {"Match 1990 and 1985", 1985},   // the last one, scanning backwards
      {"Game 12345", 1234},             // only the character two places after is tested
      {"Open 1993-95", kNoYear},        // a digit two places after the four
      {"Open 1993-9", kNoYear},
      {"Open 1993-x", 1993},
      {"199", kNoYear},
      {"", kNoYear},
  };
  // Event texts with no qualifying four digits give kNoYear.
  for (const auto& c : cases) EXPECT_EQ(event_year(c.event), c.year) << c.event;
}

TEST(CollectionSort, KeysAndOrders) {
  SortFixture f;
  f.games = {{"smith", "Zukertort", "Berlin 1881"},
             {"Adams", "miles", "no year"},
             {"Carlsen", "Anand", "Chennai 2013"},
             {"adams", "Kasparov", "Linares 1999"},
             {"Zeller", "Anand", "Club 1881"}};
  const struct {
    CollectionSortKey key;
    bool ascending;
    std::vector<int> order;
  } cases[] = {
      // Case does not matter; equal keys keep their order.
      {CollectionSortKey::White, true, {1, 3, 2, 0, 4}},
      {CollectionSortKey::White, false, {4, 0, 2, 1, 3}},
      {CollectionSortKey::Black, true, {2, 4, 3, 1, 0}},
      {CollectionSortKey::Event, true, {0, 2, 4, 3, 1}},
      // Games without a year come last going up, first going down.
      {CollectionSortKey::Year, true, {0, 4, 3, 2, 1}},
      {CollectionSortKey::Year, false, {1, 2, 3, 0, 4}},
  };
  for (const auto& c : cases) {
    // Each case starts from the identity order, so the expected vectors list original indexes:
    // White ascending puts Adams (1) and adams (3) first in their first order, then Carlsen (2),
    // smith (0), Zeller (4).
    std::vector<int> entries = identity(f.games.size());
    // A finished sort returns kSortDone and must leave the progress at 100.
    ASSERT_EQ(sort_collection_entries(std::span(entries), c.key, c.ascending, f.source()),
              kSortDone);
    EXPECT_EQ(entries, c.order) << static_cast<int>(c.key) << " " << c.ascending;
    EXPECT_EQ(f.last_progress, 100);
  }
}

TEST(CollectionSort, EscapeAndUnreadableGamesLeaveTheListAlone) {
  SortFixture f;
  // White names run "50" down to "1" as text, so a finished sort would move them.
  for (int i = 0; i < 50; ++i) f.games.push_back({std::to_string(50 - i), "", ""});
  std::vector<int> entries = identity(50);
  // Escaping after ten reads returns kSortEscaped and the list must be exactly as before.
  f.escape_after = 10;
  EXPECT_EQ(sort_collection_entries(std::span(entries), CollectionSortKey::White, true, f.source()),
            kSortEscaped);
  EXPECT_EQ(entries, identity(50));
  f.escape_after = -1;
  // Game 30 cannot be read: its code 21 is returned and again the list stays untouched.
  f.fail_at = 30;
  EXPECT_EQ(sort_collection_entries(std::span(entries), CollectionSortKey::White, true, f.source()),
            21);
  EXPECT_EQ(entries, identity(50));
  // Each game is read once, however many comparisons the sort makes.
  f.fail_at = -1;
  // Reset so only this sort's reads are counted.
  f.read_count = 0;
  EXPECT_EQ(sort_collection_entries(std::span(entries), CollectionSortKey::White, true, f.source()),
            kSortDone);
  EXPECT_EQ(f.read_count, 50);
}

TEST(CollectionSort, ComparisonIsAStrictWeakOrdering) {
  // Empty, case variants, a prefix, a text with bytes above 127 and one with a digit.
  const std::vector<std::string> texts = {"", "a", "A", "ab", "Ab", "b", "\xE9t\xE9", "z", "Z1"};
  // None of these texts holds four digits, so under Year every value has no year and the test
  // covers how such values compare.
  for (CollectionSortKey key : {CollectionSortKey::White, CollectionSortKey::Year}) {
    std::vector<CollectionSortValue> v;
    for (const std::string& t : texts) {
      SortGameTexts g;
      g.white = t.c_str();
      // White and event share the text, so one value serves either key.
      g.event = t.c_str();
      v.push_back(collection_sort_value(g, key));
    }
    for (const auto& a : v) {
      // Irreflexive: no value is less than itself; the loops below then check asymmetry and
      // transitivity.
      EXPECT_FALSE(collection_sort_less(a, a, key));
      for (const auto& b : v) {
        if (collection_sort_less(a, b, key)) {
          EXPECT_FALSE(collection_sort_less(b, a, key));
        }
        const bool ab_equal = !collection_sort_less(a, b, key) && !collection_sort_less(b, a, key);
        for (const auto& c : v) {
          if (collection_sort_less(a, b, key) && collection_sort_less(b, c, key)) {
            EXPECT_TRUE(collection_sort_less(a, c, key));
          }
          const bool bc_equal =
              !collection_sort_less(b, c, key) && !collection_sort_less(c, b, key);
          // Equivalence must be transitive too: if a ties b and b ties c, a ties c.
          if (ab_equal && bc_equal) {
            EXPECT_TRUE(!collection_sort_less(a, c, key) && !collection_sort_less(c, a, key));
          }
        }
      }
    }
  }
}
