/*
 * Finds a book move for the position on the board from the main book and an optional user book,
 * edits a book entry's weights, and matches the game against opening names. probe_book builds the
 * game line as entry indices and packed moves, then asks the two books in the order book_order
 * sets. Each probe opens its file, finds the reply list for the line, records that list or the
 * out-of-book mark in the book's per-entry trail, and picks a move in one of three modes. A book
 * that cannot be opened or turns out damaged is marked missing for the rest of the run and
 * reported at most once. Opening names are kept in g_names, whose slot 0 holds a placeholder
 * message that the name lookups skip.
 */
#include "control/opening_book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/book_learning.h"
#include "control/control_ui.h"
#include "control/profile_settings.h"
#include "control/turns.h"
#include "engine/engine_data.h"
#include "engine/move_text.h"
#include "engine/packed_move.h"
#include "engine/search.h"
#include "games/game_record.h"
#include "games/message_source.h"
#include "system/data_file_paths.h"
#include "platform/dos_files.h"
#include "system/random.h"
#include "ui/ui_services.h"

namespace {

constexpr int kMaxLineEntries = 200;
constexpr int kAlertInfo = 4;
constexpr int kMsgBookUnusable = 255;
constexpr int kMsgNoOpening = 229;
constexpr int kMsgUnknownOpening = 230;
constexpr int kPointerBook = 7;
constexpr int kPointerNormal = 0;
// This byte splits a name into family and variation in describe_opening.
constexpr uint8_t kFamilySeparator = 0xAF;
// At most this many refused moves are passed to the search through root_book_moves.
constexpr int kMaxRefusedMoves = 3;

// Per book: missing this run, and whether the user was told.
struct BookState {
  bool missing = false;
  bool reported = false;
};
// These states persist across probes until reset_book_state, so a book found missing is not
// reopened.
BookState g_main, g_user;
// Slot 0 always holds the "no opening" message once load_opening_names has run.
std::vector<OpeningName> g_names;

void set_pointer(int shape) {
  UI_SERVICE(set_pointer_shape)(shape);
}

// Tells the user once per run that a book cannot be used (missing user book, damaged book).
void report_book(BookState& state, const char* path, BookError error) {
  // reported stays set until reset_book_state, so later failures of the same book are silent.
  if (state.reported) return;
  state.reported = true;
  alert_message(kMsgBookUnusable, kAlertInfo, path, book_error_text(error));
}

// entries[i] is the index in current_game.moves of the line's i-th ply, and moves[i] is that move
// packed. count may be 0 for the start position.
struct GameLine {
  int entries[kMaxLineEntries];
  PackedMove moves[kMaxLineEntries];
  int count = 0;
};

// The unmarked legal move with the squares of `m` (a promotion as a queen), or null.
Move* unmarked_root_move(Move m) {
  // A zero move, meaning no book move, never matches.
  if (!m) return nullptr;
  for (Move* l = game_move_list(); *l; ++l) {
    // The XOR under kMoveSquaresMask compares only the from and to squares, so flags elsewhere in
    // the word do not prevent a match.
    if ((*l & kMoveMarked) || ((*l ^ m) & kMoveSquaresMask) != 0) continue;
    // Of the several promotion moves sharing the same squares, only the queen promotion is
    // accepted.
    if ((*l & kMovePromotion) && (*l & 3) != kPromoQueen) continue;
    return l;
  }
  return nullptr;
}

// A trail value can be reused only when it is neither 0 (nothing recorded) nor the out-of-book
// mark.
bool trail_valid(uint32_t v) { return v != 0 && v != kTrailOutOfBook; }

// The list after the game line: the previous entry's list continued by one step, else the
// whole line from the root; 0 when the line left the book.
uint32_t list_after_line(BookStream& book, const GameLine& line, const uint32_t* trail) {
  // Reuses the trail when it can. For k = 3, trail[entries[1]] holds the list after two plies;
  // finding moves[2] in it gives, through its link, the list after three. Without a usable trail
  // the whole line is walked from the root.
  const int k = line.count;
  // An empty line starts at the root list.
  if (k == 0) return kBookRootList;
  BookEntry e;
  if (k >= 2 && trail_valid(trail[line.entries[k - 2]])) {
    if (find_in_list(book, trail[line.entries[k - 2]], line.moves[k - 1], &e))
      return e.link & kBookLinkOffset;
    // The last move is not in the recorded list, so the line has left the book.
    return 0;
  }
  return walk_line(book, line.moves, k);
}

// The reply list of one book for the line, recorded in its trail; the book move chosen from it.
Move* book_move_from_file(const char* path, BookState& state, const GameLine& line,
                          uint32_t* trail, bool report_missing) {
  // The entry of the last ply, where this probe's result is recorded; -1 for an empty line, which
  // records nothing.
  const int current = line.count ? line.entries[line.count - 1] : -1;
  BookError error;
  auto book = open_book(path, "rb", &error);
  if (!book) {
    state.missing = true;
    // The out-of-book mark makes out_of_book stop later probes along this line.
    if (current >= 0) trail[current] = kTrailOutOfBook;
    // A missing file is reported only when report_missing is set (the user book). Any other open
    // error is reported for either book.
    if (report_missing || error != BookError::CannotOpen) report_book(state, path, error);
    return nullptr;
  }
  set_pointer(kPointerBook);
  const uint32_t list = list_after_line(*book, line, trail);
  // The trail records the list even when no move is chosen from it, so the next ply can continue
  // from it.
  if (current >= 0) trail[current] = list ? list : kTrailOutOfBook;
  Move* found = nullptr;
  if (list) found = unmarked_root_move(unpack_move(choose_book_move(*book, list, line.count)));
  set_pointer(kPointerNormal);
  // The damaged check comes after reading, so even a move already found is discarded and the book
  // is dropped for the run.
  if (book->damaged()) {
    state.missing = true;
    report_book(state, path, BookError::Damaged);
    return nullptr;
  }
  return found;
}

// Either of the last two plies marked out of book ends the lookup without opening the file.
bool out_of_book(const uint32_t* trail, const GameLine& line) {
  const int k = line.count;
  return (k >= 1 && trail[line.entries[k - 1]] == kTrailOutOfBook) ||
         (k >= 2 && trail[line.entries[k - 2]] == kTrailOutOfBook);
}

Move* probe_main(const GameLine& line) {
  // The main book is probed only when its bit is set in books_used and it has not been marked
  // missing.
  if (!(books_used & kBooksUsedMain) || g_main.missing || out_of_book(book_trail_main, line))
    return nullptr;
  return book_move_from_file(kMainBookPath, g_main, line, book_trail_main, false);
}

Move* probe_user(const GameLine& line) {
  // The user book also needs a non-empty path.
  if (!(books_used & kBooksUsedUser) || !user_book_path[0] || g_user.missing ||
      out_of_book(book_trail_user, line))
    return nullptr;
  return book_move_from_file(user_book_path, g_user, line, book_trail_user, true);
}

// Moves the book's list entries that are unmarked legal moves to the front of the move list
// panel's copy, with their rows.
void collect_book_display(const BookListEntry* list, int n) {
  // For each list entry that is an unmarked legal move, finds it in book_candidates from
  // book_candidate_count on, stopping at a zero word. It then rotates it down to position
  // book_candidate_count, shifting the entries in between up by one and moving move_term_records
  // rows in step. For example, with a count of 0 and the move at index 3, entries 0-2 move to 1-3,
  // the move goes to 0 and the count becomes 1. Because the search starts at the count, a move
  // already brought forward is not found again.
  for (int i = 0; i < n; ++i) {
    const Move m = unpack_move(list[i].entry.move);
    if (!unmarked_root_move(m)) continue;
    int at = book_candidate_count;
    while (book_candidates[at] && ((book_candidates[at] ^ m) & kMoveSquaresMask) != 0) ++at;
    if (!book_candidates[at]) continue;  // not listed, or already a candidate
    const Move word = book_candidates[at];
    const MoveTermRecord row = move_term_records[at];
    for (int j = at; j > book_candidate_count; --j) {
      book_candidates[j] = book_candidates[j - 1];
      move_term_records[j] = move_term_records[j - 1];
    }
    book_candidates[book_candidate_count] = word;
    move_term_records[book_candidate_count] = row;
    ++book_candidate_count;
  }
}

// Floor square root found by counting up, with the 64-bit product keeping (r+1)² from overflowing.
// For example, 17 gives 4. A value of 0 gives 1, not 0.
int integer_sqrt(uint32_t v) {
  if (v == 0) return 1;
  uint32_t r = 0;
  while (uint64_t{r + 1} * (r + 1) <= v) ++r;
  return static_cast<int>(r);
}

// The weights of both sides scaled down when the side to move's largest passes 8191.
void scale_weights(BookListEntry* list, int n, int side) {
  // Only the side to move's weights decide whether to scale, but both sides' weights are divided.
  uint32_t largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max<uint32_t>(largest, list[i].entry.weight[side]);
  if (largest <= 8191) return;
  // d = largest / 8192, and a nonzero weight never drops to 0. For example, largest 40000 gives d
  // = 4: 40000 becomes 10000, and 3 becomes 0 and is raised to 1.
  const uint32_t d = largest / 8192;
  for (int i = 0; i < n; ++i)
    for (uint16_t& w : list[i].entry.weight)
      if (w) w = static_cast<uint16_t>(std::max<uint32_t>(w / d, 1));
}

// Drops the entries without a weight for the side to move; when none is left, up to three of
// them are noted as the book's refused moves for the search.
int drop_unweighted(BookListEntry* list, int n, int side) {
  // Compacts the list in place and keeps its order. The noted moves are written out only when
  // nothing is kept.
  int kept = 0, refused = 0;
  Move noted[kMaxRefusedMoves] = {};
  for (int i = 0; i < n; ++i) {
    if (list[i].entry.weight[side]) list[kept++] = list[i];
    else if (refused < kMaxRefusedMoves) noted[refused++] = unpack_move(list[i].entry.move);
  }
  if (kept == 0)
    for (int i = 0; i < refused; ++i) root_book_moves[i] = noted[i];
  return kept;
}

// Sorts by the side to move's weight, lightest first, so the heaviest entries end up last. It then
// picks uniformly among the entries from the first one where the running sum of learned weights
// reaches a goal up to the end.
int choose_best_first(BookListEntry* list, int n, int side, int plies) {
  std::stable_sort(list, list + n, [side](const BookListEntry& a, const BookListEntry& b) {
    return a.entry.weight[side] < b.entry.weight[side];
  });
  collect_book_display(list, n);
  n = drop_unweighted(list, n, side);
  if (n == 0) return -1;
  const int move_number = (plies + 2) / 2;
  // The cut-off rises towards 100 as the game goes on. With book_variety 20: at ply 0 the move
  // number is 1 and the limit is 100 - 80 = 20; at ply 4 the move number is 3 and the limit is 100
  // - 80/9 = 92.
  const int variety_limit = 100 - (100 - book_variety) / (move_number * move_number);
  std::vector<uint64_t> adjusted(static_cast<size_t>(n));
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    adjusted[static_cast<size_t>(i)] = learned_book_weight(list[i].entry, list[i].entry.weight[side], plies);
    total += adjusted[static_cast<size_t>(i)];
  }
  // A negative limit is treated as 0, which makes the goal 0 and starts the pick at the first
  // entry.
  const uint64_t goal = total * static_cast<uint64_t>(std::max(variety_limit, 0)) / 100;
  uint64_t sum = 0;
  int from = n - 1;
  for (int i = 0; i < n; ++i) {
    sum += adjusted[static_cast<size_t>(i)];
    // For example, weights 10, 30 and 60 with a limit of 20 give a goal of 20; the sum reaches 40
    // at index 1, so the pick is index 1 or 2.
    if (sum >= goal) {
      from = i;
      break;
    }
  }
  return from + program_rand() % (n - from);
}

