/*
 * Finds, for each legal root move of the rules board's position, the plies a forced mate takes
 * within the user's depth, and lets the user play one. run_mate_search resets the shared globals
 * and wraps either search in the progress bar and busy pointer. find_mates_here scores root moves
 * with MateProver where it holds the position; otherwise find_mates_plain_here runs the recursive
 * mate_search. Both record each finished root move through root_move_done and end the list with a
 * zero move.
 */
#include "games/mate_finder.h"

#include <algorithm>
#include <new>

#include "engine/move_text.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "games/mate_finder_ui.h"
#include "games/mate_prover.h"
#include "system/upcall.h"

std::vector<MateResult> mate_results;
int mate_max_depth = 1;
uint64_t mate_nodes = 0;
bool mate_stop = false;
int mate_root_moves = 0;

namespace {

MateFinderUi g_headless_ui;
MateFinderUi* g_ui = nullptr;
// Ply p keeps its move list from offset p × kDbMaxMoves; find_mates_plain_here owns the storage
// and sets this only while mate_search runs.
Move* g_lists = nullptr;  // one list of kDbMaxMoves per ply
int g_pointer_countdown = 2;
int g_root_done = 0;

constexpr int kWindowTop = 32767;

// The busy pointer and Escape, at every node of either search.
bool poll_user() {
  MateFinderUi& ui = mate_finder_ui();
  // Escape is read only on timer ticks, so a UI whose tick() never fires is never stopped; the
  // pointer animates on every second tick.
  if (ui.tick()) {
    if (--g_pointer_countdown <= 0) {
      g_pointer_countdown = 2;
      ui.busy_pointer_animate();
    }
    if (ui.escape_pressed()) mate_stop = true;
  }
  return mate_stop;
}

bool poll_prover(void*) {
  ++mate_nodes;
  return poll_user();
}

void root_move_done(Move move, int score) {
  mate_results.push_back(MateResult{move, static_cast<int16_t>(score)});
  ++g_root_done;
  // Percent of root moves done, e.g. 3 of 20 gives 15; with no root moves counted it shows 100
  // rather than dividing by zero.
  mate_finder_ui().progress_set(mate_root_moves ? g_root_done * 100 / mate_root_moves : 100);
}

}  // namespace

void set_mate_finder_ui(MateFinderUi* ui) { g_ui = ui; }
void install_headless_mate_finder_ui() { g_ui = &g_headless_ui; }
MateFinderUi& mate_finder_ui() {
  if (!g_ui) missing_upcall("MateFinderUi", "ui");
  return *g_ui;
}

int mate_search(int ply, Move* list, int alpha, int beta, bool in_check) {
  poll_user();
  ++mate_nodes;
  const int depth = mate_max_depth;
  db_pseudo_moves(list);
  Move* next = list + kDbMaxMoves;
  int legal = 0;
  for (Move* m = list; *m; ++m) {
    if (mate_stop) break;
    // Each root move gets a fresh full window, so it is scored by its own mate length and not
    // merely against earlier moves.
    if (ply == 0) {
      alpha = 0;
      beta = kWindowTop;
    }
    db_move(*m);
    if (!db_test_move_rules(m)) {
      db_unmove();
      continue;
    }
    ++legal;
    // At ply D the defender is to move, and any legal move means no mate arrived within D plies.
    if (ply == depth) {
      db_unmove();
      return 0;  // the side to be mated still has a move
    }
    const bool check = (*m & kMoveCheck) != 0;
    // D is odd, so ply D − 1 is the attacker's last move; a non-check there scores 0 whatever
    // follows (a defender move or stalemate), so only checks are searched.
    if (ply < depth - 1 || check) {
      const int score = -mate_search(ply + 1, next, -beta, -alpha, check);
      if (mate_stop) {
        // An interrupted subtree proves nothing: the move keeps no result.
        db_unmove();
        if (ply == 0) mate_results.push_back(MateResult{*m, 0});
        break;
      }
      if (score > alpha) alpha = score;
    }
    db_unmove();
    if (ply == 0) {
      root_move_done(*m, alpha);
    } else if (alpha >= beta) {
      break;
    }
  }
  if (ply == 0) mate_results.push_back(MateResult{0, 0});
  if (mate_stop) return 0;  // never read as a result
  // Mated gives ply − D − 1, which the parent negates to D + 1 − ply: with D = 3, a mate at ply 1
  // scores 3 and at ply 3 scores 1; stalemate scores 0.
  if (legal == 0) return in_check ? ply - depth - 1 : 0;
  return alpha;
}

