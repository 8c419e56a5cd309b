/*
 * Computes the per-game sort keys and the comparison that sort_collection_entries uses. Text keys
 * are lower-cased copies compared as unsigned bytes, and the Year key comes from event_year.
 */
#include "games/collection_sort.h"

#include <cstring>

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int event_year(const char* event) {
  const int length = static_cast<int>(std::strlen(event));
  // An event shorter than four characters skips the loop and yields kNoYear. Example: "Open 1985
  // r2" gives 1985, while "1985-6" gives 32767 because a digit stands at i + 5.
  for (int i = length - 4; i >= 0; --i) {
    if (!is_digit(event[i]) || !is_digit(event[i + 1]) || !is_digit(event[i + 2]) ||
        !is_digit(event[i + 3]))
      continue;
    if (i > 0 && is_digit(event[i - 1])) continue;
    // "Two places after them": the character after the one that follows the four digits.
    if (i + 5 < length && is_digit(event[i + 5])) continue;
    return (event[i] - '0') * 1000 + (event[i + 1] - '0') * 100 + (event[i + 2] - '0') * 10 +
           (event[i + 3] - '0');
  }
  return kNoYear;
}

CollectionSortValue collection_sort_value(const SortGameTexts& texts, CollectionSortKey key) {
  CollectionSortValue v;
  const char* text = nullptr;
  switch (key) {
    case CollectionSortKey::White: text = texts.white; break;
    case CollectionSortKey::Black: text = texts.black; break;
    case CollectionSortKey::Event: text = texts.event; break;
    // Year reads only the event text and leaves text empty; a null event counts as empty.
    case CollectionSortKey::Year: v.year = event_year(texts.event ? texts.event : ""); return v;
  }
  for (const char* p = text ? text : ""; *p; ++p)
    v.text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  return v;
}

bool collection_sort_less(const CollectionSortValue& a, const CollectionSortValue& b,
                          CollectionSortKey key) {
  // kNoYear is above every four-digit year, so games without a year come last when ascending.
  if (key == CollectionSortKey::Year) return a.year < b.year;
  // Byte order of the lower-cased texts (characters above 127 after the ASCII ones).
  return std::lexicographical_compare(
      a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}
