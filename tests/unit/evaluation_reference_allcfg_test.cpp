// Every value the evaluation hands to the search stays as recorded: positions of real games (a
// sample of the shared corpus) are prepared as search roots, each root move and a few replies to
// it are made and evaluated as the search does, and everything an evaluation returns or leaves
// behind (score, flags, node score, the state record, king dangers, hanging total, candidate
// moves, the touched ply records, the pin sets) is folded into fingerprints, one per group of
// roots. tests/data/eval_reference.txt keeps the fingerprints of each configuration. A change
// meant to alter the evaluation re-records them: CHESS_EVAL_RECORD=FILE writes this
// configuration's lines to FILE instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/candidate_moves.h"
#include "engine/hash_tables.h"
#include "engine/move_generation.h"
#include "engine/move_text.h"
#include "engine/pawn_structure.h"
#include "engine/score.h"
#include "engine/threats.h"
#include "support/corpus_positions.h"
#include "support/mirror_check.h"
#include "system/build_config.h"
#include "system/random.h"

namespace {

const char* configuration_name() {
  if constexpr (kBuild.release) return "chess-cd";
  if constexpr (kBuild.param_set == 2) return "chess-black";
  return "chess";
}

// 64-bit FNV-1a over the values fed to it.
class Fingerprint {
 public:
  void add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= static_cast<uint8_t>(v >> (8 * i));
      h_ *= 0x100000001B3ull;
    }
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

void add_record(Fingerprint& f, const PlyRecord& r) {
  for (int64_t v : {int64_t{r.move}, int64_t{r.flags}, int64_t{r.threat_words[0]},
                    int64_t{r.threat_words[1]}, int64_t{r.static_score}, int64_t{r.alpha},
                    int64_t{r.opponent_bound}, int64_t{r.flag_word}, int64_t{r.threat_margin},
                    int64_t{r.best_move}, int64_t{r.killer1}, int64_t{r.killer2},
                    int64_t{r.leaf_flag}, int64_t{r.depth_word}, int64_t{r.threat_move},
                    int64_t{r.threatened_pieces}, int64_t{r.mate_score}})
    f.add(v);
}

void add_eval_state(Fingerprint& f) {
  const EvalState& E = eval_state;
  for (int64_t v :
       {int64_t{E.mover}, int64_t{E.check_word}, int64_t{E.flags2}, int64_t{E.move_word},
        int64_t{E.special}, int64_t{E.cannot_win[0]}, int64_t{E.cannot_win[1]},
        int64_t{E.opposite_bishops}, int64_t{E.pins_found}, int64_t{E.pending_win},
        int64_t{E.unopposed_promotion[0]}, int64_t{E.unopposed_promotion[1]},
        int64_t{E.final_score}, int64_t{E.pending_count}, int64_t{E.pending_second},
        int64_t{E.hanging_material}, int64_t{E.threat_margin}, int64_t{E.last_threat_value},
        int64_t{E.pending_balance}, int64_t{E.pending_gain}, int64_t{E.surviving_pieces},
        int64_t{E.lost_set[0]}, int64_t{E.lost_set[1]}, int64_t{E.even_set[0]},
        int64_t{E.even_set[1]}, int64_t{E.tactics_term}, int64_t{E.threat_term},
        int64_t{E.king_attack_set[0]}, int64_t{E.king_attack_set[1]}, int64_t{E.control_set[0]},
        int64_t{E.control_set[1]}, int64_t{E.contested_set[0]}, int64_t{E.contested_set[1]},
        int64_t{E.king_safety_margin}, int64_t{E.passed_pawns_mover},
        int64_t{E.passed_pawns_other}, int64_t{E.pawn_centre_file}, int64_t{E.pawnless_files},
        int64_t{E.pawnless_file_count}, int64_t{E.passed_pawn_part}, int64_t{E.positional_sum},
        int64_t{E.material_knowledge_delta}, int64_t{E.node_score}})
    f.add(v);
  for (int16_t t : E.trace) f.add(t);
  f.add(king_danger_white);
  f.add(king_danger_black);
  f.add(hanging_total);
  f.add(eval_flags);
}

void add_candidates(Fingerprint& f, const MoveListEntry* begin, const MoveListEntry* end) {
  f.add(end - begin);
  for (const MoveListEntry* e = begin; e < end; ++e)
    for (int64_t v : {int64_t{e->from}, int64_t{e->to}, int64_t{e->score}, int64_t{e->order},
                      int64_t{e->extra}, int64_t{e->sub_kind}, int64_t{e->kind},
                      int64_t{e->value}})
      f.add(v);
}

void add_board_words(Fingerprint& f) {
  const BoardState& S = board_state();
  for (uint16_t w : S.pin_sets) f.add(w);
  for (uint16_t w : S.partial_pins) f.add(w);
  f.add(S.running_sum);
}

// The evaluation reads a piece's cell from piece_cells: after every move it must be the
// piece_squares entry, or 0 for a piece off the board.
void expect_piece_cells_agree() {
  const BoardState& S = board_state();
  for (int n = 0; n < 32; ++n) {
    const uint16_t expected = S.piece_squares[n] < 0 ? 0 : static_cast<uint16_t>(S.piece_squares[n]);
    ASSERT_EQ(S.piece_cells[n], expected) << "piece number " << n;
  }
}

// The search's windows: open, or a window of a deterministic width somewhere around the level.
struct Window {
  uint16_t alpha;
  uint16_t opponent_bound;
  uint16_t static_score;
  uint16_t depth_word;
};
Window next_window(RandomGenerator& random, int index) {
  if (index % 3 == 0) return Window{1, 1, 0x8000, 13};
  const int alpha = 0x8000 - 4000 + random.next() % 8000;
  const int width = 2 + random.next() % 1500;
  const uint16_t beta = static_cast<uint16_t>(alpha + width);
  const uint16_t static_score = static_cast<uint16_t>(0x8000 - 3000 + random.next() % 6000);
  const uint16_t depth = static_cast<uint16_t>(1 + random.next() % 14);
  return Window{static_cast<uint16_t>(alpha), score_negate(beta), static_score, depth};
}

// The search line's records: a few before the root, so the evaluation's look back reads
// records of the line.
constexpr int kRecordsBefore = 8;

class Walk {
 public:
  explicit Walk(uint32_t seed) : random_(seed) {
    std::memset(static_cast<void*>(records_), 0, sizeof records_);
    records_[kRecordsBefore - 1].next_list = move_list_stack;
  }

