/*
 * Reports search progress to the display and to an optional sendinfo log, and keeps a table of
 * best lines with one row per root move and one line per ply. As the search backs up, record_pv
 * builds each row. set_pv_from_row copies row 0's line into pv_move_list, which report_iteration
 * formats and trace_principal_line re-evaluates ply by ply. That re-evaluation runs on the live
 * search records and board, so it saves both first and puts them back afterwards. For pondering,
 * save_ponder_board stores the game position and the moves legal there. ponder_hit then checks the
 * move actually played against that list and the predicted reply, and swap_ponder_board briefly
 * shows the saved board to the display.
 */
#include "engine/move_text.h"
#include "engine/search_report.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/dos_files.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/eval_trace.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/move_generation.h"
#include "engine/transposition_table.h"
#include "system/program_settings.h"

// Zero-terminated best line; the extra slot holds the terminator when all kPvListSize moves are
// used.
Move pv_move_list[kPvListSize + 1];
PvTraceEntry pv_eval_trace[kPvTracePlies];
Move pv_follow[kPvListSize + 1];  // the line a trace follows
// Move count from set_pv_from_row, or the deepest ply a trace reached with an unforced score.
int pv_trace_length = 0;
PvRow pv_table[kPvRows];
// A value of -1 or any other out-of-range row makes recording, clearing and reading a no-op.
int pv_current_row = -1;
std::FILE* analysis_file = nullptr;
// Shown in parentheses ahead of the line while pondering; ponder_hit compares the played move with
// it.
Move ponder_predicted_reply = 0;

namespace {

// Score units per pawn used by format_score.
constexpr int kUnit = kBuild.param_set == 2 ? 896 : 768;

void move_text(Move m, char* out) {
  // A move with every square bit set, or whose from-cell equals its masked to-cell, prints as
  // "NULL"; the memcpy copies the terminator too, so out needs 5 bytes.
  if ((m & kMoveSquaresMask) == kMoveSquaresMask || move_from_cell(m) == (move_to(m) & 0x0F70)) {
    std::memcpy(out, "NULL", 5);
    return;
  }
  coordinate_squares(m, out);
}

void notify(int kind, uint32_t value, const char* text) {
  SEARCH_UPCALL(display_notify)(kind, value, text);
}

// The game position held while the engine ponders; swap_ponder_board exchanges it with the engine
// board.
struct PonderSave {
  int16_t piece_squares[32];
  int8_t kinds[32];
  uint16_t cells[64];
  int captured;
  Move game_moves[256];  // the ponder root list: the game position's moves, zero-terminated
} ponder_save;

}  // namespace

void format_score(uint16_t s, char* out) {
  // Scores are offset by 0x8000; anything outside 0x1800..0xE800 is shown as +99 or -99.
  if (s >= 0x1800 && s <= 0xE800) {
    const bool plus = s >= 0x8000;
    const int v = plus ? s - 0x8000 : 0x8000 - s;
    // Example with kUnit 768: s = 0x8000 + 1152 gives v = 1152, 1152/768 = 1, and 384*100/768 =
    // 50, so the text is "+1.50".
    std::snprintf(out, 16, "%c%d.%02d", plus ? '+' : '-', v / kUnit, v % kUnit * 100 / kUnit);
  } else {
    std::snprintf(out, 16, "%s", s >= 0x8000 ? "+99" : "-99");
  }
}

void format_pv(char* out, const Move* moves) {
  out[0] = 0;
  char t[8];
  if (pondering && ponder_predicted_reply) {
    move_text(ponder_predicted_reply, t);
    std::strcat(out, "(");
    std::strcat(out, t);
    std::strcat(out, ") ");
  }
  // Stops at the first zero or after kPvListSize moves; the caller sizes out for that many moves.
  for (int i = 0; i < kPvListSize && moves[i]; ++i) {
    move_text(moves[i], t);
    std::strcat(out, t);
    std::strcat(out, " ");
  }
}

