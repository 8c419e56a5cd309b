#include "control/turns.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/book_learning.h"
#include "control/control_ui.h"
#include "control/input_poll.h"
#include "control/opening_book.h"
#include "control/player_kinds.h"
#include "control/profile_settings.h"
#include "control/setup_mode.h"
#include "control/time_control.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/eval_colour.h"
#include "engine/eval_trace.h"
#include "engine/evaluation.h"
#include "engine/make_move.h"
#include "engine/move_generation.h"
#include "engine/move_text.h"
#include "engine/root_preprocessor.h"
#include "engine/search.h"
#include "engine/search_report.h"
#include "engine/threats.h"
#include "games/game_record.h"
#include "games/message_formats.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/program_settings.h"
#include "ui/layout.h"
#include "system/build_config.h"
#include "system/program_exit.h"
#include "system/random.h"

namespace {
constexpr uint16_t kDrawTableFirst[9] = {0x1000, 0x79FC, 0x7CFE, 0x7E7F, 0x8000,
                                         0x8181, 0x8302, 0x8604, 0xE000};
constexpr uint16_t kDrawTableSecond[9] = {0x1000, 0x78FC, 0x7C7E, 0x7E3F, 0x8000,
                                          0x81C1, 0x8382, 0x8704, 0xE000};
}  // namespace

uint16_t draw_setting = 0x8000;  // kDrawSettingTable[kDefaultDrawSetting]
const uint16_t* const kDrawSettingTable =
    kBuild.param_set == 2 ? kDrawTableSecond : kDrawTableFirst;
uint16_t resign_count = 0;
uint16_t draw_question_holdoff = 0;
uint32_t threat_pending = 0;
uint16_t threat_move = 0;
Move* book_move = nullptr;
PlyRecord* game_root_ply = nullptr;
PlyRecord* ponder_root_ply = nullptr;
Move setup_previous_move = 0;
Move ordered_root_list[257] = {};
Move book_candidates[257] = {};
MoveTermRecord move_term_records[256] = {};
int book_candidate_count = 0;
int shown_move_count = 0;
Move listed_root_moves[kMaxListedRootMoves + 1] = {};
uint8_t last_root_move_drew = 0;

namespace {

// Messages and forms of the turns.
constexpr int kMsgDrawAccepted = 16;
constexpr int kMsgDrawDeclined = 17;
constexpr int kMsgDrawDeclinedWinning = 149;
constexpr int kMsgDrawOffered = 148;
constexpr int kMsgThreat = 156;
constexpr int kMsgPieceNames = 150;
constexpr int kFormResign = 51;
constexpr int kFormDrawClaim = 29;
constexpr int kFormThreat = 77;
constexpr int kAlertInfo = 4;

// The search polls with this while it thinks on the human's time.
Move ponder_move = 0;                 // the predicted reply on the board while pondering
Move ponder_made_word = 0;            // the word it was made with (without the check bit)
int ponder_draw_state = 0;            // the draw rules' verdict after the predicted reply
bool ponder_hit_done = false;
std::array<Move, 256> ponder_game_list{};  // the game root's moves before the predicted reply
std::array<Move, kMaxListedRootMoves + 1> ponder_listed_moves{};  // the ponder root's listed moves
uint32_t ponder_turn_start_used = 0;

// Keys of the last game-root preparation (root-move selection keeps the marks in place).
uint32_t last_root_key[2] = {0xFFFFFFFF, 0xFFFFFFFF};

Move* root_list_of(PlyRecord* root) { return (root - 2)->next_list; }

bool is_program_side(int kind) {
  return kind == kPlayerComputer ||
         (kind == kPlayerLink && controller_hooks.link_connected && controller_hooks.link_connected());
}

bool side_in_check() {
  const int us = side_to_move();
  return attackers_of(king_cell(us), 1 - us) != 0;
}

Move previous_game_move() {
  const int n = key_history_ply();
  return n > 0 ? key_history[n - 1].move : setup_previous_move;
}

PieceIndex piece_on(uint16_t cell) {
  const uint16_t w = cell_piece(cell);
  if (w == 0 || (w & kPcBorder)) return kNoPiece;
  return piece_index_of_code(w);
}

// The ponder board answers for 0-63 squares; the game record asks with square codes.
int ponder_query(uint16_t square, int kind) {
  return ponder_board_piece_query(cell_rank(square) * 8 + cell_file(square), kind);
}

int both_kinds(int kind) {
  return (player_kind[0] == kind) + (player_kind[1] == kind);
}

}  // namespace