namespace {

// What both searches do around the search itself: depth, progress bar, root list, pointer.
template <class Search>
int run_mate_search(int half_moves, Search&& search) {
  // Depth rounds to odd plies: 4 half-moves give 3 plies, 5 give 5.
  if (half_moves < 1) half_moves = 1;
  if (half_moves > 50) half_moves = 50;
  mate_max_depth = mate_depth_for(half_moves);
  MateFinderUi& ui = mate_finder_ui();
  mate_results.clear();
  mate_nodes = 0;
  mate_stop = false;
  g_root_done = 0;
  g_pointer_countdown = 2;
  ui.progress_open();
  Move* list;
  // Only the count is kept, as the progress bar's denominator.
  mate_root_moves = db_rules_legal_moves(&list);
  ui.busy_pointer_show();
  const bool done = search();
  ui.pointer_restore();
  ui.progress_close();
  return done ? 1 : 0;
}

}  // namespace

int find_mates_here(int half_moves) {
  // Positions no game reaches (the rules board takes them from set-up files and tests) get the
  // plain search, which is the reference anyway.
  if (!MateProver::holds_position()) return find_mates_plain_here(half_moves);
  return run_mate_search(half_moves, [] {
    MateProver prover(poll_prover, nullptr);
    if (!prover.prepare(mate_max_depth)) return false;
    // The root list in generation order (the static list is the caller's to keep).
    std::vector<Move> roots;
    Move* list;
    db_rules_legal_moves(&list);
    for (Move* m = list; *m; ++m) roots.push_back(*m);
    for (Move m : roots) {
      db_move(m);
      const bool legal = db_test_move_rules(&m);
      int score = 0;
      // A stopped prover's score means nothing, so it is not asked once mate_stop is set; the move
      // is unmade before either exit so the board stays at the root.
      if (legal && !mate_stop) score = prover.root_move_score();
      db_unmove();
      if (!legal) continue;
      if (mate_stop) {
        // An interrupted move proves nothing: it keeps no result.
        mate_results.push_back(MateResult{m, 0});
        break;
      }
      root_move_done(m, score);
    }
    mate_results.push_back(MateResult{0, 0});
    return true;
  });
}

int find_mates_plain_here(int half_moves) {
  return run_mate_search(half_moves, [] {
    std::vector<Move> lists;
    try {
      // One slice for each ply 0 to D plus one more; a failed allocation reports out of memory
      // instead of throwing.
      lists.assign(static_cast<size_t>(mate_max_depth + 2) * kDbMaxMoves, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    g_lists = lists.data();
    // Whether the side to move stands in check decides mate or stalemate at the root.
    const bool in_check = db_cell_attacked_by(db_board.king_cell[db_black_to_move() ? 1 : 0],
                                              !db_black_to_move());
    mate_search(0, g_lists, 0, kWindowTop, in_check);
    g_lists = nullptr;
    return true;
  });
}

int find_mates(GameRecord& game, int entry, int half_moves) {
  const int last = entry == kNoEntry ? -1 : entry;
  // When the game cannot be replayed to the entry, the results hold only the terminating zero move
  // and the call counts as done, so mate_finder reports no mate.
  if (db_replay_moves(game.moves, game.position, last) != 0) {
    mate_results.assign(1, MateResult{0, 0});
    return 1;
  }
  return find_mates_here(half_moves);
}

bool compare_mate_results(const MateResult& a, const MateResult& b) { return a.score > b.score; }

std::vector<MateResult> mate_results_sorted() {
  std::vector<MateResult> out;
  for (const MateResult& r : mate_results)
    if (r.move) out.push_back(r);
  std::stable_sort(out.begin(), out.end(), compare_mate_results);
  return out;
}

std::string mate_result_text(const MateResult& r) {
  return coordinate_move_text(r.move) + " " + g_ui->result_text(mate_half_moves(r));
}

int mate_finder() {
  MateFinderUi& ui = mate_finder_ui();
  int n = 0;
  for (;;) {
    if (!ui.ask_half_moves(&n)) return 0;
    if (n >= 1 && n <= 50) break;
    ui.alert_bad_number();
  }
  if (!find_mates(current_game, current_entry, n)) return 0;
  std::vector<MateResult> sorted = mate_results_sorted();
  // The best score comes first, so a non-positive front means no root move mates.
  if (sorted.empty() || sorted.front().score <= 0) {
    ui.alert_no_mate();
    return 0;
  }
  std::vector<std::string> texts;
  for (const MateResult& r : sorted) texts.push_back(mate_result_text(r));
  const int pick = ui.pick_result(texts);
  if (pick < 0 || pick >= static_cast<int>(sorted.size())) return 0;
  Move* legal;
  db_legal_moves(&legal, true);
  Move chosen = sorted[pick].move;
  db_resolve_move(&chosen, legal);
  game_add_move(chosen, (chosen & kMoveCheck) != 0, legal, db_piece_query);
  return 28;
}
