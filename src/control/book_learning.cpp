/*
 * Learns from finished games and turns what it learned into results for the computer's root moves.
 * At a game's end, learn_from_game writes one 34-byte little-endian record for each of the
 * computer's plies into that ply's file through append_learning_record. At a computer turn,
 * score_learned_root_moves loads the file of the coming ply into the shared table g_table, plays
 * each root move to get its key, and stores what score_learned_move makes of the matching records.
 * learning_check and learned_book_weight then read those root results. Each load replaces the
 * whole table, so it holds only one ply's records.
 */
#include "control/book_learning.h"

#include <algorithm>
#include <cstdio>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/speed_benchmark.h"
#include "control/time_control.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "platform/dos_files.h"
#include "system/build_config.h"

// Set by learning_check to the ply at which a learned move was committed; 0 means none this game.
// agrees_with_learning reads it.
int learned_move_ply = 0;
int32_t learned_move_result = 0;
LearningStats learning_stats;

namespace {

constexpr int kAlertInfo = 4;
constexpr int kMsgCannotWrite = 76;
// Results of strong records are pushed beyond plus or minus this value so callers can tell them
// from weak ones; learned_value takes the offset off again.
constexpr int kStrongOffset = 10000;
constexpr uint32_t kOutsideTournamentStrength = 10;
constexpr uint32_t kLowestStrength = 60000;
// An abandoned game whose last score lies within 384 of the 0x8000 centre counts as a draw.
constexpr int kDrawBand = 384;

// Holds the records of the most recently loaded ply. clear_learning and every load_learning_file
// empty it.
std::vector<LearnRecord> g_table;
// Set at the first failed write so the alert appears once, until reset_learning_reports clears it.
bool g_write_reported = false;

// Ply 7 gives "books\learn.007"; the number is zero-padded to three digits.
std::string learn_file_name(int ply) {
  char name[24];
  std::snprintf(name, sizeof name, "books\\learn.%03d", ply);
  return name;
}

}  // namespace

// Only files that remove_file reports as removed are counted, so missing plies add nothing.
int clear_learning() {
  int removed = 0;
  for (int ply = 1; ply <= kLastLearnFile; ++ply)
    if (dos::remove_file(learn_file_name(ply))) ++removed;
  g_table.clear();
  return removed;
}

namespace {

// Low byte first; put32 writes the low half and then the high half, so 0x12345678 becomes 78 56 34
// 12.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, static_cast<uint16_t>(v));
  put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | uint32_t{get16(p + 2)} << 16; }

bool is_end_marker(uint16_t s) { return s == kLearnEndDraw || s == kLearnEndWin || s == kLearnEndLoss; }

uint16_t end_marker(int code) {
  return code > 0 ? kLearnEndWin : code < 0 ? kLearnEndLoss : kLearnEndDraw;
}

}  // namespace

// Layout: key at 0, code at 4, ten scores at 6 to 25, strength at 26 and reply at 30, 34 bytes in
// all. The code goes out as its 16-bit two's complement (-3 as 0xFFFD), and decode's int16_t cast
// brings the sign back.
void encode_learn_record(const LearnRecord& r, uint8_t out[kLearnRecordSize]) {
  put32(out, r.key);
  put16(out + 4, static_cast<uint16_t>(r.code));
  for (int i = 0; i < 10; ++i) put16(out + 6 + 2 * i, r.scores[i]);
  put32(out + 26, r.strength);
  put32(out + 30, r.reply);
}

LearnRecord decode_learn_record(const uint8_t in[kLearnRecordSize]) {
  LearnRecord r;
  r.key = get32(in);
  r.code = static_cast<int16_t>(get16(in + 4));
  for (int i = 0; i < 10; ++i) r.scores[i] = get16(in + 6 + 2 * i);
  r.strength = get32(in + 26);
  r.reply = get32(in + 30);
  return r;
}

// 10007 gives 7, -10003 gives -3, and 5 stays 5.
int32_t learned_value(int32_t result) {
  if (result >= kStrongOffset) return result - kStrongOffset;
  if (result <= -kStrongOffset) return result + kStrongOffset;
  return result;
}

// The table is emptied first, so an out-of-range ply or a missing file leaves it empty. Reading
// stops after 5000 records or at the first short read, which drops a trailing partial record.
void load_learning_file(int ply) {
  g_table.clear();
  if (ply < 0 || ply >= kLearnPlyLimit) return;
  auto file = dos::File::open(learn_file_name(ply), "rb");
  if (!file) return;
  uint8_t bytes[kLearnRecordSize];
  while (static_cast<int>(g_table.size()) < kMaxLearnRecords &&
         file->read(bytes, sizeof bytes) == sizeof bytes)
    g_table.push_back(decode_learn_record(bytes));
}