// A random value below the total t, as coarse as the generator's 15 bits allow.
uint32_t random_below(uint32_t t) {
  const uint32_t r = static_cast<uint32_t>(program_rand());
  if (t < 0x8000) return r % t;
  if (t < 0x80000) return (r % (t / 16)) * 16;
  if (t < 0x800000) return (r % (t / 256)) * 256;
  if (t < 0x8000000) return (r % (t / 4096)) * 4096;
  return (r % (t / 65536)) * 65536;
}

// Computes selection weights, doubling the divisor until their total fits, and sorts the entries
// lightest first through an index order so the weights stay paired. It shows the candidates, then
// drops entries whose selection weight or own weight is zero, noting refused moves as
// drop_unweighted does.
int choose_weighted(BookListEntry* list, int n, int side, int plies) {
  // The selection weights; a total past the signed 32-bit range halves them until it fits.
  std::vector<uint32_t> w(static_cast<size_t>(n));
  uint32_t divisor = 1;
  uint64_t total;
  for (;;) {
    total = 0;
    for (int i = 0; i < n; ++i) total += w[static_cast<size_t>(i)] = selection_weight(list[i].entry, side, plies, divisor);
    if (total <= 0x7FFFFFFF) break;
    divisor *= 2;
  }
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  // Stable sort, so entries with equal weights keep their book order.
  std::stable_sort(order.begin(), order.end(), [&w](int a, int b) { return w[static_cast<size_t>(a)] < w[static_cast<size_t>(b)]; });
  std::vector<BookListEntry> sorted;
  std::vector<uint32_t> sorted_w;
  for (int i : order) {
    sorted.push_back(list[i]);
    sorted_w.push_back(w[static_cast<size_t>(i)]);
  }
  std::copy(sorted.begin(), sorted.end(), list);
  collect_book_display(list, n);
  int kept = 0, refused = 0;
  Move noted[kMaxRefusedMoves] = {};
  total = 0;
  for (int i = 0; i < n; ++i) {
    if (sorted_w[static_cast<size_t>(i)] && list[i].entry.weight[side]) {
      list[kept] = list[i];
      sorted_w[static_cast<size_t>(kept++)] = sorted_w[static_cast<size_t>(i)];
      total += sorted_w[static_cast<size_t>(i)];
    } else if (refused < kMaxRefusedMoves) {
      noted[refused++] = unpack_move(list[i].entry.move);
    }
  }
  if (kept == 0) {
    for (int i = 0; i < refused; ++i) root_book_moves[i] = noted[i];
    return -1;
  }
  // Walking down from the heaviest, the entry whose share holds the random value: each entry is
  // chosen in proportion to its selection weight.
  const uint32_t r = random_below(static_cast<uint32_t>(total));
  uint64_t sum = 0;
  // For example, weights 1, 3 and 6 (total 10): r 0-5 picks index 2, r 6-8 picks index 1 and r 9
  // picks index 0.
  for (int i = kept - 1; i >= 0; --i) {
    sum += sorted_w[static_cast<size_t>(i)];
    if (sum > r) return i;
  }
  return kept - 1;
}

}  // namespace

