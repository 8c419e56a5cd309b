// The database tools' file layer: the error table, the search filter with wildcards, the years
// of event texts, the split of a collection into numbered parts and the opening book built
// from a collection's games (through a line callback the book module fills).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "games/collection_file.h"
#include "games/game_record.h"

// ---------------------------------------------------------------- errors
// Message number of a database error code (-1: nothing is shown). Codes the table marks
// "cleared" are reset to 0. An unknown code stops the program ("Get_DB_ErrorMsg failure").
int db_error_message(int* code);

// ---------------------------------------------------------------- search
// Case-insensitive; "?" one character, "*" any run; the pattern may stop before the text ends.
bool wildcard_match(const char* pattern, const char* text);
// The first "1" or "2" followed by three digits in an event text, -1 when none.
int event_text_year(const char* event);

enum class FilterMode : int { All = 0, Any = 1, AnyFails = 2 };
constexpr uint8_t kFilterResultDraw = 1, kFilterResultWhite = 2, kFilterResultBlack = 4;

struct NamePattern {
  std::string pattern;
  bool white = true, black = true;
};
struct SearchFilter {
  NamePattern names[2];
  std::string event;
  int year_from = 0, year_to = 0;  // both 0: no year criterion
  int set_up = -1, variations = -1, comments = -1;  // -1 not asked, 0 must not have, 1 must
  uint8_t results = 0;                               // kFilterResult* bits, 0 not asked
  std::vector<PositionRecord> positions;
  std::vector<std::vector<Move>> move_sequences;  // from and to squares count
  std::string eco_from, eco_to;                    // an ECO range ("A00", "B99")
  FilterMode mode = FilterMode::All;
};
// Request bits a filter needs to decode (headers only, or the moves too), and the main-line
// moves it needs when only the opening counts (0: all).
int filter_request(const SearchFilter& filter);
int filter_main_line_limit(const SearchFilter& filter);
bool game_matches_filter(const SearchFilter& filter, const GameRecord& game);
// ECO code of a game by the longest known opening line its main line starts with ("A00" for
// anything else). A coarse table of the main opening groups, enough for range searches.
std::string eco_of_game(const GameRecord& game);

// ---------------------------------------------------------------- progress
// Progress and Escape of a long operation: percent done, returns true to stop.
using ProgressFn = std::function<bool(int percent)>;

// ---------------------------------------------------------------- split
// Writes parts DIRECTORY\SPLIT000 ... of the collection's games (part i: positions
// i x count / n to (i + 1) x count / n - 1) in `format`. Only the parts' own files are
// replaced. 0, 21 for a part count outside 1 <= n <= count and n < 1000, or an error.
int split_collection_file(CollectionHandle& source, int parts, const std::string& directory,
                          int format, const ProgressFn& progress);

// ---------------------------------------------------------------- book
// One line of moves for the book with its weights for White and Black; returns false when the
// book could not take it.
using BookLineFn = std::function<bool(const Move* moves, int count, int white_weight,
                                      int black_weight)>;
struct BookBuildResult {
  int error = 0;        // a database error, or -1 when the book refused a line
  int games_added = 0;
  bool stopped = false;  // Escape
};
// Every unmarked finished game without a set-up position gives its main line up to the first
// promotion or variation marker, cut to `depth` plies (0 nothing, 200 and more 199). Weights:
// without a pattern draw 1/1, White win 3/0, Black win 0/3, no result nothing; with a pattern
// only games of a matching player count, that side 3 (6 when it won), the other 0.
BookBuildResult book_from_collection(CollectionHandle& source, const std::vector<bool>& marked,
                                     const char* player_pattern, int depth,
                                     const BookLineFn& add_line, const ProgressFn& progress);