// ---------------------------------------------------------------- lookups
// The legal moves of the position in the game: the game root's list, or while the engine
// ponders (with the predicted reply on its board) the copy taken before.
Move* game_move_list() {
  static Move empty = 0;
  if (ponder_move && pondering) return ponder_game_list.data();
  return game_root_ply ? root_list_of(game_root_ply) : &empty;
}

Move* find_move(Move move) {
    for (Move* m = game_move_list(); *m; ++m)
    if (((*m ^ move) & kMoveSquaresPromotionMask) == 0) return m;
  return nullptr;
}

Move* find_unmarked_move(Move move) {
    for (Move* m = game_move_list(); *m; ++m)
    if (!(*m & kMoveMarked) && ((*m ^ move) & kMoveSquaresPromotionMask) == 0) return m;
  return nullptr;
}

int promotion_piece(Move move) {
  if (!(move & kMovePromotion)) return 0;
  return static_cast<int>(move & 3) + 1;
}

char* move_to_text(Move move, char* buffer) {
  static char text[5];
  char* out = buffer ? buffer : text;
  coordinate_squares(move, out);
  return out;
}

Move* find_move_by_squares(uint16_t from_cell, uint16_t to_cell) {
  if (controller_flags.setup_mode) return setup_move_by_squares(from_cell, to_cell);
    const Move key = make_move_word(from_cell & 0x0F70, to_cell & 0x0F70);
  for (Move* m = game_move_list(); *m; ++m)
    if (((*m ^ key) & kMoveSquaresMask) == 0) return m;
  return nullptr;
}

Move* find_move_to_square(uint16_t to_cell) {
  if (controller_flags.setup_mode) internal_error("bad endsq");
    for (Move* m = game_move_list(); *m; ++m)
    if ((move_to(*m) & 0x0F70) == (to_cell & 0x0F70)) return m;
  return nullptr;
}

int count_moves_from(uint16_t from_cell) {
  if (controller_flags.setup_mode) return 2;
  int n = 0;
  for (Move* m = game_move_list(); *m; ++m)
    if (move_from_cell(*m) == (from_cell & 0x0F70)) n += (*m & kMovePromotion) ? 4 : 1;
  return n;
}

int count_listed_moves_from(uint16_t from_cell) {
  if (controller_flags.setup_mode) return 2;
  int n = 0;
  for (const Move* m = listed_root_moves; *m; ++m)
    if (move_from_cell(*m) == (from_cell & 0x0F70)) n += (*m & kMovePromotion) ? 4 : 1;
  return n;
}

int count_moves_to(uint16_t to_cell) {
  if (controller_flags.setup_mode) return 0;
  int n = 0;
  for (Move* m = game_move_list(); *m; ++m)
    if ((move_to(*m) & 0x0F70) == (to_cell & 0x0F70)) ++n;
  return n;
}

Move* find_move_and_origin(uint16_t to_cell, uint16_t* from_cell) {
  if (controller_flags.setup_mode) return nullptr;
  for (Move* m = game_move_list(); *m; ++m)
    if ((move_to(*m) & 0x0F70) == (to_cell & 0x0F70)) {
      if (from_cell) *from_cell = move_from_cell(*m);
      return m;
    }
  return nullptr;
}

Move* resolve_promotion(Move move) {
  if (controller_flags.setup_mode) return find_move_by_squares(move_from_cell(move), move_to(move));
  if (move & kMovePromotion) {
    move = (move & ~static_cast<Move>(3)) | static_cast<Move>(ask_promotion_piece(move));
  }
  return find_unmarked_move(move);
}

// ---------------------------------------------------------------- the root
namespace {
bool last_root_move_refused = false;
}  // namespace

uint16_t evaluate_root_move(Move move, PlyRecord* root, EvalTraceRecord* trace) {
  last_root_move_drew = 0;
  last_root_move_refused = false;
  Move m = move;
  const MakeResult made = make_move(&m, root);
  if (made == MakeResult::Refused) {
    last_root_move_refused = true;
    return 0;
  }
  const int saved_sign = trace_sign;
  const int side_sign = side_to_move() == kWhite ? -1 : 1;  // the mover's colour
  if (trace) {
    trace_sign = 1;
    trace_eval_base(trace, 0);
  }
  bool check = false;
  uint16_t score = evaluate_node(root, &m, &check, made);
  if (trace) {
    trace_eval_terms(trace, score, side_sign);
    trace_sign = saved_sign;
  }
  unmake_move(&m, root);
  if (made == MakeResult::Draw) {
    last_root_move_drew = 1;
    score = static_cast<uint16_t>(draw_setting | 1);
  }
  return score;
}

