// What the search tells the outside: score and line texts, the per-iteration report, the
// principal-variation table of the root moves, the line trace and the ponder board.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/eval_trace.h"
#include "engine/move.h"
#include "system/build_config.h"
#include "engine/ply_record.h"

// Display notification kinds the search sends.
constexpr int kNotifyNewSearch = 7;
constexpr int kNotifyIteration = 8;
constexpr int kNotifyScore = 9;
constexpr int kNotifyLine = 10;
constexpr int kNotifyRootMove = 11;
constexpr int kNotifyEndOfSearch = 15;
constexpr int kNotifyPreviousScore = 18;
constexpr int kNotifyPositionChanged = 1;
constexpr int kNotifyPonderHit = 5;

// "+1.00", "-34.66", "+99"/"-99" for mates.
void format_score(uint16_t score, char* out);
// The line as coordinate moves, each followed by a blank ("NULL" for a null move).
void format_pv(char* out, const Move* moves);
void report_iteration(uint16_t score, int kind);
void show_current_root_move(int number, int count, Move move);

// The principal line shown by the display, zero-terminated, and its length.
constexpr int kPvListSize = 24;
extern Move pv_move_list[kPvListSize + 1];
extern int pv_trace_length;

// The principal-variation table: one row per root move in search order, each a triangular
// table of 30 plies.
constexpr int kPvRows = 63;
constexpr int kPvPlies = 30;
constexpr int kPvRowMoves = 33;
struct PvRow {
  Move line[kPvPlies][kPvRowMoves];
  uint8_t length[kPvPlies];
};
extern PvRow pv_table[kPvRows];
extern int pv_current_row;  // row of the root move being searched, -1 none
void clear_pv_table();
void record_pv(int ply, Move move, bool last);
// Forgets the current row's line from `ply` on (before a child search writes it).
void clear_pv_ply(int ply);
// The line of the current row from `ply` (at most `max` moves) into out, zero-terminated.
int current_pv_line(int ply, Move* out, int max);
// Seeds the transposition table with the row of `root_move`'s previous line.
void replay_pv(Move* root_move, PlyRecord* root, int row_hint);
// Copies the best root move's line into pv_move_list.
void set_pv_from_row(int row);
// One traced ply: the evaluation's terms, the ply's threat margin and its EvalFlags.
struct PvTraceEntry {
  EvalTraceRecord record;
  int16_t threat_margin;
  uint32_t flags;
};
constexpr int kPvTracePlies = kBuild.release ? 16 : 23;
extern PvTraceEntry pv_eval_trace[kPvTracePlies];
extern Move pv_follow[kPvListSize + 1];
// Makes the move at ply p (from 1) and evaluates it into pv_eval_trace[p - 1], then follows the
// line (pv_follow, else the transposition table's best move) at most `remaining` plies further;
// returns the score of the line's end for the side to move after the move. At p = 1 the move is
// looked up in the root list.
uint16_t trace_pv_evaluation(Move* move, PlyRecord* node, int p, int remaining);
// Traces pv_move_list from the root and puts the board and the search records back.
uint16_t trace_principal_line(PlyRecord* root);

// analysis.dat of the search dump; open when non-null.
extern std::FILE* analysis_file;
void dump_search_line(char marker, PlyRecord* node, uint16_t alpha, uint16_t score,
                      uint16_t opponent_bound, int ply, uint32_t budget);
// The line down to `node` and its score on standard output.
void print_search_line(PlyRecord* node, uint16_t score);

// The ponder board.
// Keeps the predicted reply, the game position (piece squares, the 64 square words and the
// PieceIndex taken by the last move, -32768 none) and its legal moves (the ponder root list,
// zero-terminated; null none) before the search goes on the reply.
void save_ponder_board(Move predicted, int captured = -32768, const Move* game_moves = nullptr);
void swap_ponder_board();
// The opponent moved while the search pondered: 0 when it played the predicted reply and the
// search goes on as the real one, 1 when the search is to stop (a move not in the ponder root
// list stops it without more; another legal move also ends pondering).
int ponder_hit(const Move* played);
constexpr Move kPonderMoveMask = 0x0F700F73;
// The saved game position as the notation reads it (a PieceQueryFn): kind 0 the PieceIndex on
// the cell, 1 its piece number, 2 the PieceIndex taken by the last move; -32768 none.
int ponder_board_piece_query(uint16_t cell, int kind);
extern Move ponder_predicted_reply;