const std::vector<LearnRecord>& learning_table() { return g_table; }

namespace {

struct RecordScores {
  int count = 0;
  uint16_t average = 0;
};

// The valid scores of a record: up to the first end marker, at most ten; the average of two
// or more.
RecordScores record_scores(const LearnRecord& r) {
  RecordScores s;
  uint32_t sum = 0;
  while (s.count < 10 && !is_end_marker(r.scores[s.count])) sum += r.scores[s.count++];
  // Ten 16-bit scores cannot overflow the 32-bit sum. For scores 0x8100 and 0x8300 followed by an
  // end marker, count is 2 and average is 0x8200; a single score leaves average 0.
  if (s.count >= 2) s.average = static_cast<uint16_t>(sum / static_cast<uint32_t>(s.count));
  return s;
}

// A win (3) is worth 15, a draw 2 and a loss (-3) -9.
int record_value(int code) {
  if (code > 0) return 3 * code + 6;
  if (code == 0) return 2;
  return 3 * code;
}

// Keeps up to three distinct non-zero replies, and distinct counts every new reply seen. From the
// fourth on, the list stays zeroed.
void note_reply(LearnedDetail* d, int* distinct, Move reply) {
  if (reply == 0) return;
  for (int i = 0; i < std::min(*distinct, 3); ++i)
    if (d->replies[i] == reply) return;
  if (*distinct < 3) {
    d->replies[*distinct] = reply;
  } else {
    // A fourth distinct reply: the recorded ones say nothing any more.
    d->replies[0] = d->replies[1] = d->replies[2] = 0;
  }
  ++*distinct;
}

}  // namespace

// With hint 30, speed 1000 and look_ahead 5, weak_limit is 15000, and records of that strength or
// less count as weak. Keys match with bit 0 ignored. Each sum decays: x = value + x - x/4, so two
// wins give 15 and then 27. The last matching record's sign is added, and strong records take
// precedence with the offset added (27 + 1 gives 10028). When no record matches, the result stays
// kNoLearnedResult. The average comes from the last matching record that has one.
LearnedDetail score_learned_move(uint32_t key, int look_ahead) {
  LearnedDetail d;
  // The thinking a record needs to count as strong; in 64 bits (hint x speed passes 2^32).
  const uint64_t hint = static_cast<uint64_t>(std::max<int32_t>(time_budget.seconds_hint, 0));
  const uint64_t weak_limit = hint * benchmark_speed * static_cast<uint64_t>(look_ahead) / 10;
  int32_t weak = 0, strong = 0;
  bool any_weak = false, any_strong = false;
  int distinct = 0;
  const LearnRecord* last = nullptr;
  for (const LearnRecord& r : g_table) {
    if (((r.key ^ key) & ~1u) != 0) continue;
    const RecordScores s = record_scores(r);
    if (s.average) d.average = s.average;
    if (s.count >= 8) {
      // Compares the mean of scores 1 to 3 with that of scores 7 to 9. A drop of more than 153
      // lowers the trend and a rise of more than 76 raises it, by 1 for weak records and 5 for
      // strong ones.
      const int late = (r.scores[7] + r.scores[8] + r.scores[9]) / 3;
      const int early = (r.scores[1] + r.scores[2] + r.scores[3]) / 3;
      const int step = r.strength <= weak_limit ? 1 : 5;
      if (early > late + 153) d.trend -= step;
      else if (early < late - 76) d.trend += step;
    }
    const int value = record_value(r.code);
    if (r.strength <= weak_limit) {
      weak = value + weak - weak / 4;
      any_weak = true;
    } else {
      strong = value + strong - strong / 4;
      any_strong = true;
      note_reply(&d, &distinct, r.reply & kMoveSquaresMask);
    }
    last = &r;
  }
  if (!last) return d;
  const int sign = last->code > 0 ? 1 : last->code < 0 ? -1 : 0;
  weak += sign;
  strong += sign;
  if (any_strong) d.result = strong >= 0 ? strong + kStrongOffset : strong - kStrongOffset;
  else if (any_weak) d.result = weak;
  return d;
}