namespace {

// The display marks of a root move (bits 2-3 of the move word): 0x0C a strong threat, 0x08 a
// threat, 0x04 a check.
Move display_marks(uint32_t flags) {
  const uint8_t b0 = flags & 0xFF, b1 = (flags >> 8) & 0xFF;
  Move marks = 0;
  if (b1 & 0x02) marks |= 0x0C;
  if (b0 & 0x30) marks |= 0x08;
  if (b0 & 0x80) marks |= 0x04;
  return marks;
}

// The ordering score of a root move from the static score after it (lower is better for the
// side to move) and the evaluation's words of that position.
int root_order_score(Move move, uint16_t score, uint32_t flags) {
  int order = score;
  const uint8_t b0 = flags & 0xFF, b1 = (flags >> 8) & 0xFF;
  const bool in_band = score > kScoreFloor && score < kScoreCeiling;
  if (in_band && !controller_flags.no_search_level) {
    if (b1 & 0x80) order += 4608;
    if (b1 & 0x40) order += 6912;
    if (b0 & 0x08) order += 4608;
    // The hanging count is the evaluation's hanging total (coarse units): threats that win
    // material come forward by their size, a small one goes back.
    if (flags & 0x2EA0) {
      order -= 64 * hanging_total;
      if (hanging_total != 0) order += 768;
    }
    if (b1 & 0x2C) order -= 2304;
    if (b0 & 0x80) order -= 7680;
    if (b1 & 0x02) order -= 2304;
    if (b0 & 0x20) order -= 384;
    if (b0 & 0x10) order -= 256;
  } else if (in_band) {
    // No search to tell the kings apart: 7/8 of the mover's king danger less the other
    // king's (the two danger words), rounded towards zero.
    order += 7 * (king_danger_white - king_danger_black) / 8;
  }
  const uint16_t from = move_from_cell(move), to = move_to(move) & 0x0F70;
  const uint16_t mover = cell_piece(from);
  if (mover & kPcPawn) {
    if (!(mover & kPcBlack)) {
      if (to > 0xB70) order -= 768;
      if (to > 0xC70) order -= 1536;
      if (to > 0xD70) order -= 1536;
    } else {
      if (to < 0xC00) order -= 768;
      if (to < 0xB00) order -= 1536;
      if (to < 0xA00) order -= 1536;
    }
  }
  return order;
}

// The display's second list: the side to move's generated moves that are not legal root moves
// (the board input shows where a pinned piece would go).
void rebuild_listed_moves(const Move* legal, PlyRecord* root, Move* listed) {
  listed[0] = 0;
  const Move* generated = root->next_list;
  if (generated == nullptr) return;
  generate_moves(root + 1);
  int n = 0;
  for (const Move* g = generated; *g && n < kMaxListedRootMoves; ++g) {
    bool is_root_move = false;
    for (const Move* m = legal; *m; ++m)
      if (!(*m & kMoveMarked) && ((*m ^ *g) & kMoveSquaresPromotionMask) == 0) {
        is_root_move = true;
        break;
      }
    if (!is_root_move) listed[n++] = *g;
  }
  listed[n] = 0;
}

}  // namespace

int score_root_moves(Move* list, int count, PlyRecord* root, int side_kind) {
  // The learned results of the root moves (a computer side's own).
  score_learned_root_moves(list, count, root, side_kind);
  struct Scored {
    Move move;
    int order;
    uint16_t score;
    Move shown;
    EvalTraceRecord trace;
  };
  std::vector<Scored> rows;
  rows.reserve(static_cast<size_t>(std::min(count, 256)));
  int lowest = 0x7FFFFFFF;
  for (int i = 0; i < count && rows.size() < 256; ++i) {
    EvalTraceRecord trace{};
    const uint16_t score = evaluate_root_move(list[i], root, &trace);
    if (last_root_move_refused) continue;
    const uint32_t flags = eval_flags;
    // The losing test reads the score as the search's handlers do: with the margin word.
    const int with_margin = last_root_move_drew ? score : score + eval_state.king_safety_margin;
    lowest = std::min(lowest, with_margin);
    rows.push_back(Scored{list[i], root_order_score(list[i], score, flags), score,
                          list[i] | display_marks(flags), trace});
  }
  const int n = static_cast<int>(rows.size());
  controller_flags.all_root_moves_losing = n > 0 && lowest >= 32538;
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Scored& a, const Scored& b) { return a.order < b.order; });
  for (int i = 0; i < n; ++i) {
    list[i] = rows[i].move;
    book_candidates[i] = rows[i].shown;
    move_term_records[i].score = rows[i].score;
    std::memcpy(move_term_records[i].terms, rows[i].trace.words, sizeof rows[i].trace.words);
    if (controller_flags.key_dump && analysis_file)
      std::fprintf(analysis_file, " %04X\r\n", static_cast<unsigned>(rows[i].order & 0xFFFF));
  }
  list[n] = 0;
  book_candidates[n] = 0;
  book_candidate_count = 0;
  shown_move_count = n;
  // While pondering the board still shows the position before the predicted reply: its list
  // stays, and the ponder root's list waits for a ponder hit.
  rebuild_listed_moves(list, root, pondering ? ponder_listed_moves.data() : listed_root_moves);
  return n;
}

