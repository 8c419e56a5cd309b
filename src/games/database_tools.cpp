/*
 * Implements the database tools that work on whole collections: error-code lookup, wildcard
 * matching, year and ECO extraction, the search filter, splitting into parts and building book
 * lines. game_matches_filter gathers one boolean per active criterion and folds them by the filter
 * mode. filter_request and filter_main_line_limit tell the caller how much of each game to decode
 * for that filter. split_collection_file and book_from_collection walk a collection by index and
 * pass games on through write_collection_pair or the add_line callback.
 */
#include "games/database_tools.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "games/collection_save.h"
#include "games/db_board.h"
#include "games/db_errors.h"
#include "games/record_codecs.h"
#include "system/program_exit.h"

namespace {

// One row per known code; a cleared row makes db_error_message reset the caller's code to 0.
struct ErrorRow {
  int code;
  int message;  // -1: none
  bool cleared;
};
constexpr ErrorRow kErrorTable[] = {
    {1, 53, false},  {2, 68, false},  {3, 54, false},  {4, 53, false},  {5, 253, false},
    {7, 56, false},  {8, 57, false},  {9, 60, false},  {10, 58, false}, {11, 59, false},
    {12, 61, false}, {13, 62, false}, {14, 63, false}, {15, 64, false}, {16, 66, false},
    {17, 65, false}, {18, 66, false}, {19, -1, false}, {20, 67, false}, {21, -1, true},
    {22, 68, true},  {23, 69, true},  {24, 70, false}, {25, 71, false}, {26, 72, false},
    {27, 73, false}, {28, -1, false}, {42, 55, false},
};

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Main-line prefixes of the opening groups, in coordinates.
struct EcoLine {
  const char* code;
  const char* moves;
};
constexpr EcoLine kEcoLines[] = {
    {"A01", "b2b3"}, {"A02", "f2f4"}, {"A04", "g1f3"}, {"A10", "c2c4"},
    {"A20", "c2c4 e7e5"}, {"A30", "c2c4 c7c5"}, {"A40", "d2d4"}, {"A45", "d2d4 g8f6"},
    {"A50", "d2d4 g8f6 c2c4"}, {"A56", "d2d4 g8f6 c2c4 c7c5"}, {"A80", "d2d4 f7f5"},
    {"B00", "e2e4"}, {"B01", "e2e4 d7d5"}, {"B02", "e2e4 g8f6"}, {"B06", "e2e4 g7g6"},
    {"B07", "e2e4 d7d6"}, {"B10", "e2e4 c7c6"}, {"B20", "e2e4 c7c5"},
    {"B30", "e2e4 c7c5 g1f3 b8c6"}, {"B40", "e2e4 c7c5 g1f3 e7e6"},
    {"B50", "e2e4 c7c5 g1f3 d7d6"}, {"C00", "e2e4 e7e6"}, {"C20", "e2e4 e7e5"},
    {"C40", "e2e4 e7e5 g1f3"}, {"C44", "e2e4 e7e5 g1f3 b8c6"},
    {"C50", "e2e4 e7e5 g1f3 b8c6 f1c4"}, {"C60", "e2e4 e7e5 g1f3 b8c6 f1b5"},
    {"D00", "d2d4 d7d5"}, {"D06", "d2d4 d7d5 c2c4"}, {"D10", "d2d4 d7d5 c2c4 c7c6"},
    {"D20", "d2d4 d7d5 c2c4 d5c4"}, {"D30", "d2d4 d7d5 c2c4 e7e6"},
    {"D80", "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5"}, {"E00", "d2d4 g8f6 c2c4 e7e6"},
    {"E20", "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4"}, {"E60", "d2d4 g8f6 c2c4 g7g6"},
};

// Copies moves until a zero entry, a marker, n moves, or (with stop_at_promotion) a move whose
// from field carries kMovePromotion; returns the count.
int main_line(const Move* list, Move* out, int n, bool stop_at_promotion) {
  int count = 0;
  for (int i = 0; i < kGameListSize && list[i] && count < n; ++i) {
    if (is_marker(list[i])) break;
    if (stop_at_promotion && (move_from(list[i]) & kMovePromotion)) break;
    out[count++] = list[i];
  }
  return count;
}

// The entry after the variation opened at `open` (past its closing marker).
int skip_variation(const Move* list, int open) {
  // Counting starts at the opening marker itself, so level returns to 0 only at its own closing
  // marker; an unclosed variation gives kGameListSize.
  int level = 0;
  for (int i = open; i < kGameListSize && list[i]; ++i) {
    if (is_variation_open(list[i])) ++level;
    if (is_variation_close(list[i]) && --level == 0) return i + 1;
  }
  return kGameListSize;
}

// Tests whether seq[k..] can be played from entry at along the main line or any variation.
// Variations that follow list[at] are alternatives to it, so each is tried first from next + 1
// with the same k; only then is list[at] compared on its from and to squares. Called with at 0, a
// sequence must begin at the game's first move.
bool sequence_from(const Move* list, int at, const std::vector<Move>& seq, size_t k) {
  while (k < seq.size()) {
    if (at >= kGameListSize || !list[at] || is_marker(list[at])) return false;
    int next = at + 1;
    while (next < kGameListSize && is_variation_open(list[next])) {
      if (sequence_from(list, next + 1, seq, k)) return true;
      next = skip_variation(list, next);
    }
    if ((list[at] & kMoveSquares) != (seq[k] & kMoveSquares)) return false;
    at = next;
    ++k;
  }
  return true;
}

bool same_position(const PositionRecord& p) {
  return !db_board_differs(&p) && db_black_to_move() == ((p.side & 1) != 0);
}

bool position_occurs(const GameRecord& game, const PositionRecord& p) {
  // Starts from the game's own set-up position or the normal one; a set-up that fails counts as no
  // match.
  if (game.position ? db_set_position(game.position) : (db_start_position(), 0)) return false;
  if (same_position(p)) return true;
  bool found = false;
  // Each move is played and the board compared after it; found stays false if the list ends
  // without a match.
  db_walk_list(game.moves, 1 << 30, [&](int i) {
    if (db_move(game.moves[i])) return 4;
    if (same_position(p)) found = true;
    return found ? 1 : 0;
  });
  return found;
}

bool names_match(const NamePattern& n, const GameRecord& game) {
  return (n.white && wildcard_match(n.pattern.c_str(), game.white)) ||
         (n.black && wildcard_match(n.pattern.c_str(), game.black));
}

bool has_variations(const GameRecord& game) {
  for (int i = 0; i < kGameListSize && game.moves[i]; ++i)
    if (is_variation_open(game.moves[i])) return true;
  return false;
}

// Stored results 1, 2 and 3 map to the draw, White and Black bits; any other result gives 0, which
// no results mask matches.
uint8_t result_bit(uint8_t result) {
  return result == 1 ? kFilterResultDraw : result == 2 ? kFilterResultWhite
                     : result == 3 ? kFilterResultBlack : 0;
}

}  // namespace