// An out-of-range ply writes nothing but returns true, so learn_from_game carries on. "a+b"
// creates a missing file, and a failed close counts as a failure too.
bool append_learning_record(const LearnRecord& record, int ply) {
  if (ply < 0 || ply >= kLearnPlyLimit) return true;
  const std::string name = learn_file_name(ply);
  auto file = dos::File::open(name, "a+b");
  uint8_t bytes[kLearnRecordSize];
  encode_learn_record(record, bytes);
  if (file && file->write(bytes, sizeof bytes) == sizeof bytes && file->close()) return true;
  // BOOKS missing or read-only: no learning this time; the user hears of it once.
  if (!g_write_reported) {
    g_write_reported = true;
    alert_message(kMsgCannotWrite, kAlertInfo, name.c_str());
  }
  return false;
}

namespace {

// The strength measure of the game: seconds a move of the first control times the speed, in
// tournament mode; 10 otherwise or when it comes out small.
uint32_t game_strength() {
  // Integer division comes first: 7200 seconds over 40 moves is 180, times speed 1000 gives
  // 180000. A result under 60000 falls back to 10, and anything larger is capped at 32 bits.
  if (controller_flags.playing_mode != kModeTournament || time_control.control_moves[0] == 0)
    return kOutsideTournamentStrength;
  const uint64_t s = static_cast<uint64_t>(std::max(time_control.control_seconds[0], 0)) /
                     time_control.control_moves[0] * benchmark_speed;
  if (s < kLowestStrength) return kOutsideTournamentStrength;
  return static_cast<uint32_t>(std::min<uint64_t>(s, 0xFFFFFFFFu));
}

// The score the search recorded for the move at ply q (1-based), or the game's end marker
// beyond the end.
uint16_t score_at_ply(int q, int plies, int code) {
  // Scores are offset by 0x8000 into an unsigned 16-bit value, so 0 is stored as 0x8000. Plies
  // past the game or the history get the result's end marker.
  if (q > plies || q - 1 >= kScoreHistorySize) return end_marker(code);
  return static_cast<uint16_t>(score_history[q - 1].score + 0x8000);
}

// Whether the game's result only repeats what the learned move of this game predicted.
bool agrees_with_learning(int code, int plies) {
  // True only for a learned move committed at ply 1 to 80 no more than two plies before the end
  // whose learned result has the same sign as the game's. With 40 plies, a move learned at 39 with
  // value 7, and a win, nothing is written.
  if (learned_move_ply == 0 || learned_move_ply > 80 || learned_move_ply <= plies - 3) return false;
  const int32_t n = learned_value(learned_move_result);
  if (code == 0) return n == 0;
  if (code > 0) return n > 0;
  return n < 0;
}

}  // namespace

void learn_from_game(int code) {
  const uint32_t strength = game_strength();
  // The computer's plies: odd plies (1, 3, ...) are the searches from an even ply count.
  const int odd = last_search_scores.parity_count[0], even = last_search_scores.parity_count[1];
  int first;
  uint16_t newest;
  // The side whose searches clearly dominate is taken as the computer. Odd 20 and even 3 choose
  // the odd plies, and a tie goes to odd; when neither count qualifies, nothing is learned or
  // counted.
  if (odd > 0 && odd > even / 4) {
    first = 1;
    newest = last_search_scores.parity_score[0];
  } else if (even > 0 && even > odd / 4) {
    first = 2;
    newest = last_search_scores.parity_score[1];
  } else {
    return;
  }
  if (code == kLearnAbandonedGame) {
    const int s = static_cast<int>(newest) - 0x8000;
    // The newest score decides: low bit set or within the draw band gives 0, otherwise 3 or -3 by
    // its sign.
    code = (newest & 1) || (s >= -kDrawBand && s <= kDrawBand) ? 0 : s > 0 ? 3 : -3;
  }
  // The statistics are counted before the agreement check, so a skipped game still counts.
  if (code > 0) ++learning_stats.wins;
  else if (code < 0) ++learning_stats.losses;
  else ++learning_stats.draws;
  const int plies = key_history_ply();
  if (agrees_with_learning(code, plies)) return;
  int written = 0;
  // Records go to plies first, first+2 and so on, at most plies/2 of them, and writing stops at
  // the first failure. Each record holds the same side's scores at p, p+2, up to p+18.
  for (int p = first; p < plies && written < plies / 2; p += 2, ++written) {
    LearnRecord r;
    r.key = key_history[p].key_low;
    r.code = static_cast<int16_t>(code);
    r.strength = strength;
    r.reply = key_history[p].move & kMoveSquaresMask;
    for (int i = 0; i < 10; ++i) r.scores[i] = score_at_ply(p + 2 * i, plies, code);
    if (!append_learning_record(r, p)) return;
  }
}