RootGameFacts root_game_facts() {
  RootGameFacts facts;
  facts.set_up_position = setup_flag != 0;
  facts.plies_played = ply_count;
  for (int colour = kWhite; colour <= kBlack; ++colour)
    facts.computer_side[colour] = player_kind[colour] == kPlayerComputer;
  return facts;
}

int prepare_root_search(int side_kind, PlyRecord** root_out, PlyRecord* ponder, int list_kind) {
  set_side_to_move(game_clock_side.load());
  book_move = nullptr;
  pondering = ponder != nullptr;
  const bool own = is_program_side(side_kind);
  if (own) {
    compute_time_budget();
  } else {
    compute_ponder_budget();
  }
  rebuild_board_state();
  const Move previous = previous_game_move();
  // The other side's mobility first (with the side bit flipped), then the root's moves.
  flip_side_to_move();
  const int other = prepare_search_root(previous);
  flip_side_to_move();
  const int legal = prepare_search_root(previous);
  PlyRecord* root = root_ply_record();
  root->static_score = 0x8000;
  // depth_word stays as prepare_search_root leaves it
  root_mobility = static_cast<int16_t>(own && list_kind == 1 ? (legal + other) / 2 : legal);
  prepare_root_position(root_game_facts());
  root_running_sum = board_state().running_sum;
  show_time_control_status(0, 0);
  if (controller_flags.key_dump && analysis_file)
    std::fprintf(analysis_file, "%04X\r\n", static_cast<unsigned>(board_state().position_key[0] & 0xFFFF));
  if (root_out) *root_out = root;
  if (list_kind == 1) game_root_ply = root;
  if (list_kind == 2) ponder_root_ply = root;
  if (legal == 0) return side_in_check() ? kGameCheckmate : kGameStalemate;
  Move* list = root_list_of(root);
  const bool same_position = board_state().position_key[0] == last_root_key[0] &&
                             board_state().position_key[1] == last_root_key[1];
  if (!(controller_flags.root_move_selection && same_position && list_kind == 1)) {
    // The ordered list is kept apart (no-search levels, hints, the evaluation table); the
    // search gets the root as generated (it orders the root moves itself, and some orders
    // upset it: see the report of this change).
    std::array<Move, 257> generated{};
    int count = 0;
    for (; list[count] && count < 256; ++count) generated[count] = list[count];
    const int n = score_root_moves(list, legal, root, side_kind);
    std::copy(list, list + n + 1, ordered_root_list);
    rebuild_board_state();
    prepare_search_root(previous);
    prepare_root_position(root_game_facts());
    root_running_sum = board_state().running_sum;
    std::copy(generated.begin(), generated.begin() + count + 1, list);
    root->static_score = 0x8000;
  } else {
    int count = 0;
    for (; list[count] && count < 256; ++count) ordered_root_list[count] = list[count];
    ordered_root_list[count] = 0;
  }
  if (list_kind == 1) {
    last_root_key[0] = board_state().position_key[0];
    last_root_key[1] = board_state().position_key[1];
  }
  // The book for the game root (its candidates show for either side; the computer plays it).
  if (list_kind == 1) book_move = collect_book_moves();
  display_notify(8, 1);
  if (own && !ponder) clear_ponder_time();
  return 0;
}

Move choose_no_search_move(PlyRecord*) {
  Move* list = ordered_root_list;
  int count = 0;
  while (list[count]) ++count;
  if (count == 0) return 0;
  const int r = program_rand() % 9;
  if (controller_flags.no_search_level - 1 > r) return list[0];
  return list[program_rand() % count];
}