// Starts from the learned weight of six times the own weight and subtracts half the opponent's
// weight; a result at or below 0 gives 1. The difference is divided by the divisor and, before
// move 6, by an early-move divisor, then multiplied by the floor of the square root of its square
// root. For example, e = 600, other = 40 and plies 4 give g = 580, then 580 / 8 = 72, then 72 *
// isqrt(isqrt(72)) = 72 * 2 = 144.
uint32_t selection_weight(const BookEntry& entry, int side, int plies, uint32_t divisor) {
  const uint32_t own = entry.weight[side], other = entry.weight[1 - side];
  if (own == 0) return 0;
  const uint32_t e = learned_book_weight(entry, 6 * own, plies);
  if (other / 2 >= e) return 1;
  uint32_t g = (e - other / 2) / divisor;
  static constexpr uint32_t kEarlyDivisor[6] = {10, 10, 8, 4, 3, 2};
  const int move_number = (plies + 1) / 2;
  if (move_number < 6) g /= kEarlyDivisor[move_number];
  const uint64_t weight = uint64_t{g} * static_cast<uint32_t>(integer_sqrt(static_cast<uint32_t>(integer_sqrt(g))));
  // The clamp keeps the result from 1 to 0xFFFFFFFF, so an entry with an own weight never gets 0
  // here; g = 0 gives 0 * 1, which becomes 1.
  return static_cast<uint32_t>(std::clamp<uint64_t>(weight, 1, 0xFFFFFFFFu));
}

