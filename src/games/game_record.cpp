/*
 * Keeps the current game's move list, where word 1 opens a variation, word 2 closes it and 0 ends
 * the list. A variation stands right after the move it replaces. Stepping forward jumps over the
 * variations after a move unless one is marked expanded; stepping back jumps over whole variations
 * and over the move a variation replaces. Every insert or delete shifts ply_info, both book trails
 * and eval_trace with the list and moves comment entries along. ply_count is recomputed from
 * current_entry after each change of it.
 */
#include "games/game_record.h"

#include <cstring>
#include <new>
#include <vector>

#include "games/db_board.h"
#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/notation.h"

// Starts empty: no set-up position, no comments, result 4.
GameRecord current_game{{0}, {0}, {0}, 4, nullptr, nullptr, {0}};
PlyInfo ply_info[kGameMaxEntries];
uint32_t book_trail_main[kGameMaxEntries];
uint32_t book_trail_user[kGameMaxEntries];
GameEvalTrace eval_trace[kGameMaxEntries];
uint16_t current_entry = 0;
uint16_t ply_count = 0;
PositionRecord setup_record;
uint8_t setup_flag = 0;
uint8_t last_engine_capture = kNoPiece;
MoveLine move_lines[kMoveLineSlots];

namespace {
// The helpers in this file read and write the move words through this alias.
Move* const list = current_game.moves;

GameModes modes() { return GAME_LINK(modes)(); }

int matching_open(int close);

// The replaced move of a variation whose 1 stands at `open`: the move before it, skipping
// earlier variations on the same move.
int replaced_move(int open) {
  int j = open - 1;
  while (j >= 0 && is_variation_close(list[j])) j = matching_open(j) - 1;
  return j;
}

// Counts nesting from the 1 at open and returns the 2 that brings the depth back to zero, or -1
// when the list ends first.
int matching_close(int open) {
  int depth = 0;
  for (int i = open; i < kGameListSize && list[i]; ++i) {
    if (is_variation_open(list[i])) ++depth;
    else if (is_variation_close(list[i]) && --depth == 0) return i;
  }
  return -1;
}

// Mirror of matching_close, scanning back from a 2; -1 when no matching 1 exists.
int matching_open(int close) {
  int depth = 0;
  for (int i = close; i >= 0; --i) {
    if (is_variation_close(list[i])) ++depth;
    else if (is_variation_open(list[i]) && --depth == 0) return i;
  }
  return -1;
}

void recompute_ply_count() {
  // kNoEntry is passed as -1, which counts plies to the end of the list rather than giving zero.
  ply_count = static_cast<uint16_t>(game_ply_count_at(current_entry == kNoEntry ? -1
                                                                                : current_entry));
}

// The first move of the line at or after entry j (skipping the variations that open at j),
// or -1 at the end of the line.
int line_move_at(int j) {
  // An unclosed variation, for which variation_end returns its own index, ends the line.
  while (is_variation_open(list[j])) {
    int e = variation_end(j);
    if (e == j) return -1;
    j = e;
  }
  return is_move_entry(list[j]) ? j : -1;
}

// Enters expanded variations that open right after the move at `e`.
int follow_expanded(int e) {
  // After entering an expanded variation's first move, the loop repeats from that move, so nested
  // expanded variations are followed too; unexpanded ones are jumped over whole.
  for (;;) {
    int k = e + 1;
    bool entered = false;
    while (is_variation_open(list[k])) {
      if (variation_expanded(k) && is_move_entry(list[k + 1])) {
        e = k + 1;
        entered = true;
        break;
      }
      int next = variation_end(k);
      if (next == k) break;
      k = next;
    }
    if (!entered) return e;
  }
}

}  // namespace

// ---------------------------------------------------------------- list structure

int move_list_length(const Move* moves) {
  int n = 0;
  while (n < kGameListSize && moves[n]) ++n;
  return n;
}