// ---------------------------------------------------------------- draws and resignation
int answer_draw_offer(uint16_t score) {
  controller_flags.draw_offer_pending = 0;
  const int plies = key_history_ply();
  // A special score counts only when it is not a forced win for the computer.
  const bool special = (score & 1) && score <= 0xE800;
  const bool worse = score < static_cast<uint16_t>(draw_setting - 770);
  if ((plies > 40 || setup_flag) && (special || worse)) {
    alert_message(kMsgDrawAccepted, kAlertInfo);
    return kGameDrawAgreed;
  }
  alert_message(score >= 36619 ? kMsgDrawDeclinedWinning : kMsgDrawDeclined, kAlertInfo);
  return 0;
}

int check_resignation(uint16_t score) {
  const bool computer_vs_human =
      both_kinds(kPlayerComputer) == 1 && both_kinds(kPlayerHuman) == 1;
  if (suite_kind || controller_flags.setup_mode || controller_flags.no_search_level ||
      !computer_vs_human || automatic_match) {
    resign_count = 0;
    return 0;
  }
  if (score >= 9669 && score <= 27377) {
    ++resign_count;
  } else {
    resign_count = 0;
  }
  if (resign_count < 3) return 0;
  if (play_to_the_end || controller_flags.play_to_the_end || draw_question_holdoff) {
    resign_count = 0;
    return 0;
  }
  if (controller_flags.suite_from_results) return kGameComputerResigned;
  if (show_form(kFormResign) == 1) return kGameComputerResigned;
  draw_question_holdoff = 10;
  return 0;
}

int ask_draw_claim() {
  if (draw_question_holdoff || play_to_the_end || controller_flags.play_to_the_end ||
      key_history_ply() < 80 || both_kinds(kPlayerComputer) == 2 ||
      both_kinds(kPlayerHuman) == 2 || both_kinds(kPlayerLink) > 0)
    return 0;
  if (automatic_match) return kGameDrawAgreed;
  if (show_form(kFormDrawClaim) == 1) return kGameDrawAgreed;
  draw_question_holdoff = 10;
  return 0;
}

ActionVerb offer_draw() {
  alert_message(kMsgDrawOffered, kAlertInfo);
  controller_flags.draw_offer_pending = 1;
  return kVerbNone;
}

int threat_warning() {
  threat_pending = 0;
  const PieceIndex p = piece_on(threat_move);
  char square[3] = {static_cast<char>('a' + cell_file(threat_move)),
                    static_cast<char>('1' + cell_rank(threat_move)), 0};
  const char* name = message_text(kMsgPieceNames + (p == kNoPiece ? 0 : p % 6));
  const std::string text = format_message(kMsgThreat, {name, square});
  FormField field{1, 0, text.c_str()};
  return show_form(kFormThreat, &field, 1) == 4 ? 1 : 0;
}

int check_draw_rules() {
  const BoardState& s = board_state();
  if (s.fifty_move_count >= 100) return kGameFiftyMoves;
  const int index = s.key_history_index;
  const int window = std::min<int>(s.fifty_move_count, index);
  int repeats = 0;
  for (int d = 2; d <= window; d += 2)
    if (key_history[index - d].key_low == s.position_key[0]) ++repeats;
  return repeats >= 2 ? kGameRepetition : 0;
}