// Linear search; only a cleared row changes *code, and an unlisted code goes to fatal_error.
int db_error_message(int* code) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.code != *code) continue;
    if (row.cleared) *code = 0;
    return row.message;
  }
  fatal_error("Get_DB_ErrorMsg failure");
}

// A "*" tries every split point of text, the empty rest included, so "a*" matches "a". Once the
// pattern ends the rest of the text is ignored, so "ab" matches "abc".
bool wildcard_match(const char* pattern, const char* text) {
  if (!*pattern) return true;
  if (*pattern == '*') {
    for (const char* t = text;; ++t) {
      if (wildcard_match(pattern + 1, t)) return true;
      if (!*t) return false;
    }
  }
  if (!*text) return false;
  if (*pattern != '?' && lower(*pattern) != lower(*text)) return false;
  return wildcard_match(pattern + 1, text + 1);
}

int event_text_year(const char* event) {
  // Takes the first place where 1 or 2 is followed by three digits. Example: "21234" gives 2123.
  for (const char* p = event; *p; ++p) {
    if ((p[0] == '1' || p[0] == '2') && std::isdigit(static_cast<unsigned char>(p[1])) &&
        std::isdigit(static_cast<unsigned char>(p[2])) &&
        std::isdigit(static_cast<unsigned char>(p[3])))
      return (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    // Stops once fewer than four characters remain, so the test never reads past the terminator.
    if (!p[1] || !p[2] || !p[3]) break;
  }
  return -1;
}

std::string eco_of_game(const GameRecord& game) {
  if (game.position) return "A00";
  Move line[8];
  const int n = main_line(game.moves, line, 8, false);
  std::string best = "A00";
  size_t best_length = 0;
  for (const EcoLine& eco : kEcoLines) {
    size_t length = 0;
    bool ok = true;
    // Each coordinate move is four characters followed by a space, so p advances 5 except after
    // the last move.
    for (const char* p = eco.moves; *p && ok; p += (p[4] ? 5 : 4)) {
      Move m;
      ok = length < static_cast<size_t>(n) && parse_coordinate_move(p, &m) &&
           (line[length] & kMoveSquares) == (m & kMoveSquares);
      if (ok) ++length;
    }
    // A row counts only when all its moves match, and only a strictly longer match replaces the
    // best. Example: 1.e4 e5 2.Nf3 Nc6 3.Bc4 matches B00, C20, C40, C44 and C50, and C50 wins.
    if (ok && length > best_length) best = eco.code, best_length = length;
  }
  return best;
}

namespace {
constexpr int kEcoPlies = 8;  // longer than every line of the ECO table
bool needs_whole_games(const SearchFilter& f) {
  return !f.positions.empty() || !f.move_sequences.empty() || f.variations >= 0 ||
         f.comments >= 0;
}
}  // namespace

// The decoder may stop after kEcoPlies main-line moves only when ECO is the one criterion that
// needs moves.
int filter_main_line_limit(const SearchFilter& f) {
  return !f.eco_from.empty() && !needs_whole_games(f) ? kEcoPlies : 0;
}

int filter_request(const SearchFilter& f) {
  int request = kRequestHeader;
  if (filter_main_line_limit(f)) return request | kRequestMoves | kRequestPosition;
  if (needs_whole_games(f) || f.set_up >= 0 || !f.eco_from.empty())
    request |= kRequestMoves | kRequestVariations | kRequestPosition;
  if (f.comments >= 0) request |= kRequestComments | kRequestMoves | kRequestVariations;
  return request;
}

bool game_matches_filter(const SearchFilter& f, const GameRecord& game) {
  std::vector<bool> tests;
  for (const NamePattern& n : f.names)
    if (!n.pattern.empty()) tests.push_back(names_match(n, game));
  if (!f.event.empty()) tests.push_back(wildcard_match(f.event.c_str(), game.event));
  if (f.year_from || f.year_to) {
    const int year = event_text_year(game.event);
    tests.push_back(year >= 0 && year >= f.year_from && year <= f.year_to);
  }
  if (f.set_up >= 0) tests.push_back((game.position != nullptr) == (f.set_up == 1));
  if (f.variations >= 0) tests.push_back(has_variations(game) == (f.variations == 1));
  if (f.comments >= 0) tests.push_back((game.comments != nullptr) == (f.comments == 1));
  if (f.results) tests.push_back((f.results & result_bit(game.result)) != 0);
  for (const PositionRecord& p : f.positions) tests.push_back(position_occurs(game, p));
  for (const std::vector<Move>& seq : f.move_sequences)
    tests.push_back(sequence_from(game.moves, 0, seq, 0));
  if (!f.eco_from.empty()) {
    const std::string eco = eco_of_game(game);
    tests.push_back(eco >= f.eco_from && eco <= (f.eco_to.empty() ? f.eco_from : f.eco_to));
  }
  // All stops at the first failing test, Any at the first holding one, AnyFails at the first
  // failing one. After the loop only All yields true, so with no active tests All matches every
  // game and the other modes match none.
  for (bool holds : tests) {
    if (f.mode == FilterMode::All && !holds) return false;
    if (f.mode == FilterMode::Any && holds) return true;
    if (f.mode == FilterMode::AnyFails && !holds) return true;
  }
  return f.mode == FilterMode::All;
}

int split_collection_file(CollectionHandle& source, int parts, const std::string& directory,
                          int format, const ProgressFn& progress) {
  const int count = source.game_count;
  if (parts < 1 || parts > count || parts >= 1000) return kDbPositionRefused;
  for (int i = 0; i < parts; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SPLIT%03d", i);
    // 64-bit products keep i × count from overflowing. Example: 10 games in 3 parts give positions
    // 0-2, 3-5 and 6-9.
    int next = static_cast<int>(static_cast<long long>(i) * count / parts);
    const int end = static_cast<int>(static_cast<long long>(i + 1) * count / parts);
    CollectionWriteOptions o;
    o.format = format;
    // The lambdas capture next and end by reference and run only inside this iteration's
    // write_collection_pair. A read error is returned negated, and write_games turns it back into
    // that error.
    o.next_game = [&](GameRecord* game) -> int {
      if (next >= end) return 0;
      const int e = read_collection_game(source, next++, game, kRequestAll);
      return e ? -e : 1;
    };
    if (progress)
      o.after_game = [&](int) { return progress(static_cast<int>(100LL * next / count)); };
    const std::string target = directory.empty() ? name : directory + "\\" + name;
    const CollectionWriteResult r = write_collection_pair(target, o);
    if (r.error) return r.error;
  }
  return 0;
}

BookBuildResult book_from_collection(CollectionHandle& source, const std::vector<bool>& marked,
                                     const char* pattern, int depth, const BookLineFn& add_line,
                                     const ProgressFn& progress) {
  BookBuildResult r;
  // The cap keeps main_line within the 200 entries of line.
  if (depth <= 0) return r;
  if (depth >= 200) depth = 199;
  GameRecord* game = new GameRecord{};
  Move line[200];
  for (int n = 0; n < source.game_count; ++n) {
    // Progress is asked before each game; stopping sets stopped and leaves error at 0.
    if (progress && progress(static_cast<int>(100LL * n / source.game_count))) {
      r.stopped = true;
      break;
    }
    if (n < static_cast<int>(marked.size()) && marked[n]) continue;
    if (int e = read_collection_game(source, n, game, kRequestAll)) {
      r.error = e;
      break;
    }
    if (game->result == 4 || game->position) continue;
    int white = 0, black = 0;
    if (!pattern) {
      // A game without a result gives the book nothing.
      if (game->result == 1) white = black = 1;
      if (game->result == 2) white = 3;
      if (game->result == 3) black = 3;
    } else {
      // White is tested first, so a player matching both names counts only as White.
      if (wildcard_match(pattern, game->white)) white = game->result == 2 ? 6 : 3;
      else if (wildcard_match(pattern, game->black)) black = game->result == 3 ? 6 : 3;
    }
    if (!white && !black) continue;
    const int count = main_line(game->moves, line, depth, true);
    // A game whose list opens with a marker or a stopping promotion gives no line.
    if (!count) continue;
    if (!add_line(line, count, white, black)) {
      r.error = -1;
      break;
    }
    ++r.games_added;
  }
  comments_free(&game->comments);
  delete game;
  return r;
}