PackedMove choose_book_move(BookStream& book, uint32_t offset, int plies) {
  BookListEntry list[kBookListMax];
  // An empty or unreadable list (n <= 0) gives no move.
  int n = read_list(book, offset, list, kBookListMax);
  if (n <= 0) return 0;
  const int side = side_to_move();
  scale_weights(list, n, side);
  int index;
  // The uniform bit is tested first, so it wins when both mode bits are set.
  if (book_mode & kBookModeUniform) {
    collect_book_display(list, n);
    // Uniform mode may pick an entry whose weight for the side is zero; the check below then
    // returns 0 for it.
    index = program_rand() % n;
  } else if (book_mode & kBookModeBestFirst) {
    index = choose_best_first(list, n, side, plies);
  } else {
    index = choose_weighted(list, n, side, plies);
  }
  if (index < 0) return 0;
  // The index is clamped to the list in case a chooser returns one past its last entry.
  index = std::min(index, n - 1);
  return list[index].entry.weight[side] ? list[index].entry.move : 0;
}

// Clears *out and the search's refused-move list first, so a failed probe leaves neither holding
// an old move.
int probe_book(Move** out) {
  *out = nullptr;
  root_book_moves[0] = 0;
  if (setup_flag) return 0;
  GameLine line;
  line.count = game_line_entries(line.entries, kMaxLineEntries);
  if (line.count < 0) {
    // When the line cannot be built, the current entry, if it is a valid index, is marked out of
    // book in both trails.
    if (current_entry != kNoEntry && current_entry < kGameMaxEntries)
      book_trail_main[current_entry] = book_trail_user[current_entry] = kTrailOutOfBook;
    return 0;
  }
  for (int i = 0; i < line.count; ++i) line.moves[i] = pack_move(current_game.moves[line.entries[i]]);
  Move* found = nullptr;
  // book_order 1 asks the main book first; any other value asks the user book first. The second
  // book is asked only when the first gives nothing.
  if (book_order == 1) {
    found = probe_main(line);
    if (!found) found = probe_user(line);
  } else {
    found = probe_user(line);
    if (!found) found = probe_main(line);
  }
  *out = found;
  return found ? 1 : 0;
}