void strip_move_flags(Move* moves) {
  for (; *moves; ++moves) *moves &= kMoveSquares;
}

int variation_end(int open) {
  int close = matching_close(open);
  // An unclosed variation returns open itself, which callers test for to stop scanning.
  return close < 0 ? open : close + 1;
}

int variation_start(int close) {
  int open = matching_open(close);
  // The result is the move the variation replaces, or the 2 of an earlier variation when several
  // follow the same move.
  return open < 0 ? -1 : open - 1;
}

int game_variation_depth(int n) {
  // Net nesting before entry n: plus one for each 1, minus one for each 2.
  int depth = 0;
  for (int i = 0; i < n && list[i]; ++i) {
    if (is_variation_open(list[i])) ++depth;
    else if (is_variation_close(list[i])) --depth;
  }
  return depth;
}

// Written by game_recompute_expanded; follow_expanded reads it when stepping forward.
bool variation_expanded(int open) { return ply_info[open].clock != 0; }

// ---------------------------------------------------------------- queries

int game_ply_count_at(int entry) {
  // entry < 0: to the end of the list (the main line's length).
  std::vector<int> stack;
  // A 1 saves the count and takes one ply back, since the variation's first move replaces the move
  // just counted; a 2 restores the saved count. Example: e4, 1, d4, 2, e5 gives 1 at d4 (entry 2)
  // and 2 at e5 (entry 4).
  int count = 0;
  for (int i = 0; i < kGameMaxEntries && list[i] && (entry < 0 || i <= entry); ++i) {
    if (is_variation_open(list[i])) {
      stack.push_back(count);
      --count;
    } else if (is_variation_close(list[i])) {
      if (!stack.empty()) {
        count = stack.back();
        stack.pop_back();
      }
    } else {
      ++count;
    }
  }
  return count;
}

int game_side_at(int entry) {
  // A move entry takes its side from its mover: indices above 5 give side 1, the same split
  // game_restore_clocks uses for the clocks.
  if (is_move_entry(list[entry])) return ply_info[entry].piece > 5 ? 1 : 0;
  // A marker entry takes the parity of the set-up side, plus the plies counted up to it, plus one.
  const int start = setup_flag ? (setup_record.side != 0) : 0;
  return (start + game_ply_count_at(entry) + 1) & 1;
}

int game_entry_after(int entry) {
  // kNoEntry, or any negative entry, starts from the list's first word.
  int j = entry == kNoEntry || entry < 0 ? 0 : entry + 1;
  int e = line_move_at(j);
  return e < 0 ? -1 : follow_expanded(e);
}

int game_line_end() {
  int last = -1;
  // Follows forward steps from the start, so the result is the end of the line that the expanded
  // flags select, not the list's last move.
  for (int e = game_entry_after(kNoEntry); e >= 0; e = game_entry_after(e)) last = e;
  return last;
}

int game_last_entry() {
  // The last move word in the list, whichever line it belongs to.
  for (int i = move_list_length(list) - 1; i >= 0; --i)
    if (is_move_entry(list[i])) return i;
  return -1;
}

int game_next_entry() { return game_entry_after(current_entry); }

int game_entry_before(int entry) {
  int j = entry - 1;
  // Example: in e4, e5, 1, c5, 2, Nf3, stepping back from Nf3 (5) finds the 2 at 4, jumps to its 1
  // at 2 and lands on e5 (1). From c5 (3) it finds the 1 at 2, skips the replaced e5 and lands on
  // e4 (0).
  while (j >= 0) {
    const Move w = list[j];
    if (is_variation_close(w)) {
      j = matching_open(j) - 1;  // skip the whole variation
      // An unmatched 2 gives -1 from matching_open, which ends the search.
      if (j < -1) return -1;
    } else if (is_variation_open(w)) {
      // The start of a variation: the move before it is the one it replaces; skip it too.
      j = replaced_move(j) - 1;
    } else {
      return j;
    }
  }
  return -1;
}

