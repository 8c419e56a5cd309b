#include "engine/search_report.h"

#include <cstring>

#include "control/command_line.h"
#include "platform/dos_files.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/transposition_table.h"

Move pv_move_list[kPvListSize + 1];
int pv_trace_length = 0;
PvRow pv_table[kPvRows];
int pv_current_row = -1;
std::FILE* analysis_file = nullptr;
Move ponder_predicted_reply = 0;

namespace {

constexpr int kUnit = kBuild.param_set == 2 ? 896 : 768;

void move_text(Move m, char* out) {
  if ((m & kMoveSquaresMask) == kMoveSquaresMask || move_from_cell(m) == (move_to(m) & 0x0F70)) {
    std::memcpy(out, "NULL", 5);
    return;
  }
  const uint16_t f = move_from_cell(m), t = move_to(m) & 0x0F70;
  out[0] = static_cast<char>('a' + cell_file(f));
  out[1] = static_cast<char>('1' + cell_rank(f));
  out[2] = static_cast<char>('a' + cell_file(t));
  out[3] = static_cast<char>('1' + cell_rank(t));
  out[4] = 0;
}

void notify(int kind, uint32_t value, const char* text) {
  if (search_interfaces.display_notify) search_interfaces.display_notify(kind, value, text);
}

struct PonderSave {
  int16_t piece_squares[32];
  uint16_t cells[64];
  int captured;
} ponder_save;

}  // namespace

void format_score(uint16_t s, char* out) {
  if (s >= 0x1800 && s <= 0xE800) {
    const bool plus = s >= 0x8000;
    const int v = plus ? s - 0x8000 : 0x8000 - s;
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
  for (int i = 0; i < kPvListSize && moves[i]; ++i) {
    move_text(moves[i], t);
    std::strcat(out, t);
    std::strcat(out, " ");
  }
}

void report_iteration(uint16_t score, int kind) {
  notify(kNotifyIteration, 0, "");
  if (!kBuild.release && previous_iteration_score != 1) {
    const int diff = static_cast<int>(score) - static_cast<int>(previous_iteration_score);
    if (diff < -256) kind |= 0x04;
    if (diff < -512) kind |= 0x08;
    if (diff > 256) kind |= 0x10;
    if (diff > 512) kind |= 0x20;
    if (score & 1) kind |= 0x40;
  }
  notify(kNotifyScore, score | (static_cast<uint32_t>(kind) << 16), "");
  notify(kNotifyPreviousScore, previous_iteration_score, "");
  char pv[kPvListSize * 5 + 16];
  format_pv(pv, pv_move_list);
  if (sendinfo_file && sendinfo_file->is_open()) {
    char st[16];
    if (kind == 1) std::strcpy(st, "!");
    else if (kind != 0) std::strcpy(st, "?");
    else format_score(score, st);
    const uint32_t ticks = search_interfaces.ticks ? search_interfaces.ticks() : 0;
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

void show_current_root_move(int number, int count, Move move) {
  if (!search_interfaces.display_notify) return;
  char t[8], text[64];
  move_text(move, t);
  std::snprintf(text, sizeof text, " %d.%d/%d/%d: %s ", max_search_ply - 5, iteration_depth & 1,
                number, count, t);
  notify(kNotifyRootMove, 0, text);
}

void clear_pv_table() {
  std::memset(static_cast<void*>(pv_table), 0, sizeof pv_table);
  pv_move_list[0] = 0;
  pv_trace_length = 0;
}

void record_pv(int ply, Move move, bool last) {
  // Root moves past the table's rows keep no line.
  if (pv_current_row < 0 || pv_current_row >= kPvRows || ply < 0 || ply >= kPvPlies) return;
  PvRow& row = pv_table[pv_current_row];
  row.line[ply][0] = move & ~static_cast<Move>(kMoveMarked);
  int n = 1;
  if (!last && ply + 1 < kPvPlies) {
    const int below = row.length[ply + 1];
    for (int i = 0; i < below && n < kPvRowMoves; ++i) row.line[ply][n++] = row.line[ply + 1][i];
  }
  row.length[ply] = static_cast<uint8_t>(n);
  if (ply + 1 < kPvPlies) row.length[ply + 1] = 0;
}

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
  pv_current_row = row;
  pv_trace_length = current_pv_line(0, pv_move_list, kPvListSize);
  pv_current_row = saved;
}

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
      if ((m & kMoveSquaresMask) == kMoveSquaresMask) break;
      if (i > 0) {
        Move next = m;
        hash_seed_move(&next);
      }
      const MakeResult res = make_move(&m, root + i);
      if (res == MakeResult::Refused) break;
      made[count++] = m;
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

uint16_t trace_pv_evaluation(PlyRecord*) { return 0x8000; }

void dump_search_line(char marker, PlyRecord* node, uint16_t alpha, uint16_t score,
                      uint16_t opponent_bound, int ply, uint32_t budget) {
  if (!analysis_file) return;
  char bits[33];
  for (int i = 0; i < 32; ++i) bits[i] = (node->flags >> (31 - i)) & 1 ? '1' : '0';
  bits[32] = 0;
  std::fprintf(analysis_file, "%s %c% 06d % 06d % 06d % 06d  %+6d % 03d % 03d \r\n", bits, marker,
               alpha - 0x8000, score - 0x8000, 0x8000 - opponent_bound, static_cast<int>(budget),
               (node - 1)->threat_margin, -static_cast<int>(node->threat_extensions), ply);
}

void save_ponder_board(Move predicted) {
  ponder_predicted_reply = predicted;
  std::memcpy(ponder_save.piece_squares, board_state().piece_squares, sizeof ponder_save.piece_squares);
  for (int sq = 0; sq < 64; ++sq) ponder_save.cells[sq] = cell_piece(square_to_cell(sq));
  ponder_save.captured = 0;
}

void swap_ponder_board() {}

int ponder_board_piece_query(int square, int kind) {
  const uint16_t cell = square_to_cell(square);
  for (int n = 0; n < 32; ++n)
    if (ponder_save.piece_squares[n] == static_cast<int16_t>(cell)) {
      if (kind == 0) return board_state().piece_kind[n];
      if (kind == 1) return n;
    }
  if (kind == 2) return ponder_save.captured;
  return -32768;
}