// ---------------------------------------------------------------- commit
void commit_move(Move move, PlyRecord* root, uint8_t* gives_check, Move* previous_list,
                 int write_trace) {
  const uint16_t to = move_to(move) & 0x0F70;
  last_engine_capture = piece_on(to);
  if ((move & kMoveEnPassant) == kMoveEnPassant)
    last_engine_capture = side_to_move() == kWhite ? 6 : 0;
  reset_undo_stacks();
  Move m = move;
  const MakeResult made = make_move(&m, root);
  if (made == MakeResult::Refused) internal_error("illegal move committed");
  trace_sign = 1;
  const int side_sign = side_to_move() == kWhite ? -1 : 1;  // the mover's colour
  EvalTraceRecord trace{};
  trace_eval_base(&trace, 0);
  bool check = false;
  const uint16_t score = evaluate_node(root, &m, &check, made);
  const uint32_t flags = eval_flags;
  const uint16_t threatened = threatened_piece_cell;
  if (gives_check) *gives_check = check ? 128 : 0;
  flip_side_to_move();
  const int mover = 1 - side_to_move();
  if (!suite_kind) {
    if (!controller_flags.skip_record_once) {
      if (!game_add_move(m, check, previous_list, nullptr)) {
        game_state = kGameRecordFull;
      } else if (write_trace == -1 && current_entry != kNoEntry) {
        trace_eval_terms(&trace, score, side_sign);
        std::memcpy(eval_trace[current_entry].terms, trace.words, sizeof trace.words);
      }
    }
    if (draw_question_holdoff) --draw_question_holdoff;
    if (made == MakeResult::Draw && game_state == kGamePlaying) {
      game_state = static_cast<uint8_t>(check_draw_rules());
      if (game_state == kGamePlaying && !controller_flags.skip_record_once &&
          !controller_flags.no_search_level && root && (root->alpha & 1) && root->alpha != 1)
        game_state = kGameDrawClaimable;
    }
    if (game_state == kGamePlaying && !controller_flags.skip_record_once && threat_warning_on &&
        player_kind[mover] == kPlayerHuman && !check && threatened != 0 &&
        threatened != 0x8000 && (flags & 1)) {
      threat_pending = 1;
      threat_move = threatened;
    }
    controller_flags.skip_record_once = 0;
  }
  if (sendinfo_file) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "Played %s\r\n", move_to_text(move));
    sendinfo_file->write(line, static_cast<size_t>(n));
  }
}

// ---------------------------------------------------------------- the turns
ActionVerb auto_replay_wait() {
  if (game_at_start()) return kVerbNone;
  const uint32_t until = side_ticks_ahead(1);
  Move move = 0;
  while (used_ticks[game_clock_side.load()].load() < until && game_state == kGamePlaying) {
    if (tick_flag.load()) {
      const int verb = poll_input(&move);
      if (verb && verb != kVerbInterrupt) {
        polled_move = move;
        return static_cast<ActionVerb>(verb);
      }
    } else {
      platform::wait_for_interrupt();
    }
    if (!game_clock_running.load()) break;  // a stopped clock would never end the wait
  }
  return kVerbNone;
}

// The search, with the position on the board kept: a search that stops early can leave moves
// of its line made, and they are taken back here.
Move* think_on_board(PlyRecord* root) {
  const int frames = undo_frame_ptr;
  const uint16_t history = board_state().key_history_index;
  const int side = side_to_move();
  // A record whose list start was never set (a null move searched before the ply's own
  // moves) starts its child's list in the free area after the root list.
  for (PlyRecord* r = root; r < ply_base + kPlyRecordCount; ++r)
    if (!r->next_list) r->next_list = root->next_list;
  Move* best = think(root);
  while (undo_frame_ptr > frames && board_state().key_history_index > history) {
    Move m = undo_frames[undo_frame_ptr - 1].move;
    const bool undone = m == kNullMoveWord ? unmake_null_move() : unmake_move(&m, root);
    if (!undone) break;
  }
  // Frames left over with the board back at the root (its key history where it was) are
  // stale: taking them back would unmake moves that are no longer on the board.
  if (undo_frame_ptr > frames) undo_frame_ptr = frames;
  set_side_to_move(side);
  return best;
}

// The search's answer, taken only when it is one of the root's legal moves (else the
// best-ordered root move).
Move checked_answer(const Move* best, PlyRecord* root) {
  Move* list = root_list_of(root);
  if (best)
    for (Move* m = list; *m; ++m)
      if (((*m ^ *best) & kMoveSquaresPromotionMask) == 0) return *m & ~static_cast<Move>(kMoveMarked);
  return (ordered_root_list[0] ? ordered_root_list[0] : list[0]) & ~static_cast<Move>(kMoveMarked);
}