int game_prev_entry() {
  if (current_entry == kNoEntry) return -1;
  return game_entry_before(current_entry);
}

Move* game_current_move(uint16_t* root_flags) {
  // A shared 0 word, returned when there is no current move.
  static Move zero = 0;
  if (root_flags && engine_board_linked() && require_engine_board_link().king_in_check())
    *root_flags |= 0x80;
  // Nothing played yet (empty list, or the start of a game that has moves): a 0 word.
  if (!list[0] || current_entry == kNoEntry) return &zero;
  return &list[current_entry];
}

int game_line_entries(int* array, int n) {
  std::vector<int> line;
  if (current_entry != kNoEntry && list[0])
    for (int e = current_entry; e >= 0; e = game_entry_before(e))
      if (is_move_entry(list[e])) line.push_back(e);
  if (static_cast<int>(line.size()) > n) return -1;
  // Entries were gathered newest first while walking back, so they are reversed to put the line's
  // first move first. A line longer than n gives -1 without writing to array.
  for (size_t i = 0; i < line.size(); ++i) array[i] = line[line.size() - 1 - i];
  return static_cast<int>(line.size());
}

Move* game_line_moves(Move* array, int n, int* count) {
  std::vector<int> line;
  if (current_entry != kNoEntry && list[0])
    for (int e = current_entry; e >= 0; e = game_entry_before(e))
      if (is_move_entry(list[e])) line.push_back(e);
  int k = 0;
  // Copies the moves oldest first until n words are written.
  for (size_t i = line.size(); i-- > 0 && k < n;) array[k++] = list[line[i]];
  // The terminating 0 goes after the last copied move, or on the last slot when all n slots are
  // filled.
  array[k < n ? k : n - 1] = 0;
  // A line longer than n reports n.
  if (count) *count = static_cast<int>(line.size()) > n ? n : k;
  return array;
}

int game_line_prefix_length(const Move* line, const Move* moves) {
  // Room for up to 100 moves of the current line plus its 0.
  Move own[101];
  if (!line) {
    int count;
    game_line_moves(own, 101, &count);
    line = own;
  }
  int n = 0;
  // Gives the length of line when every move matches moves on its squares alone, and -1 when moves
  // is shorter or differs. Example: line e2e4 e7e5 against e2e4 e7e5 g1f3 gives 2.
  for (; line[n]; ++n)
    if (!moves[n] || (line[n] & kMoveSquares) != (moves[n] & kMoveSquares)) return -1;
  return n;
}

void game_set_current_entry(uint16_t entry) {
  current_entry = entry;
  recompute_ply_count();
}

bool game_step_back() {
  // False at the start or with an empty list; stepping back from the line's first move lands on
  // kNoEntry.
  if (current_entry == kNoEntry || !list[0]) return false;
  int prev = game_prev_entry();
  game_set_current_entry(prev < 0 ? kNoEntry : static_cast<uint16_t>(prev));
  return true;
}

bool game_step_forward() {
  int next = game_next_entry();
  if (next < 0) return false;
  game_set_current_entry(static_cast<uint16_t>(next));
  return true;
}

bool game_editable() {
  GameModes m = modes();
  return list[0] && !m.setup_mode && !m.rated_game && !m.collection_screen;
}

bool game_can_step_forward() {
  GameModes m = modes();
  if (m.suite_running || m.setup_mode || m.rated_game) return false;
  if (game_next_entry() < 0) return false;
  // No forward step from a 2, or from a move that ends its variation.
  if (current_entry != kNoEntry &&
      (is_variation_close(list[current_entry]) || is_variation_close(list[current_entry + 1])))
    return false;
  return true;
}

int game_can_step_back() {
  GameModes m = modes();
  // The ply count doubles as the answer, and 0 means no step back.
  return (m.setup_mode || m.rated_game) ? 0 : ply_count;
}

