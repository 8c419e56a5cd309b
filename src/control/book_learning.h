// Book learning: after a game against a human or the link peer, one record per computer move
// goes to books\learn.NNN (NNN the ply of the move): the position after it, how the game ended,
// how the search's score went on, how much thinking stood behind it and the reply. At the
// computer's later turns the records of that ply give each root move a learned result, which
// biases the root ordering, the book weights and the time control.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/move.h"
#include "games/book_file.h"

struct PlyRecord;

// The learning file record (34 bytes, little-endian).
struct LearnRecord {
  uint32_t key = 0;         // low word of the position key after the move (bit 0 ignored)
  int16_t code = 0;         // 3 the computer's side won, -3 lost, 0 draw
  uint16_t scores[10] = {}; // the ply's score and the same side's next nine (end markers after)
  uint32_t strength = 0;
  uint32_t reply = 0;       // the opponent's answer, squares only; 0 after the last move
};
inline constexpr int kLearnRecordSize = 34;
inline constexpr int kMaxLearnRecords = 5000;
inline constexpr int kLearnPlyLimit = 120;
inline constexpr int32_t kNoLearnedResult = -28000;
inline constexpr int kLearnAbandonedGame = 20000;
// End markers of the score list: the game ended in a draw, a win, a loss.
inline constexpr uint16_t kLearnEndDraw = 0x8000;
inline constexpr uint16_t kLearnEndWin = 0xE000;
inline constexpr uint16_t kLearnEndLoss = 0x2000;

void encode_learn_record(const LearnRecord& r, uint8_t out[kLearnRecordSize]);
LearnRecord decode_learn_record(const uint8_t in[kLearnRecordSize]);

// The records of ply `ply` (at most 5000; none for ply 120 or more or a missing file).
void load_learning_file(int ply);
const std::vector<LearnRecord>& learning_table();

// What the loaded records say about the position with key `key`.
struct LearnedDetail {
  int32_t result = kNoLearnedResult;  // beyond +-10000: strong records (the offset added)
  int32_t trend = 0;
  uint16_t average = 0;               // average recorded score, 0 none
  Move replies[3] = {};
};
LearnedDetail score_learned_move(uint32_t key, int look_ahead = 5);

// Appends one record to books\learn.<ply>; false when the file cannot be opened or written
// (the user is told once per run and learning is skipped).
bool append_learning_record(const LearnRecord& record, int ply);
// Deletes books\learn.001 to books\learn.119 and forgets the loaded records; returns how
// many files were deleted.
constexpr int kLastLearnFile = 119;
int clear_learning();
// At the end of a game (3, -3, 0) or for an abandoned one (20000).
void learn_from_game(int code);
// The learned root moves of the position on the board: for a computer side, each root move's
// learned result after it; other sides get none.
void score_learned_root_moves(const Move* list, int count, PlyRecord* root, int side_kind);
// After each committed move.
void learning_check();
// A book entry's weight adjusted by the learned result of its move.
uint32_t learned_book_weight(const BookEntry& entry, uint32_t weight, int plies);

// The learned move of this game (ply and result), reset by a new game; the statistics.
extern int learned_move_ply;
extern int32_t learned_move_result;
struct LearningStats {
  int wins = 0, losses = 0, draws = 0;
};
extern LearningStats learning_stats;
void reset_learning_game();
// Forgets the run's "learning skipped" report (tests).
void reset_learning_reports();
// The learned result without the +-10000 offset of strong records.
int32_t learned_value(int32_t result);