ActionVerb computer_turn(Move* out, PlyRecord* root) {
  Move* list = root_list_of(root);
  if (book_move) {
    bool allowed = !controller_flags.root_move_selection;
    if (!allowed)
      for (Move* m = list; *m; ++m)
        if (!(*m & kMoveMarked) && ((*m ^ *book_move) & kMoveSquaresPromotionMask) == 0)
          allowed = true;
    if (allowed) {
      predicted_reply = 0;
      if (controller_flags.no_search_level || both_kinds(kPlayerComputer) == 2) {
        const ActionVerb v = auto_replay_wait();
        if (v) return v;
      }
      *out = *book_move;
      return kVerbCommitMove;
    }
  }
  if (controller_flags.no_search_level) {
    predicted_reply = 0;
    const Move m = choose_no_search_move(root);
    const uint16_t s = evaluate_root_move(m, root);
    if (!last_root_move_drew) {
      const ActionVerb v = auto_replay_wait();
      if (v) {
        game_state = kGamePlaying;
        *out = polled_move;
        return v;
      }
      const uint16_t mine = score_negate(s);
      if (controller_flags.draw_offer_pending) {
        if (answer_draw_offer(mine)) {
          game_state = kGameDrawAgreed;
          return kVerbAfterMove;
        }
      }
      if (check_resignation(mine)) {
        game_state = kGameComputerResigned;
        return kVerbAfterMove;
      }
    }
    *out = m;
    return kVerbCommitMove;
  }
  root->best_move = 0;
  root->node_counter = 0;
  controller_flags.search_running = 1;
  Move* best = think_on_board(root);
  controller_flags.search_running = 0;
  engine_interruptible = false;
  // A search that ended after an iteration leaves no stop code: it ended by itself.
  const int code = search_abort == kAbortNone ? kAbortStop : search_abort;
  if (code == kAbortStop || code == kVerbInterrupt) {
    const uint16_t score = last_search_score;
    if (controller_flags.draw_offer_pending && answer_draw_offer(score)) {
      game_state = kGameDrawAgreed;
      return kVerbAfterMove;
    }
    if (check_resignation(score)) {
      game_state = kGameComputerResigned;
      return kVerbAfterMove;
    }
    *out = checked_answer(best, root);
    return kVerbCommitMove;
  }
  if (code == kAbortMoveEntered) {
    // The user entered a move for the side the computer plays: it is played.
    *out = polled_move;
    return kVerbCommitMove;
  }
  return static_cast<ActionVerb>(code);
}

// The ponder hit: the user played the predicted reply while the search pondered on it. The move
// goes into the game under the same rules as every committed move, the clocks turn and the
// pondering flags clear; the search then goes on as the computer's own. False when the move
// ended the game.
bool commit_ponder_hit() {
  ponder_hit_done = true;
  const int side = game_clock_side.load();
  const int32_t took = static_cast<int32_t>(used_ticks[side].load() - ponder_turn_start_used);
  if (!suite_kind && !controller_flags.skip_record_once) {
    bool check = (ponder_move & kMoveCheck) != 0;
    if (!game_add_move(ponder_move, check, ponder_game_list.data(), ponder_query))
      game_state = kGameRecordFull;
  }
  controller_flags.skip_record_once = 0;
  if (draw_question_holdoff) --draw_question_holdoff;
  if (game_state == kGamePlaying && ponder_draw_state) game_state = static_cast<uint8_t>(ponder_draw_state);
  add_move_time_bonus(took, side);
  if (controller_hooks.extlink_send_move) controller_hooks.extlink_send_move(ponder_move);
  ui_highlight_move(ponder_move);
  if (game_state != kGamePlaying) return false;
  carry_ponder_time();
  game_clock_side = static_cast<uint8_t>(1 - side);
  controller_flags.side_kind = player_kind[1 - side];
  pondering = false;
  engine_interruptible = true;
  return true;
}

// The hit after the ponder search ended by itself: no search takes it over.
int take_ponder_hit() {
  if (!commit_ponder_hit()) return kVerbAfterMove;
  display_notify(1);
  display_notify(5);
  return 0;
}

// The ponder root becomes the game root: its listed moves replace those of the position before
// the predicted reply, and the move list panel shows them.
void take_over_ponder_root() {
  if (ponder_root_ply) game_root_ply = ponder_root_ply;
  std::copy(ponder_listed_moves.begin(), ponder_listed_moves.end(), listed_root_moves);
  ui_redraw_panels(1u << kPanelMoveList, 0);
}

bool ponder_active() { return pondering && ponder_move != 0; }
bool is_ponder_move(Move move) {
  return ((move ^ ponder_move) & kMoveSquaresPromotionMask) == 0;
}

namespace {

// Takes the predicted reply back and prepares the game root again.
void end_pondering(PlyRecord** root) {
  // The move comes off with the word it was made with: ponder_move carries the check bit,
  // which the undo frame does not, and a refused unmake would leave the reply on the board.
  Move m = ponder_made_word;
  unmake_move(&m, game_root_ply);
  flip_side_to_move();
  ponder_move = 0;
  pondering = false;
  controller_flags.search_running = 0;
  prepare_root_search(player_kind[game_clock_side.load()], root, nullptr, 1);
}

}  // namespace