bool game_has_content() {
  GameModes m = modes();
  return (setup_flag || list[0]) && !m.suite_running && !m.setup_mode;
}

bool game_at_start() {
  GameModes m = modes();
  return ply_count == 0 && !m.suite_running && !m.search_running;
}

// ---------------------------------------------------------------- inserting and deleting

void game_insert_entry(int i, Move word, const PlyInfo& info) {
  const int last = kGameMaxEntries - 1;  // entry 1022 falls out
  // All five arrays shift together so each entry keeps its texts, trails and trace.
  for (int k = last; k > i; --k) {
    list[k] = list[k - 1];
    ply_info[k] = ply_info[k - 1];
    book_trail_main[k] = book_trail_main[k - 1];
    book_trail_user[k] = book_trail_user[k - 1];
    eval_trace[k] = eval_trace[k - 1];
  }
  list[i] = word;
  // Word 1023 stays 0 so the list always has an end.
  list[kGameListSize - 1] = 0;
  ply_info[i] = info;
  book_trail_main[i] = book_trail_user[i] = 0;
  eval_trace[i] = GameEvalTrace{};
  // Comments at or after i follow their entries up by one.
  for (CommentNode* c = current_game.comments; c; c = c->next)
    if (c->entry >= i) ++c->entry;
  // A comment pushed beyond the last entry goes with it.
  comment_set(&current_game.comments, "", 0, kGameMaxEntries);
}

void game_delete_entry(int i) {
  // The deleted entry's comment is removed before later comments shift down onto i.
  comment_set(&current_game.comments, "", 0, i);
  for (int k = i; k < kGameMaxEntries - 1; ++k) {
    list[k] = list[k + 1];
    ply_info[k] = ply_info[k + 1];
    book_trail_main[k] = book_trail_main[k + 1];
    book_trail_user[k] = book_trail_user[k + 1];
    eval_trace[k] = eval_trace[k + 1];
  }
  const int last = kGameMaxEntries - 1;
  list[last] = 0;
  ply_info[last] = PlyInfo{};
  book_trail_main[last] = book_trail_user[last] = 0;
  eval_trace[last] = GameEvalTrace{};
  for (CommentNode* c = current_game.comments; c; c = c->next)
    if (c->entry > i) --c->entry;
}

void game_recompute_expanded() {
  // With no current entry the expanded flags are left as they were.
  if (current_entry == kNoEntry) return;
  const int cur = current_entry;
  int depth = 0;
  // Marks as expanded each variation whose span holds the current entry and clears the rest,
  // descending only into the marked ones. follow_expanded then steps forward along the current
  // line.
  for (int i = 0; i < kGameMaxEntries && list[i];) {
    const Move w = list[i];
    if (is_variation_open(w)) {
      const int close = matching_close(i);
      // A variation is inside when its 1 comes before cur and its 2, if there is one, comes after
      // it.
      const bool inside = i < cur && (close < 0 || cur < close);
      ply_info[i].clock = inside ? 1 : 0;
      if (inside) {
        ++depth;
        ++i;
      } else {
        if (close < 0) break;
        i = close + 1;
      }
      continue;
    }
    // Stops at the first entry at or past cur outside every entered variation, unless a 1 follows,
    // so that entry's variations are cleared too.
    if (i >= cur && depth == 0 && !is_variation_open(list[i + 1])) break;
    if (is_variation_close(w)) --depth;
    ++i;
  }
}

// ---------------------------------------------------------------- changes

