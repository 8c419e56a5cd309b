// Sorting the collection list by White's name, Black's name, the event or the year. Each
// game's key is read once, before anything moves; the list is then ordered by those keys
// alone, so the comparison is a strict weak ordering and games with equal keys keep their
// order. Escape or a game that cannot be read leaves the list untouched.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <vector>

enum class CollectionSortKey : int { White = 1, Black = 2, Event = 3, Year = 4 };

constexpr int kNoYear = 32767;
// The year in an event text: scanning backwards from the fourth-last character, the first four
// digits with no digit just before them and none two places after them; 32767 when none.
int event_year(const char* event);

// The texts of one game that a sort can use.
struct SortGameTexts {
  const char* white = "";
  const char* black = "";
  const char* event = "";
};

// One key: a lower-cased text, or a year.
struct CollectionSortValue {
  std::string text;
  int year = 0;
};
CollectionSortValue collection_sort_value(const SortGameTexts& texts, CollectionSortKey key);
bool collection_sort_less(const CollectionSortValue& a, const CollectionSortValue& b,
                          CollectionSortKey key);

enum CollectionSortResult : int { kSortDone = 0, kSortEscaped = -1 };

// The callbacks of a sort: read the texts of the game behind an entry (false with a database
// error code when it cannot be decoded; the texts must stay valid until the call returns),
// Escape pressed, and the progress in percent.
template <class Entry>
struct CollectionSortSource {
  bool (*read)(const Entry& entry, SortGameTexts* texts, int* error, void* context) = nullptr;
  bool (*escape)(void* context) = nullptr;
  void (*progress)(int percent, void* context) = nullptr;
  void* context = nullptr;
};

// Sorts the entries in place. kSortDone, kSortEscaped, or the error code of the game that
// could not be read; the list is unchanged unless the result is kSortDone.
template <class Entry>
int sort_collection_entries(std::span<Entry> entries, CollectionSortKey key, bool ascending,
                            const CollectionSortSource<Entry>& source) {
  const size_t n = entries.size();
  std::vector<CollectionSortValue> values(n);
  for (size_t i = 0; i < n; ++i) {
    if (source.escape && source.escape(source.context)) return kSortEscaped;
    SortGameTexts texts;
    int error = 0;
    if (!source.read(entries[i], &texts, &error, source.context)) return error ? error : 21;
    values[i] = collection_sort_value(texts, key);
    if (source.progress) source.progress(static_cast<int>((i + 1) * 100 / n), source.context);
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return ascending ? collection_sort_less(values[a], values[b], key)
                     : collection_sort_less(values[b], values[a], key);
  });
  std::vector<Entry> sorted;
  sorted.reserve(n);
  for (size_t i : order) sorted.push_back(entries[i]);
  std::copy(sorted.begin(), sorted.end(), entries.begin());
  return kSortDone;
}
