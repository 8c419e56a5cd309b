// The passed-pawn, advance and race terms give the same results, seen from the side concerned,
// on a position and on its colour-flipped twin (ranks reversed, colours exchanged).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/board_setup.h"
#include "engine/candidate_moves.h"
#include "engine/runners.h"
#include "engine/threats.h"
#include "support/engine_line.h"
#include "support/eval_fixture.h"
#include "support/fen_mirror.h"
#include "support/mirror_exclusions.h"
#include "system/random.h"

namespace {

struct PawnTerms {
  int16_t passed;
  int16_t advance;
  bool unopposed[2];
  uint8_t cannot_win[2];
  bool final_score;
  int candidates;
  uint32_t flags;
  // The runner lists by role ([0] the mover's), each cell as (file, relative rank).
  int runners[2][kRunnerSlots][4];
  bool operator==(const PawnTerms&) const = default;
};

// The flag bits that the passed-pawn terms set.
constexpr uint32_t kPassedFlags = 0x0C280238;

PawnTerms evaluate_terms(const std::string& fen, uint8_t phase) {
  // The threat analysis rebuilds its summaries on every evaluation; start both evaluations of a
  // pair from the same (empty) ones.
  threat_summary[0] = threat_summary[1] = PieceThreatSummary{};
  // An evaluation that stops before the pawn term leaves the runner lists as they were.
  clear_runner_lists();
  EvalFixture f;
  f.set(fen, phase);
  f.node->depth_word = 12;
  f.evaluate();
  const EvalState& e = eval_state;
  PawnTerms t{};
  t.passed = e.trace[kTracePassedPawns];
  t.advance = e.trace[kTracePawnAdvance];
  t.unopposed[0] = e.unopposed_promotion[0];
  t.unopposed[1] = e.unopposed_promotion[1];
  t.cannot_win[0] = e.cannot_win[0];
  t.cannot_win[1] = e.cannot_win[1];
  t.final_score = e.final_score;
  t.candidates = candidate_count;
  t.flags = (e.check_word | e.flags2) & kPassedFlags;
  for (int role = 0; role < 2; ++role) {
    const int colour = role == 0 ? e.mover : 1 - e.mover;
    for (int i = 0; i < kRunnerSlots; ++i) {
      const RunnerEntry& r = runner_lists[colour][i];
      const int rank = cell_rank(r.cell);
      t.runners[role][i][0] = r.cell ? cell_file(r.cell) : -1;
      t.runners[role][i][1] = r.cell ? (colour == kWhite ? rank : 7 - rank) : -1;
      t.runners[role][i][2] = r.moves;
      t.runners[role][i][3] = r.unstoppable;
    }
  }
  return t;
}

// The runner lists as text: file, relative rank, moves, unstoppable per slot.
std::string runners_text(const PawnTerms& t) {
  std::string s;
  for (int role = 0; role < 2; ++role) {
    s += role ? " |" : "";
    for (int i = 0; i < kRunnerSlots; ++i)
      for (int k = 0; k < 4; ++k) s += " " + std::to_string(t.runners[role][i][k]);
  }
  return s;
}

void expect_mirrored(const std::string& fen, uint8_t phase) {
  const PawnTerms a = evaluate_terms(fen, phase);
  const PawnTerms b = evaluate_terms(mirror_fen(fen), phase);
  EXPECT_EQ(a.passed, b.passed) << fen << " phase " << int(phase);
  EXPECT_EQ(a.advance, b.advance) << fen << " phase " << int(phase);
  EXPECT_TRUE(a == b) << fen << " phase " << int(phase);
}

constexpr uint8_t kPhases[] = {0x00, 0x01, 0x03, 0x07, 0x0F};

TEST(PassedPawnSymmetry, TableOfPositions) {
  const char* fens[] = {
      "7k/8/8/3PP3/5K2/8/8/8 b - - 0 1",
      "7k/8/P7/8/8/8/8/R5K1 b - - 0 1",
      "4R3/1P6/8/8/8/8/7k/K7 b - - 0 1",
      "4R3/1P6/8/8/8/8/7k/K7 w - - 0 1",
      "r7/4P3/8/8/8/8/k7/6K1 w - - 0 1",
      "8/4P3/8/8/8/8/k7/6K1 b - - 0 1",
      "8/8/8/1p2P3/8/8/8/k6K b - - 0 1",
      "8/8/4k3/8/4K3/4P3/8/8 b - - 0 1",
      "8/8/4k3/8/4K3/4P3/8/8 w - - 0 1",
      "8/8/8/8/k7/8/P7/4K3 b - - 0 1",
      "8/2n5/8/1P3P2/8/8/5k2/K7 w - - 0 1",
      "3r4/8/2P5/7k/8/8/8/3R2K1 b - - 0 1",
      "6k1/5ppp/8/2PP4/8/1b6/5PPP/6K1 w - - 0 1",
      "2r3k1/1P3ppp/8/8/8/8/5PPP/1R4K1 b - - 0 1",
      "8/6k1/8/3n4/2P5/1P6/5K2/8 b - - 0 1",
      "8/1p6/8/P7/8/6k1/8/1K6 w - - 0 1",
  };
  for (const char* fen : fens)
    for (uint8_t phase : kPhases) expect_mirrored(fen, phase);
}

TEST(PassedPawnSymmetry, RandomPlayoutPositions) {
  RandomGenerator random(20261214);
  int with_passers = 0;
  for (int game = 0; game < 24; ++game) {
    EngineLine line;
    for (int ply = 0; ply < 160; ++ply) {
      const std::vector<Move> moves = line.legal();
      if (moves.empty()) break;
      line.commit(moves[static_cast<size_t>(random.next()) % moves.size()]);
      if (ply < 30 || ply % 3 != 0) continue;
      // A mate ends the evaluation at the checking-moves term, before the pawn terms run.
      if (line.legal().empty()) break;
      const std::string fen = board_to_fen(line.previous_move(), 1 + ply / 2);
      const uint8_t phase = kPhases[(ply / 3) % 5];
      const PawnTerms a = evaluate_terms(fen, phase);
      if (has_promoted_piece() || has_equal_skewer()) {
        line.set(fen);
        continue;
      }
      if (a.passed != 0) ++with_passers;
      const PawnTerms b = evaluate_terms(mirror_fen(fen), phase);
      ASSERT_TRUE(a == b) << fen << " phase " << int(phase) << ": passed " << a.passed << " / "
                          << b.passed << ", advance " << a.advance << " / " << b.advance << ", flags " << std::hex
                          << a.flags << " / " << b.flags << std::dec << ", candidates "
                          << a.candidates << " / " << b.candidates << ", cannot win "
                          << int(a.cannot_win[0]) << int(a.cannot_win[1]) << " / "
                          << int(b.cannot_win[0]) << int(b.cannot_win[1]) << ", final "
                          << a.final_score << " / " << b.final_score << ", unopposed "
                          << a.unopposed[0] << a.unopposed[1] << " / " << b.unopposed[0]
                          << b.unopposed[1] << ", runners " << runners_text(a) << " / "
                          << runners_text(b);
      line.set(fen);
    }
  }
  EXPECT_GT(with_passers, 50);
}

}  // namespace