void game_clear() {
  comments_free(&current_game.comments);
  std::memset(current_game.moves, 0, sizeof current_game.moves);
  std::memset(ply_info, 0, sizeof ply_info);
  std::memset(book_trail_main, 0, sizeof book_trail_main);
  std::memset(book_trail_user, 0, sizeof book_trail_user);
  std::memset(eval_trace, 0, sizeof eval_trace);
  // An empty list has current entry 0, not kNoEntry.
  current_entry = 0;
  ply_count = 0;
  current_game.white[0] = current_game.black[0] = 0;
  // Player names come from the player_names link and are cut to 127 characters.
  GAME_LINK(player_names)(current_game.white, current_game.black);
  current_game.white[127] = current_game.black[127] = 0;
  current_game.event[0] = 0;
  current_game.result = 4;
  // The engine history is reset only when an engine board is linked.
  if (engine_board_linked()) require_engine_board_link().reset_history();
  GAME_LINK(clear_search_state)();
  GAME_LINK(show_comment)(nullptr);
}

int game_add_move(Move move, bool check, const Move* legal_list, PieceQueryFn query) {
  // The check flag comes from check, not from the incoming word.
  move = check ? (move | kMoveCheck) : (move & ~static_cast<Move>(kMoveCheck));
  if (!query) query = engine_piece_query;

  const int length = move_list_length(list);
  PlyInfo info{};
  int mover = query(move_from_cell(move), kQueryPiece);
  if (mover == kPieceQueryEmpty) mover = query(move_to(move), kQueryPiece);
  // An out-of-range answer counts as piece 0. A promotion records 6 when the mover's index is 6 or
  // more, else 0.
  if (mover < 0 || mover > 11) mover = 0;
  if (move & kMovePromotion) mover = mover >= 6 ? 6 : 0;
  info.piece = static_cast<uint8_t>(mover);
  info.clock = GAME_LINK(mover_clock)(mover >= 6);
  write_record_move_texts(move, query, legal_list, check, info.short_text, info.descriptive_text);
  // Both texts are cut to their last byte: 8 and 11 characters.
  info.short_text[8] = info.descriptive_text[11] = 0;

  // With ply_count 0 the move goes in at the current entry (0 for kNoEntry), with no variation
  // opened.
  if (ply_count == 0) {
    if (length + 1 > kGameMaxEntries) return 0;
    const int at = current_entry == kNoEntry ? 0 : current_entry;
    game_insert_entry(at, move, info);
    current_entry = static_cast<uint16_t>(at);
  } else {
    // Otherwise place is the slot after the current move, past that move's variations, and holds
    // the move that already follows.
    int place = current_entry == kNoEntry ? 0 : current_entry + 1;
    while (is_variation_open(list[place])) {
      const int next = variation_end(place);
      if (next == place) break;
      place = next;
    }
    const Move key = move & kMoveSquaresPromo;
    if (is_move_entry(list[place])) {
      // A following move with the same squares and promotion is stepped onto instead of being
      // added.
      if ((list[place] & kMoveSquaresPromo) == key) {
        game_set_current_entry(static_cast<uint16_t>(place));
        game_recompute_expanded();
        return 1;
      }
      // Otherwise a variation whose first move matches is looked for and stepped into.
      for (int k = place + 1; is_variation_open(list[k]);) {
        if (is_move_entry(list[k + 1]) && (list[k + 1] & kMoveSquaresPromo) == key) {
          current_entry = static_cast<uint16_t>(k + 1);
          game_recompute_expanded();
          recompute_ply_count();
          return 1;
        }
        const int next = variation_end(k);
        if (next == k) break;
        k = next;
      }
    }
    // At the end of the line or at a 2 the move is simply added in place.
    if (!is_move_entry(list[place])) {
      if (length + 1 > kGameMaxEntries) return 0;
      game_insert_entry(place, move, info);
      current_entry = static_cast<uint16_t>(place);
    } else {
      // Opens a new variation after the following move and needs three free entries. The 2 goes in
      // first, then the 1 before it, then the move between them. Example: e4, e5 with e4 current,
      // adding c5, gives e4, e5, 1, c5, 2 with current 3.
      if (length + 3 > kGameMaxEntries) return 0;
      PlyInfo marker{};
      game_insert_entry(place + 1, 2, marker);
      game_insert_entry(place + 1, 1, marker);
      game_insert_entry(place + 2, move, info);
      current_entry = static_cast<uint16_t>(place + 2);
    }
  }
  // The expanded flags and ply count follow the new current entry.
  game_recompute_expanded();
  recompute_ply_count();
  return 1;
}