// The count is reset first so other sides end with none. The file read is the ply after the
// current one, where the computer's move will stand. The list ends at count or at a zero move.
void score_learned_root_moves(const Move* list, int count, PlyRecord* root, int side_kind) {
  learned_root_move_count = 0;
  if (side_kind != kPlayerComputer) return;
  load_learning_file(key_history_ply() + 1);
  if (g_table.empty()) return;
  for (int i = 0; i < count && list[i] && learned_root_move_count < kMaxLearnedRootMoves; ++i) {
    Move m = list[i];
    if (make_move(&m, root) == MakeResult::Refused) continue;
    // The key must be read between make_move and unmake_move, while the move is on the board.
    const uint32_t key = board_state().position_key[0];
    unmake_move(&m, root);
    const LearnedDetail d = score_learned_move(key);
    if (d.result == kNoLearnedResult) continue;
    LearnedRootMove& out = learned_root_moves[learned_root_move_count++];
    out.move = list[i] & kMoveSquaresMask;
    out.value = d.result;
    out.score = d.average;
    for (int k = 0; k < 3; ++k) out.replies[k] = d.replies[k];
  }
}

// Notes the ply and learned result of a committed learned move for agrees_with_learning;
// non-release builds also beep three times.
void learning_check() {
  // The learned data are those of the computer's root: only its own move is looked up.
  if (learned_root_move_count == 0 || player_kind[game_clock_side.load()] != kPlayerComputer) return;
  const LearnedRootMove* learned = learned_root_move(committed_move);
  if (!learned) return;
  if constexpr (!kBuild.release)
    for (int i = 0; i < 3; ++i) CONTROL_UI(beep)();
  learned_move_ply = key_history_ply();
  learned_move_result = learned->value;
}

namespace {

// Move 1 gives a/16, move 2 a/8, move 3 a/4 and later moves a/2.
int64_t by_move_number(int64_t a, int m) {
  if (m < 2) return a / 16;
  if (m == 2) return a / 8;
  if (m == 3) return a / 4;
  return a / 2;
}

}  // namespace

// m is the move number: plies 0 or 1 give 1 and plies 2 gives 2. A positive n adds up to three
// steps of e/2, then e/4; at move 5, weight 100 and n 15 give 100+50+25+25 = 200. A negative n
// takes off up to four steps: n -9 at move 5 gives 100, 75, 57, 43. The score then changes the
// weight: above 33000 adds a quarter, a non-zero score below 0x8000 halves it, and each case ends
// with a move-number adjustment. The result is at least 1 and at most 32 bits.
uint32_t learned_book_weight(const BookEntry& entry, uint32_t weight, int plies) {
  if (learned_root_move_count == 0) return weight;
  const LearnedRootMove* learned = learned_root_move(unpack_move(entry.move));
  if (!learned) return weight;
  if constexpr (!kBuild.release) CONTROL_UI(beep)();
  const int32_t n = learned_value(learned->value);
  const int m = (plies + 2) / 2;
  int64_t a = weight;
  if (n > 0) {
    const int64_t e = m <= 2 ? a / 4 : m == 3 ? a / 2 : a;
    const int steps = std::min(3, (n + 2) / 3);
    for (int i = 0; i < steps; ++i) a += i == 0 ? e / 2 : e / 4;
  } else if (n < 0) {
    const int steps = std::min(4, (-n + 2) / 3);
    for (int i = 0; i < steps; ++i) a -= m <= 2 ? a / 32 : m == 3 ? a / 16 : a / 4;
  }
  const uint16_t s = learned->score;
  if (s > 33000) {
    a += a / 4;
    if (n > 0) a += by_move_number(a, m);
    else if (n < 0) a -= m < 2 ? a / 8 : a / 4;
  } else if (s != 0 && s < 0x8000) {
    a -= a / 2;
    if (n < 0) a -= by_move_number(a, m);
    else if (n > 0) a += by_move_number(a, m);
  } else if (s != 0) {
    if (n > 0) a += by_move_number(a, m);
    else if (n < 0) a -= by_move_number(a, m);
  }
  if (a <= 0) return 1;
  return static_cast<uint32_t>(std::min<int64_t>(a, 0xFFFFFFFF));
}

// learning_stats are not touched here.
void reset_learning_game() {
  learned_move_ply = 0;
  learned_move_result = 0;
}

void reset_learning_reports() { g_write_reported = false; }