Move* collect_book_moves() {
  Move* m = nullptr;
  probe_book(&m);
  return m;
}

// Unlike probe_book, this ignores and updates neither the trails nor the missing and reported
// states; it walks the line from the root on each call.
Move user_book_hint() {
  if (!(books_used & kBooksUsedUser) || !user_book_path[0] || setup_flag) return 0;
  GameLine line;
  line.count = game_line_entries(line.entries, kMaxLineEntries);
  if (line.count < 0) return 0;
  for (int i = 0; i < line.count; ++i) line.moves[i] = pack_move(current_game.moves[line.entries[i]]);
  auto book = open_book(user_book_path, "rb");
  if (!book) return 0;
  const uint32_t list = walk_line(*book, line.moves, line.count);
  if (!list) return 0;
  const Move* legal = unmarked_root_move(unpack_move(choose_book_move(*book, list, line.count)));
  return legal ? *legal : 0;
}

// ---------------------------------------------------------------- the entry editor
namespace {

// offset stays 0 when the book did not open or the move is not in the list after the line.
struct EntryLookup {
  const char* path = nullptr;
  std::unique_ptr<BookStream> book;
  uint32_t offset = 0;
  BookEntry entry;
};

// The entry of `move` after the game line in one book, opened for update when it can be.
EntryLookup look_up_entry(const char* path, const GameLine& line, PackedMove move) {
  EntryLookup r;
  r.path = path;
  // Falls back to read-only, so a write-protected book can still be shown in the form.
  r.book = open_book(path, "r+b");
  if (!r.book) r.book = open_book(path, "rb");
  if (!r.book) return r;
  const uint32_t list = line.count ? walk_line(*r.book, line.moves, line.count) : kBookRootList;
  if (list) r.offset = find_in_list(*r.book, list, move, &r.entry);
  return r;
}

}  // namespace