void game_take_back() {
  const int e = current_entry == kNoEntry ? 0 : current_entry;
  // Only a move can be taken back; on a marker or an empty list nothing happens.
  if (!is_move_entry(list[e])) return;
  // Deletes from e to the end of its line (a 2 or the list's end), taking out whole variations met
  // on the way.
  while (list[e] && !is_variation_close(list[e])) {
    if (is_variation_open(list[e])) {
      int close = matching_close(e);
      // For an unclosed variation, everything up to the last word goes.
      int count = (close < 0 ? move_list_length(list) - 1 : close) - e + 1;
      while (count-- > 0) game_delete_entry(e);
    } else {
      game_delete_entry(e);
    }
  }
  if (e == 0) {
    current_entry = 0;
  } else {
    int cur = e - 1;
    // When e opened a variation that is now empty, the 1 and 2 are dropped and the current entry
    // returns to the move that variation replaced.
    if (is_variation_open(list[cur]) && is_variation_close(list[cur + 1])) {
      game_delete_entry(cur);
      game_delete_entry(cur);
      cur = replaced_move(cur);
    }
    while (cur >= 0 && is_variation_close(list[cur])) cur = variation_start(cur);
    current_entry = cur < 0 ? kNoEntry : static_cast<uint16_t>(cur);
  }
  recompute_ply_count();
}

// ---------------------------------------------------------------- comments

int comment_set(CommentNode** head, const char* text, int length, int entry) {
  // 25 for a negative entry; game_set_comment passes -1 when there is no current entry.
  if (entry < 0) return 25;
  CommentNode** link = head;
  while (*link && (*link)->entry < entry) link = &(*link)->next;
  const bool exists = *link && (*link)->entry == entry;
  // Null text, empty text or a length of zero or less removes any comment at entry and returns 0.
  if (!text || length <= 0 || !text[0]) {
    if (exists) {
      CommentNode* dead = *link;
      *link = dead->next;
      delete dead;
    }
    return 0;
  }
  // Keeps at most length characters, fewer if a 0 comes first.
  std::string value(text, strnlen(text, static_cast<size_t>(length)));
  if (exists) {
    try {
      (*link)->text = std::move(value);
    } catch (const std::bad_alloc&) {
      // 7 on allocation failure.
      return 7;
    }
    return 0;
  }
  // A new node is linked in only after its text is set, so a failure leaves the list as it was.
  CommentNode* node = new (std::nothrow) CommentNode{static_cast<int16_t>(entry), *link, {}};
  if (!node) return 7;
  try {
    node->text = std::move(value);
  } catch (const std::bad_alloc&) {
    delete node;
    return 7;
  }
  *link = node;
  return 0;
}

void comments_free(CommentNode** head) {
  while (*head) {
    CommentNode* dead = *head;
    *head = dead->next;
    delete dead;
  }
}

const CommentNode* comment_at(int entry) {
  // The sorted order lets the scan stop once it passes entry.
  for (const CommentNode* c = current_game.comments; c && c->entry <= entry; c = c->next)
    if (c->entry == entry) return c;
  return nullptr;
}

int game_set_comment(const char* text) {
  // With no current entry comment_set returns 25.
  const int entry = current_entry == kNoEntry ? -1 : current_entry;
  return comment_set(&current_game.comments, text, text ? static_cast<int>(std::strlen(text)) : 0,
                     entry);
}

void game_show_comment() {
  const CommentNode* c = current_entry == kNoEntry ? nullptr : comment_at(current_entry);
  // Null tells the panel there is no comment.
  GAME_LINK(show_comment)(c ? c->text.c_str() : nullptr);
}