  // The root moves, each evaluated; after every `reply_stride`-th one, `replies` replies too.
  uint64_t run(Move previous, int reply_stride, int replies) {
    PlyRecord* root = &records_[kRecordsBefore];
    root->move = previous;
    root_running_sum = board_state().running_sum;
    const std::vector<Move> moves = generate(root);
    for (size_t i = 0; i < moves.size(); ++i) {
      Move m = moves[i];
      const bool deeper = static_cast<int>(i) % reply_stride == 0;
      visit(root, m, 0, deeper ? replies : 0);
    }
    return fingerprint_.value();
  }

 private:
  std::vector<Move> generate(PlyRecord* node) {
    generate_moves(node);
    std::vector<Move> list;
    for (Move* p = (node - 1)->next_list; *p; ++p) list.push_back(*p);
    return list;
  }

  void visit(PlyRecord* node, Move m, int ply, int replies) {
    const Window w = next_window(random_, count_++);
    node->alpha = w.alpha;
    node->opponent_bound = w.opponent_bound;
    node->static_score = w.static_score;
    node->depth_word = w.depth_word;
    node->mate_score = static_cast<uint16_t>(2 + ply);
    current_ply = ply;
    PlyRecord* child = node + 1;
    const MakeResult made = make_move(&m, node);
    if (made == MakeResult::Refused) return;
    child->move = m;
    expect_piece_cells_agree();
    bool check = false;
    const uint16_t score = evaluate_node(node, &m, &check, made);
    fingerprint_.add(score);
    fingerprint_.add(m);
    fingerprint_.add(check);
    add_eval_state(fingerprint_);
    add_board_words(fingerprint_);
    for (PlyRecord* r = node - 2; r <= child; ++r) add_record(fingerprint_, *r);
    if (candidate_ply == child)
      add_candidates(fingerprint_, node->candidate_end ? node->candidate_end : candidate_area,
                     child->candidate_end);
    if (replies > 0 && !(m & kMoveMarked)) {
      child->static_score = score;
      child->flags = eval_flags;
      flip_side_to_move();
      const std::vector<Move> answers = generate(child);
      const size_t step = answers.size() / static_cast<size_t>(replies) + 1;
      for (size_t j = 0; j < answers.size(); j += step) visit(child, answers[j], ply + 1, 0);
      flip_side_to_move();
      current_ply = ply;
    }
    m &= ~static_cast<Move>(kMoveMarked);
    EXPECT_TRUE(unmake_move(&m, node));
  }