int edit_book_entry(Move move) {
  GameLine line;
  line.count = game_line_entries(line.entries, kMaxLineEntries);
  if (line.count < 0 || setup_flag) return 0;
  for (int i = 0; i < line.count; ++i) line.moves[i] = pack_move(current_game.moves[line.entries[i]]);
  const PackedMove packed = pack_move(move);
  const int side = side_to_move();
  set_pointer(kPointerBook);
  EntryLookup main, user;
  if (books_used & kBooksUsedMain) main = look_up_entry(kMainBookPath, line, packed);
  if ((books_used & kBooksUsedUser) && user_book_path[0]) user = look_up_entry(user_book_path, line, packed);
  set_pointer(kPointerNormal);
  EntryLookup* shown = nullptr;
  // Shows the main book's entry when it has a weight for the side to move and the user entry lacks
  // one, or main has priority. Otherwise it shows the user entry if found, and last the main entry
  // even with a zero weight.
  if (main.offset && main.entry.weight[side] &&
      (!user.offset || !user.entry.weight[side] || book_order == 1))
    shown = &main;
  else if (user.offset)
    shown = &user;
  else if (main.offset)
    shown = &main;
  if (!shown) return 0;
  const bool writable = shown->book->writable();
  std::string path = shown->path;
  // The path is cut to 39 characters for the form field.
  if (path.size() > 39) path.resize(39);
  FormField fields[5] = {{kBookEntryMove, 0, coordinate_move_text(move)},
                         {kBookEntryPath, 0, path},
                         {kBookEntryWhite, shown->entry.weight[0], std::to_string(shown->entry.weight[0])},
                         {kBookEntryBlack, shown->entry.weight[1], std::to_string(shown->entry.weight[1])},
                         {kBookEntryReadOnly, writable ? 0 : 1, ""}};
  // The form is shown for a read-only book too, but nothing is written.
  if (show_form(kFormBookEntry, fields, 5) == kBookEntryCancel || !writable) return 0;
  BookEntry changed = shown->entry;
  for (int s = 0; s < 2; ++s)
    changed.weight[s] = static_cast<uint16_t>(std::clamp<int32_t>(fields[2 + s].value, 0, 0xFFFF));
  // Nothing is written when neither weight changed.
  if (changed.weight[0] == shown->entry.weight[0] && changed.weight[1] == shown->entry.weight[1]) return 0;
  return shown->book->write_entry(shown->offset, changed) ? 1 : 0;
}

// ---------------------------------------------------------------- opening names
namespace {

// "e2e4 e7e5 " -> move words; false for a word that is no coordinate move.
bool parse_name_moves(const std::string& text, std::vector<Move>* moves) {
  // Reads 4-character words at a stride of 5. A tail shorter than 4 characters, such as a trailing
  // newline, is ignored; for example, "e2e4 e7e5\n" gives two moves.
  for (size_t i = 0; i + 4 <= text.size(); i += 5) {
    const char* w = text.c_str() + i;
    if (w[0] < 'a' || w[0] > 'h' || w[1] < '1' || w[1] > '8' || w[2] < 'a' || w[2] > 'h' ||
        w[3] < '1' || w[3] > '8')
      return false;
    // Letters a-h and digits 1-8 become file and rank indices 0-7.
    moves->push_back(make_move_word(cell_offset(w[0] - 'a', w[1] - '1'), cell_offset(w[2] - 'a', w[3] - '1')));
  }
  return true;
}

// Counts the leading plies whose squares match the name's moves, up to the shorter of the two.
int followed_length(const OpeningName& name, const Move* moves, int count) {
  const int n = std::min(count, static_cast<int>(name.moves.size()));
  int k = 0;
  while (k < n && ((moves[k] ^ name.moves[static_cast<size_t>(k)]) & kMoveSquaresMask) == 0) ++k;
  return k;
}

}  // namespace