void report_iteration(uint16_t score, int kind) {
  notify(kNotifyIteration, 0, "");
  // Swing bits are added only in non-release builds, and only when previous_iteration_score is not
  // 1.
  if (!kBuild.release && previous_iteration_score != 1) {
    const int diff = static_cast<int>(score) - static_cast<int>(previous_iteration_score);
    // Example: a drop of 300 sets 0x04 only, while a drop of 600 sets both 0x04 and 0x08.
    if (diff < -256) kind |= 0x04;
    if (diff < -512) kind |= 0x08;
    if (diff > 256) kind |= 0x10;
    if (diff > 512) kind |= 0x20;
    if (score & 1) kind |= 0x40;
  }
  // The score goes in the low 16 bits and kind in the bits above it.
  notify(kNotifyScore, score | (static_cast<uint32_t>(kind) << 16), "");
  notify(kNotifyPreviousScore, previous_iteration_score, "");
  char pv[kPvListSize * 5 + 16];
  format_pv(pv, pv_move_list);
  if (sendinfo_file && sendinfo_file->is_open()) {
    char st[16];
    // Any swing bit added above makes kind nonzero, so the log then shows "?" instead of the
    // score.
    if (kind == 1) std::strcpy(st, "!");
    else if (kind != 0) std::strcpy(st, "?");
    else format_score(score, st);
    const uint32_t ticks = SEARCH_UPCALL(ticks)();
    // The tick count is divided by 18 per second; for example, 2000 ticks gives 111 s, printed as
    // "001:51".
    const uint32_t secs = ticks / 18;
    char line[64];
    std::snprintf(line, sizeof line, "%03d:%02d %04dn/s d%d %-7s", static_cast<int>(secs / 60),
                  static_cast<int>(secs % 60), secs ? static_cast<int>(node_count / secs) : 0,
                  iteration_depth, st);
    sendinfo_file->puts(line);
    sendinfo_file->puts(pv);
    sendinfo_file->puts("\n");
  }
  notify(kNotifyLine, 0, pv);
}

