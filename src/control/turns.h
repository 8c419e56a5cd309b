// Turns: the root position before each turn, the computer's and the human's turn (with
// pondering), committing a move with the draw rules, draw offers and claims, resignation, the
// threat warning, hints and the lookups from squares to legal root moves.
#pragma once

#include <cstdint>

#include "control/controller.h"
#include "engine/eval_trace.h"
#include "engine/move.h"
#include "engine/ply_record.h"
#include "engine/root_preprocessor.h"

// The draw setting (EvalScore), chosen from kDrawSettingTable.
extern uint16_t draw_setting;
extern const uint16_t* const kDrawSettingTable;  // nine entries
// The default: the middle entry (a draw is level), so that its menu item is ticked.
inline constexpr int kDefaultDrawSetting = 4;

extern uint16_t resign_count;
extern uint16_t draw_question_holdoff;
extern uint32_t threat_pending;
extern uint16_t threat_move;
extern Move* book_move;
// The game root and the ponder root.
extern PlyRecord* game_root_ply;
extern PlyRecord* ponder_root_ply;

// The game's facts for the root preparation: the game record's set-up flag and ply count, and
// the sides the player kinds give to the computer.
RootGameFacts root_game_facts();

// -> 0 when the side to move has a legal move, else 1 (checkmate) or 2 (stalemate).
// list_kind 1 the game root, 2 the ponder root.
int prepare_root_search(int side_kind, PlyRecord** root_out, PlyRecord* ponder, int list_kind);
// Orders the root moves; returns how many are listed.
int score_root_moves(Move* list, int count, PlyRecord* root, int side_kind);
// The static score after `move` (the draw setting with bit 0 set when it draws by rule); with a
// trace record, the evaluation's terms of that position.
uint16_t evaluate_root_move(Move move, PlyRecord* root, EvalTraceRecord* trace = nullptr);
// The no-search level's choice among the root moves.
Move choose_no_search_move(PlyRecord* root);

ActionVerb computer_turn(Move* out, PlyRecord* root);
ActionVerb human_turn(Move* out, PlyRecord* root);
ActionVerb auto_replay_wait();

// Makes the move on the engine board and in the game record with the draw rules; gives_check
// receives 128 when the move gives check.
void commit_move(Move move, PlyRecord* root, uint8_t* gives_check, Move* previous_list,
                 int write_trace);
// 4 fifty-move rule, 5 repetition, 0 neither.
int check_draw_rules();
int ask_draw_claim();
int answer_draw_offer(uint16_t score);
int check_resignation(uint16_t score);
ActionVerb offer_draw();
int threat_warning();

// Hints.
Move hint_move();
void hint_text(char* buffer);

// Lookups over the legal moves of the game position (while pondering, those before the
// predicted reply).
Move* game_move_list();
Move* find_move(Move move);
Move* find_unmarked_move(Move move);
int promotion_piece(Move move);
char* move_to_text(Move move, char* buffer = nullptr);
Move* find_move_by_squares(uint16_t from_cell, uint16_t to_cell);
Move* find_move_to_square(uint16_t to_cell);
int count_moves_from(uint16_t from_cell);
int count_listed_moves_from(uint16_t from_cell);
int count_moves_to(uint16_t to_cell);
Move* find_move_and_origin(uint16_t to_cell, uint16_t* from_cell);
// A promotion asks the piece; the root move with that piece, null when none.
Move* resolve_promotion(Move move);

// Pondering: whether the engine ponders on a predicted reply, whether a move is that reply,
// and the hit. commit_ponder_hit puts the reply into the game (false: it ended the game); the
// search's ponder-hit test calls it, then take_over_ponder_root. take_ponder_hit is the hit
// after the ponder search ended (0: the answer stands; 3: the move ended the game).
bool ponder_active();
bool is_ponder_move(Move move);
bool commit_ponder_hit();
void take_over_ponder_root();
int take_ponder_hit();

// The root moves in the order of score_root_moves (best first), zero-terminated.
extern Move ordered_root_list[257];

// The move list panel's copy: the book's candidates first (book_candidate_count of them), then
// the other legal moves in root order, each word with its display marks in bits 2-3 (0x0C a
// strong threat, 0x08 a threat, 0x04 a check); zero-terminated. Its rows: the static score
// after the move and the 13 evaluation terms.
struct MoveTermRecord {
  uint16_t score;
  int16_t terms[13];
};
static_assert(sizeof(MoveTermRecord) == 28);
extern Move book_candidates[257];
extern MoveTermRecord move_term_records[256];
extern int book_candidate_count;
extern int shown_move_count;

// The display's second list: the side to move's generated moves that are not legal (at most
// 63, zero-terminated); count_listed_moves_from counts over it.
inline constexpr int kMaxListedRootMoves = 63;
extern Move listed_root_moves[kMaxListedRootMoves + 1];

// The move that led to a set-up position (an en-passant double step), 0 none.
extern Move setup_previous_move;
