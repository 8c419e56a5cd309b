// The current game: players, event, result, optional set-up position, comments and the move
// list with variations, with four arrays kept in step with the list (per-entry texts and
// clock, two book trails, the evaluation trace).
#pragma once

#include <cstdint>
#include <string>

#include "engine/move.h"
#include "games/piece_query.h"
#include "games/db_board.h"
#include "games/position_record.h"

constexpr int kGameListSize = 1024;   // move words; the first 0 ends the list
constexpr int kGameMaxEntries = 1023;
constexpr uint16_t kNoEntry = 0xFFFF;
constexpr int kMoveLineSlots = 60;

// Texts of an entry with the placeholder bytes 1-6 for P N B R Q K, the mover and its clock.
#pragma pack(push, 1)
struct PlyInfo {
  char short_text[9];
  char descriptive_text[12];
  uint8_t piece;  // PieceIndex of the mover (the pawn for a promotion)
  int32_t clock;  // mover's clock in ticks after the move; on a 1 entry the expanded flag
};
#pragma pack(pop)
static_assert(sizeof(PlyInfo) == 26);

struct CommentNode {
  int16_t entry;
  CommentNode* next;
  std::string text;
};

struct GameRecord {
  char white[128];
  char black[128];
  char event[128];
  uint8_t result;  // 0 none, 1 draw, 2 White won, 3 Black won, 4 unfinished
  PositionRecord* position;  // null: the standard start
  CommentNode* comments;
  Move moves[kGameListSize];
};

// One element of the evaluation trace per entry (13 signed terms, written by the engine).
struct GameEvalTrace {
  int16_t terms[13];
};
static_assert(sizeof(GameEvalTrace) == 26);

struct MoveLine {
  char text[13];
  uint8_t variation_follows;
  uint8_t current;
  const char* comment;
  int16_t entry;  // -1: empty slot
};

// The current game and the arrays in step with its list.
extern GameRecord current_game;
extern PlyInfo ply_info[kGameMaxEntries];
extern uint32_t book_trail_main[kGameMaxEntries];
extern uint32_t book_trail_user[kGameMaxEntries];
extern GameEvalTrace eval_trace[kGameMaxEntries];
extern uint16_t current_entry;  // kNoEntry: the start of a game that has moves
extern uint16_t ply_count;
extern PositionRecord setup_record;
extern uint8_t setup_flag;
extern uint8_t last_engine_capture;  // PieceIndex taken by the last engine move (commit step)
extern MoveLine move_lines[kMoveLineSlots];

// ---------------------------------------------------------------- list structure
inline bool is_move_entry(Move entry) { return entry != 0 && (entry & 0xFFFF) > 2; }
int move_list_length(const Move* list);
void strip_move_flags(Move* list);
// The entry after the matching closing marker of the 1 at `open` (the entry itself when the
// variation is not closed); the entry before the matching 1 of the 2 at `close`, -1 if none.
int variation_end(int open);
int variation_start(int close);
int game_variation_depth(int n);
bool variation_expanded(int open);

// ---------------------------------------------------------------- queries and navigation
int game_ply_count_at(int entry);
int game_side_at(int entry);
int game_line_end();
int game_last_entry();
int game_next_entry();
int game_prev_entry();
int game_entry_before(int entry);
// The entry stepping forward from `entry` plays next (kNoEntry: from the start), -1 at the end.
int game_entry_after(int entry);
// Points at the current move word (a 0 word when nothing is played); sets 0x80 in the root
// flag word when either king on the engine board stands in check.
Move* game_current_move(uint16_t* root_flags);
Move* game_line_moves(Move* array, int n, int* count);
int game_line_entries(int* array, int n);
int game_line_prefix_length(const Move* line, const Move* list);
// Moves the current entry one move back or forward along the line (false when it cannot).
bool game_step_back();
bool game_step_forward();
void game_set_current_entry(uint16_t entry);

bool game_editable();
bool game_can_step_forward();
int game_can_step_back();
bool game_has_content();
bool game_at_start();

// ---------------------------------------------------------------- changes
void game_clear();
int game_set_start_position(const PositionRecord* record);
// 1 added (or an existing move stepped to), 0 when the record is full.
int game_add_move(Move move, bool check, const Move* legal_list, PieceQueryFn query);
void game_take_back();
int comment_set(CommentNode** head, const char* text, int length, int entry);
void comments_free(CommentNode** head);
const CommentNode* comment_at(int entry);
int game_set_comment(const char* text);
void game_show_comment();
void game_load_record(const GameRecord* record);
// Inserting and deleting list entries with everything in step (comments follow their entries).
void game_insert_entry(int i, Move word, const PlyInfo& info);
void game_delete_entry(int i);
void game_recompute_expanded();

// ---------------------------------------------------------------- rebuilding
// 1 when every move replays; else 0, with the entry of the move that does not in *failed_entry
// (-1 when the start position is refused).
int game_replay_moves(Move* list, PlyInfo* info, const PositionRecord* position,
                      int* failed_entry = nullptr);
void game_show_position();
int game_goto_current();
void game_restore_clocks();

// ---------------------------------------------------------------- display
int entry_text(char* out, const Move* entry, const PlyInfo* info, int type);
void game_fill_move_lines(int n);
int game_move_alternatives(char (*texts)[40], int* entries, int entry, int n);
int engine_piece_query(uint16_t square, int kind);