ActionVerb human_turn(Move* out, PlyRecord* root) {
  engine_interruptible = false;
  ponder_move = 0;
  ponder_hit_done = false;
  const bool any_computer = both_kinds(kPlayerComputer) > 0;
  const bool human_and_link = both_kinds(kPlayerHuman) == 1 && both_kinds(kPlayerLink) == 1;
  Move* predicted = nullptr;
  if (any_computer && both_kinds(kPlayerHuman) < 2 && !controller_flags.no_search_level &&
      predicted_reply && !suite_kind && !human_and_link) {
    Move want = predicted_reply;
    if (want & kMovePromotion) want |= kPromoQueen;
    predicted = find_move(want);
  }
  if (!predicted) {
    pondering = false;
    Move move = 0;
    const int verb = wait_for_verb(&move);
    *out = move;
    return static_cast<ActionVerb>(verb);
  }

  // Pondering on the predicted reply.
  Move* list = root_list_of(root);
  int n = 0;
  for (; list[n] && n < 255; ++n) ponder_game_list[n] = list[n];
  ponder_game_list[n] = 0;
  ponder_move = *predicted;
  pondering = true;
  ponder_turn_start_used = used_ticks[game_clock_side.load()].load();
  last_engine_capture = piece_on(move_to(ponder_move) & 0x0F70);
  reset_undo_stacks();
  Move m = ponder_move;
  const MakeResult made = make_move(&m, root);
  ponder_made_word = m;
  if (made == MakeResult::Refused) {
    ponder_move = 0;
    pondering = false;
    Move move = 0;
    const int verb = wait_for_verb(&move);
    *out = move;
    return static_cast<ActionVerb>(verb);
  }
  bool check = false;
  trace_sign = 1;
  evaluate_node(root, &m, &check, made);
  if (check) ponder_move |= kMoveCheck;
  flip_side_to_move();
  ponder_draw_state = made == MakeResult::Draw ? check_draw_rules() : 0;
  save_ponder_board(ponder_move, -32768, ponder_game_list.data());
  game_clock_side = static_cast<uint8_t>(1 - game_clock_side.load());
  PlyRecord* proot = nullptr;
  const int ended =
      prepare_root_search(player_kind[game_clock_side.load()], &proot, root, 2);
  game_clock_side = static_cast<uint8_t>(1 - game_clock_side.load());
  pondering = true;
  int code = kAbortStop;
  Move* best = nullptr;
  if (ended == 0 && game_state == kGamePlaying) {
    controller_flags.search_running = 1;
    best = think_on_board(proot);
    code = search_abort == kAbortNone ? kAbortStop : search_abort;
    controller_flags.search_running = 0;
  }
  const Move answer = checked_answer(best, proot);
  if (ponder_hit_done) {
    pondering = false;
    ponder_move = 0;
    if (game_state != kGamePlaying) return kVerbAfterMove;
    if (code == kAbortStop || code == kVerbInterrupt) {
      *out = answer;
      return kVerbCommitMove;
    }
    return static_cast<ActionVerb>(code == kAbortMoveEntered ? kVerbAfterMove : code);
  }
  if (code == kAbortStop && ended == 0) {
    // The search ended by itself: wait for the user; the predicted reply is a hit.
    Move move = 0;
    const int verb = wait_for_verb(&move);
    if (verb == kVerbCommitMove && is_ponder_move(move)) {
      if (take_ponder_hit() != 0 || game_state != kGamePlaying) {
        ponder_move = 0;
        pondering = false;
        return kVerbAfterMove;
      }
      ponder_move = 0;
      *out = answer;
      return kVerbCommitMove;
    }
    end_pondering(&root);
    *out = move;
    return static_cast<ActionVerb>(verb);
  }
  end_pondering(&root);
  if (code == kAbortMoveEntered) {
    *out = polled_move;
    return kVerbCommitMove;
  }
  if (code == kAbortStop) {  // no search ran (the predicted reply ended the game)
    Move move = 0;
    const int verb = wait_for_verb(&move);
    *out = move;
    return static_cast<ActionVerb>(verb);
  }
  *out = polled_move;
  return static_cast<ActionVerb>(code);
}

// ---------------------------------------------------------------- hints
Move hint_move() {
  if (const Move m = user_book_hint()) return m;
  if (pondering && predicted_reply && find_move(predicted_reply))
    return predicted_reply;
  return ordered_root_list[0];
}

void hint_text(char* buffer) {
  const Move m = hint_move();
  if (!m) {
    std::strcpy(buffer, "?");
    return;
  }
  move_to_text(m, buffer);
}