namespace {

// Writes `value` in decimal at `out` (as %d); returns the end.
char* put_decimal(char* out, int value) {
  char digits[12];
  int n = 0;
  // Negating in unsigned arithmetic keeps INT_MIN representable.
  unsigned rest = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *out++ = '-';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* put_text(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

}  // namespace

// Shown for every root move: written by hand, as the formatted print would write it.
void show_current_root_move(int number, int count, Move move) {
  char t[8], text[96];
  move_text(move, t);
  char* p = text;
  if constexpr (kBuild.release) {
    *p++ = ' ';
    p = put_decimal(p, iteration_depth);
  } else {
    *p++ = ' ';
    // Debug builds show max_search_ply minus 5 and the parity of the depth instead of the depth.
    p = put_decimal(p, max_search_ply - 5);
    *p++ = '.';
    p = put_decimal(p, iteration_depth & 1);
  }
  *p++ = '/';
  p = put_decimal(p, number);
  *p++ = '/';
  p = put_decimal(p, count);
  p = put_text(p, ": ");
  p = put_text(p, t);
  if constexpr (!kBuild.release) *p++ = ' ';
  *p = 0;
  text[63] = 0;  // the 64-byte line the display was always given
  notify(kNotifyRootMove, 0, text);
}

void clear_pv_table() {
  // Only a row's lengths say which moves are there: a move past its ply's length is never read.
  for (PvRow& row : pv_table) std::memset(row.length, 0, sizeof row.length);
  pv_move_list[0] = 0;
  pv_trace_length = 0;
}

namespace {
// The line of the ply below (not empty) appended after the ply's move, as far as the row has
// room, and taken from the ply below. Out of line: most moves recorded are leaves, whose call
// then saves no registers.
[[gnu::noinline]] void append_line_below(PvRow& row, int ply) {
  // The count is capped so the ply's own move plus the copied line fit in kPvRowMoves.
  const int count = std::min<int>(row.length[ply + 1], kPvRowMoves - 1);
  // A loop, not a memcpy call: the lines are short.
  for (int i = 0; i < count; ++i) {
    row.line[ply][1 + i] = row.line[ply + 1][i];
    // The empty asm makes i opaque, so the loop stays a loop rather than becoming a library copy.
    asm("" : "+r"(i));
  }
  row.length[ply] = static_cast<uint8_t>(1 + count);
  // Clearing the child's length stops a stale line from being appended again later.
  row.length[ply + 1] = 0;
}
}  // namespace

void record_pv(int ply, Move move, bool last) {
  // Root moves past the table's rows keep no line.
  if (pv_current_row < 0 || pv_current_row >= kPvRows || ply < 0 || ply >= kPvPlies) return;
  PvRow& row = pv_table[pv_current_row];
  // The marked bit is stripped before the move is stored.
  row.line[ply][0] = move & ~static_cast<Move>(kMoveMarked);
  // The child's line is appended only if this is not the last move and the child has a line.
  if (!last && ply + 1 < kPvPlies && row.length[ply + 1] != 0) return append_line_below(row, ply);
  row.length[ply] = 1;
  // A leaf line holds just this move, and the stale child line is dropped.
  if (ply + 1 < kPvPlies) row.length[ply + 1] = 0;
}

void clear_pv_ply(int ply) {
  if (pv_current_row >= 0 && pv_current_row < kPvRows && ply >= 0 && ply < kPvPlies)
    pv_table[pv_current_row].length[ply] = 0;
}

// Precondition: ply is below kPvPlies, and out has room for max+1 entries because of the
// terminator.
int current_pv_line(int ply, Move* out, int max) {
  if (pv_current_row < 0 || pv_current_row >= kPvRows) {
    out[0] = 0;
    return 0;
  }
  const PvRow& row = pv_table[pv_current_row];
  int n = std::min<int>(row.length[ply], max);
  for (int i = 0; i < n; ++i) out[i] = row.line[ply][i];
  out[n] = 0;
  return n;
}

void set_pv_from_row(int row) {
  const int saved = pv_current_row;
  // The row is switched only for the copy; restoring it lets recording continue in the row it was
  // on.
  pv_current_row = row;
  pv_trace_length = current_pv_line(0, pv_move_list, kPvListSize);
  pv_current_row = saved;
}

// Makes the moves of the first row whose root move matches on squares and promotion, then unmakes
// them in reverse. Only that first matching row is replayed.
void replay_pv(Move* root_move, PlyRecord* root, int) {
  if (hash_table.table == nullptr) return;
  for (int r = 0; r < kPvRows; ++r) {
    const PvRow& row = pv_table[r];
    if (row.length[0] == 0 ||
        (row.line[0][0] & kMoveSquaresPromotionMask) != (*root_move & kMoveSquaresPromotionMask))
      continue;
    Move made[kPvPlies];
    int count = 0;
    for (int i = 0; i < row.length[0] && i < kPvPlies - 1; ++i) {
      Move m = row.line[0][i];
      // A move with every square bit set ends the replay.
      if ((m & kMoveSquaresMask) == kMoveSquaresMask) break;
      if (i > 0) {
        // Moves after the first go to hash_seed_move as a copy, so m itself is made unchanged.
        Move next = m;
        hash_seed_move(&next);
      }
      const MakeResult res = make_move(&m, root + i);
      if (res == MakeResult::Refused) break;
      made[count++] = m;
      // The side is flipped after each make and flipped back before each unmake, keeping the two
      // halves symmetric.
      flip_side_to_move();
      if (res == MakeResult::Draw) break;
    }
    while (count > 0) {
      flip_side_to_move();
      --count;
      unmake_move(&made[count], root + count);
    }
    return;
  }
}

namespace {

// Matches on squares and promotion and returns the list's own entry, so the caller makes the full
// listed move. A null list yields null.
Move* find_in_list(const Move* list, Move squares) {
  for (const Move* m = list; m && *m; ++m)
    if ((*m & kMoveSquaresPromotionMask) == (squares & kMoveSquaresPromotionMask))
      return const_cast<Move*>(m);
  return nullptr;
}

}  // namespace

uint16_t trace_pv_evaluation(Move* move, PlyRecord* node, int p, int remaining) {
  // 0x8000 is the zero point of the score scale.
  if (p < 1 || p > kPvTracePlies || hash_table.table == nullptr) return 0x8000;
  if (p == 1) {
    trace_sign = side_to_move() == kBlack ? 1 : -1;
    // At the first ply the move is taken from the list two records above node.
    move = find_in_list((node - 2)->next_list, *move);
    if (!move) return 0x8000;
  }
  PlyRecord* child = node + 1;
  const MakeResult made = make_move(move, node);
  // A refused move scores 0, and so does a zero evaluation after the move is unmade.
  if (made == MakeResult::Refused) return 0;
  child->move = *move;
  PvTraceEntry& entry = pv_eval_trace[p - 1];
  trace_eval_base(&entry.record, root_bias_words[side_to_move()]);
  bool check = false;
  uint16_t score = evaluate_node(node, move, &check, made);
  if (score == 0) {
    unmake_move(move, node);
    return 0;
  }
  child->flags = eval_flags;
  if (p > 1) prepare_child_record(child);
  entry.threat_margin = child->threat_margin;
  entry.flags = eval_flags;
  // The trace sign alternates with ply parity.
  trace_eval_terms(&entry.record, score, (p & 1) ? -1 : 1);
  // pv_move_list is rewritten as the trace descends and is terminated after ply p.
  pv_move_list[p - 1] = *move & kMoveSquaresPromotionMask;
  pv_move_list[p] = 0;
  // A draw ends the line with the ply's draw score; another forced score (a mate) ends it
  // with its own value.
  if (made == MakeResult::Draw) {
    score = draw_score_for_ply(p);
  } else if (!(score & 1)) {
    pv_trace_length = p;
    Move next = 0;
    // The next move comes from the learned root reply at ply 1, then from the followed line, then
    // from the hash best move.
    if (p == 1)
      if (const LearnedRootMove* l = learned_root_move(*move)) next = l->replies[0];
    if (next == 0) next = remaining > 0 ? pv_follow[p] : 0;
    if (next == 0 && remaining > 0) hash_best_move(&next);
    if (next != 0 && remaining > 0 && p < kPvTracePlies) {
      flip_side_to_move();
      // Moves are generated with the child to move, and the side is flipped back before the
      // unmake.
      generate_moves(child);
      if (Move* found = find_in_list(node->next_list, next))
        score = score_negate(trace_pv_evaluation(found, child, p + 1, remaining - 1));
      flip_side_to_move();
    }
  }
  unmake_move(move, node);
  return score;
}

uint16_t trace_principal_line(PlyRecord* root) {
  if (pv_move_list[0] == 0) return 0x8000;
  std::memcpy(pv_follow, pv_move_list, sizeof pv_follow);
  // The trace runs on the search's records and board: both are put back afterwards. It writes
  // the records from the root's parent to the last traced ply's child: those up to it are kept.
  static PlyRecord saved_records[kPlyRecordCount];
  // Example: with root at ply_base+3, kept covers 3+kPvTracePlies+2 records, capped at
  // kPlyRecordCount.
  const size_t kept = static_cast<size_t>(
      std::min<ptrdiff_t>(root + kPvTracePlies + 2 - ply_base, kPlyRecordCount));
  std::memcpy(static_cast<void*>(saved_records), ply_base, kept * sizeof(PlyRecord));
  // The key bytes are left out: nothing but the board's set-up writes them.
  static EngineDataArea saved_area;
  std::memcpy(saved_area.words, engine_area().words, sizeof saved_area.words);
  saved_area.state = board_state();
  std::memcpy(saved_area.slider_covers, slider_covers(), sizeof saved_area.slider_covers);
  const EvalState saved_eval = eval_state;
  const uint32_t saved_flags = eval_flags;
  const int saved_ply = current_ply;
  Move first = pv_move_list[0];
  const uint16_t score = trace_pv_evaluation(&first, root, 1, kPvTracePlies - 1);
  // The board is copied back only if its words or piece squares changed.
  if (std::memcmp(saved_area.words, engine_area().words, sizeof saved_area.words) != 0 ||
      std::memcmp(saved_area.state.piece_squares, board_state().piece_squares,
                  sizeof board_state().piece_squares) != 0) {
    std::memcpy(engine_area().words, saved_area.words, sizeof saved_area.words);
    board_state() = saved_area.state;
    std::memcpy(slider_covers(), saved_area.slider_covers, sizeof saved_area.slider_covers);
  }
  // The records, eval state, flags and ply are always restored.
  std::memcpy(static_cast<void*>(ply_base), saved_records, kept * sizeof(PlyRecord));
  eval_state = saved_eval;
  eval_flags = saved_flags;
  current_ply = saved_ply;
  return score;
}

void dump_search_line(char marker, PlyRecord* node, uint16_t alpha, uint16_t score,
                      uint16_t opponent_bound, int ply, uint32_t budget) {
  if (!analysis_file) return;
  char bits[33];
  // The node's flags are printed most significant bit first.
  for (int i = 0; i < 32; ++i) bits[i] = (node->flags >> (31 - i)) & 1 ? '1' : '0';
  bits[32] = 0;
  // alpha and score are shown relative to 0x8000, and the opponent bound with its sign flipped.
  std::fprintf(analysis_file, "%s %c% 06d % 06d % 06d % 06d  %+6d % 03d % 03d ", bits, marker,
               alpha - 0x8000, score - 0x8000, 0x8000 - opponent_bound, static_cast<int>(budget),
               (node - 1)->threat_margin, -static_cast<int>(node->threat_extensions), ply);
  // The line from the root down to this record.
  if (search_root_ply)
    for (PlyRecord* r = search_root_ply + 1; r <= node && r < ply_base + kPlyRecordCount; ++r) {
      char t[8];
      move_text(r->move, t);
      std::fprintf(analysis_file, "%s ", t);
    }
  const uint16_t w = node->flag_word;
  const char* kind = " ";
  // The tag is chosen in order: Cap first, then Chk (selective with a class), then Res (selective
  // only).
  if (w & kFwHandlerClassA) kind = "Cap";
  else if ((w & kFwSelective) && (w & kFwSelectiveClasses)) kind = "Chk";
  else if (w & kFwSelective) kind = "Res";
  std::fprintf(analysis_file, "%s\r\n", kind);
}

void print_search_line(PlyRecord* node, uint16_t score) {
  if (search_root_ply)
    for (PlyRecord* r = search_root_ply + 1; r <= node && r < ply_base + kPlyRecordCount; ++r) {
      char t[8];
      move_text(r->move, t);
      std::printf("%s ", t);
    }
  // Prints the line and score to standard output, with the second word of the position key.
  std::printf("= %x (%x)\n", score, static_cast<unsigned>(board_state().position_key[1]));
}

void save_ponder_board(Move predicted, int captured, const Move* game_moves) {
  ponder_predicted_reply = predicted;
  int n = 0;
  // At most 255 moves are copied before the terminator; a null list leaves the root list empty.
  for (; game_moves && game_moves[n] && n < 255; ++n) ponder_save.game_moves[n] = game_moves[n];
  ponder_save.game_moves[n] = 0;
  std::memcpy(ponder_save.piece_squares, board_state().piece_squares, sizeof ponder_save.piece_squares);
  // Cells are saved in square order 0..63 so that exchange can swap them square by square.
  for (int sq = 0; sq < 64; ++sq) ponder_save.cells[sq] = cell_piece(square_to_cell(sq));
  ponder_save.captured = captured;
  std::memcpy(ponder_save.kinds, board_state().piece_kind, sizeof ponder_save.kinds);
}

// The ponder root's lists become the game root's; the display is brought in line with the
// game position: the saved board stands on the engine board only for that moment.
void swap_ponder_board() {
  SEARCH_UPCALL(take_over_ponder_root)();
  // Swaps the engine board with the saved one; a second call puts both back.
  auto exchange = [] {
    BoardState& S = board_state();
    for (int n = 0; n < 32; ++n) std::swap(S.piece_squares[n], ponder_save.piece_squares[n]);
    for (int sq = 0; sq < 64; ++sq) {
      const uint16_t cell = square_to_cell(sq);
      const uint16_t engine_word = cell_piece(cell);
      write_u16(board_base() + cell + kCellPiece, ponder_save.cells[sq]);
      set_cell_occupancy(cell, ponder_save.cells[sq]);
      write_u16(board_base() + cell + kCellPieceCopy, ponder_save.cells[sq]);
      ponder_save.cells[sq] = engine_word;
    }
  };
  exchange();
  SEARCH_UPCALL(sync_display)();
  exchange();
}

int ponder_hit(const Move* played) {
  if (played == nullptr) return 1;
  const Move* listed = ponder_save.game_moves;
  while (*listed && ((*listed ^ *played) & kPonderMoveMask) != 0) ++listed;
  // A move not in the list returns 1 and leaves pondering as it was.
  if (*listed == 0) return 1;
  // A legal move other than the predicted reply ends pondering but is not a hit.
  if ((*listed & kPonderMoveMask) != (ponder_predicted_reply & kPonderMoveMask)) {
    pondering = false;
    return 1;
  }
  // A refused commit returns 1 without changing pondering.
  if (!SEARCH_UPCALL(ponder_hit_commit)(*listed))
    return 1;
  swap_ponder_board();
  pondering = false;
  notify(kNotifyPositionChanged, 0, "");
  notify(kNotifyPonderHit, 0, "");
  engine_interruptible = true;
  // 0 means the ponder search continues as the game search.
  return 0;
}

// With kind 2 the saved capture value is returned. Otherwise the masked cell is searched among
// pieces with a nonnegative kind, giving the kind for 0 or the index for 1, and -32768 if nothing
// matches.
int ponder_board_piece_query(uint16_t cell, int kind) {
  if (kind == 2) return ponder_save.captured;
  cell &= 0x0F70;
  for (int n = 0; n < 32; ++n)
    if (ponder_save.piece_squares[n] == static_cast<int16_t>(cell) && ponder_save.kinds[n] >= 0) {
      if (kind == 0) return ponder_save.kinds[n];
      if (kind == 1) return n;
    }
  return -32768;
}