  RandomGenerator random_;
  Fingerprint fingerprint_;
  int count_ = 0;
  PlyRecord records_[kRecordsBefore + 8];
};

// Roots are folded into one fingerprint per group of this many.
constexpr int kRootsPerGroup = 16;

struct Group {
  std::vector<std::string> fens;
  Fingerprint fingerprint;
};

// A pawn hash table of the walks' own, emptied for every root as a search empties its table;
// the table in use before is put back afterwards.
class PawnTable {
 public:
  PawnTable() : saved_(pawn_hash_table) {}
  ~PawnTable() { pawn_hash_table = saved_; }
  void clear() {
    std::memset(bytes_, 0, sizeof bytes_);
    set_pawn_hash_storage(bytes_, sizeof bytes_);
  }

 private:
  PawnHashTable saved_;
  alignas(64) uint8_t bytes_[16384];
};

// The evaluation's inputs outside the board and the root tables, as a search starts them.
void start_line(PawnTable& pawns) {
  pawns.clear();
  king_danger_white = 0;
  king_danger_black = 0;
  hanging_total = 0;
  answered_threat_cell = 0;
  draw_settings = DrawSettings{};
}

// About 1,950 roots (every 23rd position of the first 400 games), each with its root moves and
// four replies after every third of them: some 150,000 evaluations.
std::vector<Group> walk_corpus() {
  std::vector<Group> groups;
  PawnTable pawns;
  const std::vector<std::string> fens = test_support::corpus_positions(400, 23);
  uint32_t seed = 1;
  for (const std::string& fen : fens) {
    if (!mirror_check::prepare_root(fen)) continue;
    const Move previous = setup_from_fen(fen).previous_move;
    if (!mirror_check::prepare_root(fen)) continue;
    start_line(pawns);
    Walk walk(seed++);
    if (groups.empty() || groups.back().fens.size() == kRootsPerGroup) groups.emplace_back();
    groups.back().fens.push_back(fen);
    groups.back().fingerprint.add(static_cast<int64_t>(walk.run(previous, 3, 4)));
  }
  return groups;
}

std::string reference_path() { return std::string(CHESS_SOURCE_DIR) + "/tests/data/eval_reference.txt"; }

// The recorded fingerprints of this configuration, by root number.
std::map<int, uint64_t> read_reference() {
  std::map<int, uint64_t> out;
  std::ifstream file(reference_path());
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string config, hex;
    int index = 0;
    if (!(words >> config >> index >> hex) || config != configuration_name()) continue;
    out[index] = std::stoull(hex, nullptr, 16);
  }
  return out;
}

TEST(EvaluationReference, CorpusWalksKeepTheirFingerprints) {
  mirror_check::StateGuard guard;
  const std::vector<Group> groups = walk_corpus();
  if (groups.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;

  if (const char* out = std::getenv("CHESS_EVAL_RECORD")) {
    std::FILE* f = std::fopen(out, "w");
    ASSERT_NE(f, nullptr) << out;
    for (size_t i = 0; i < groups.size(); ++i)
      std::fprintf(f, "%s %zu %016llx\n", configuration_name(), i,
                   static_cast<unsigned long long>(groups[i].fingerprint.value()));
    std::fclose(f);
    GTEST_SKIP() << "recorded " << groups.size() << " fingerprints in " << out;
  }

  const std::map<int, uint64_t> reference = read_reference();
  ASSERT_EQ(reference.size(), groups.size()) << reference_path() << " for " << configuration_name();
  int differing = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto it = reference.find(static_cast<int>(i));
    ASSERT_NE(it, reference.end()) << "group " << i;
    if (it->second == groups[i].fingerprint.value() || differing++ >= 3) continue;
    std::string roots;
    for (const std::string& fen : groups[i].fens) roots += "\n  " + fen;
    ADD_FAILURE() << "group " << i << " evaluates differently; its roots:" << roots;
  }
  EXPECT_EQ(differing, 0);
}

// The fingerprint sees a change of a single evaluation input: the same walk with one root
// tables' entry changed gives another fingerprint.
TEST(EvaluationReference, FingerprintSeesOneChangedTableEntry) {
  mirror_check::StateGuard guard;
  const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  PawnTable pawns;
  auto walk_once = [&](bool change) {
    EXPECT_TRUE(mirror_check::prepare_root(fen));
    const Move previous = setup_from_fen(fen).previous_move;
    EXPECT_TRUE(mirror_check::prepare_root(fen));
    if (change) {
      // d4, where the knight of f3 can go.
      const uint16_t d4 = cell_offset(3, 3);
      set_pst_entry(d4, piece_index(kKnight, kWhite),
                    static_cast<int16_t>(pst_entry(d4, piece_index(kKnight, kWhite)) - 40));
    }
    start_line(pawns);
    Walk walk(7);
    return walk.run(previous, 3, 4);
  };
  const uint64_t plain = walk_once(false);
  EXPECT_EQ(walk_once(false), plain);
  EXPECT_NE(walk_once(true), plain);
}

}  // namespace