void load_opening_names() {
  g_names.clear();
  g_names.push_back(OpeningName{message_text(kMsgNoOpening), {}});
  // A missing file leaves only the placeholder in slot 0.
  auto file = dos::File::open(opening_names_path[0] ? opening_names_path : kOpeningNamesPath, "rt");
  if (!file) return;
  char name[256], moves[1024];
  // Names are read in line pairs; a name's trailing CR and LF are stripped.
  while (file->gets(name, sizeof name) && file->gets(moves, sizeof moves)) {
    OpeningName entry;
    entry.name = name;
    while (!entry.name.empty() && (entry.name.back() == '\n' || entry.name.back() == '\r'))
      entry.name.pop_back();
    if (entry.name.empty() || !parse_name_moves(moves, &entry.moves) || entry.moves.empty())
      continue;  // a malformed pair is left out
    g_names.push_back(std::move(entry));
  }
}

const std::vector<OpeningName>& opening_names() { return g_names; }

// Needs an equal move count and a full match; the first name in file order that matches wins.
const char* find_opening_name(const Move* moves, int count) {
  for (size_t i = 1; i < g_names.size(); ++i)
    if (static_cast<int>(g_names[i].moves.size()) == count && followed_length(g_names[i], moves, count) == count)
      return g_names[i].name.c_str();
  return nullptr;
}

const char* opening_after_move(Move move) {
  size_t longest = 0;
  for (const OpeningName& n : g_names) longest = std::max(longest, n.moves.size());
  if (longest == 0) return nullptr;
  // Room for one move more than any name has, so a longer line shows as too long.
  std::vector<Move> line(longest + 2);
  int count = 0;
  game_line_moves(line.data(), static_cast<int>(line.size()), &count);
  // When the game already has at least as many moves as the longest name, no name can match count
  // + 1 moves. For example, with a longest name of 10 moves, a game of 10 moves gives null and one
  // of 9 checks 10.
  if (static_cast<size_t>(count) >= longest) return nullptr;
  line[static_cast<size_t>(count)] = move;
  return find_opening_name(line.data(), count + 1);
}

std::string describe_opening(const Move* moves, int count) {
  if (setup_flag || !moves || count <= 0) return message_text(kMsgUnknownOpening);
  const OpeningName* best = nullptr;
  int best_length = 0;
  std::string family;
  for (size_t i = 1; i < g_names.size(); ++i) {
    const OpeningName& n = g_names[i];
    const int k = followed_length(n, moves, count);
    // The strict comparison keeps the earlier name on a tie.
    if (k <= best_length) continue;
    best = &n;
    best_length = k;
    // family becomes the last name without a separator that was the best match so far.
    if (n.name.find(static_cast<char>(kFamilySeparator)) == std::string::npos) family = n.name;
  }
  if (!best) return message_text(kMsgUnknownOpening);
  const size_t sep = best->name.find(static_cast<char>(kFamilySeparator));
  if (sep == std::string::npos) return best->name;
  // For example, "Sicilian" (e2e4 c7c5) followed by "Sicilian<sep>Najdorf" over more moves gives
  // "Sicilian-Najdorf". With no earlier family, the text before the separator is used.
  if (family.empty()) family = best->name.substr(0, sep);
  return family + "-" + best->name.substr(sep + 1);
}

// Clears the missing and reported marks, so both books are tried again and can be reported again.
void reset_book_state() {
  g_main = BookState{};
  g_user = BookState{};
}
