// chesstool eval FEN: the static evaluation of a position for the side to move. The root tables
// are prepared for the position (as for a search of a game begun from it, default style) and
// the position is evaluated as right after the move that led to it (the side not to move is the
// mover), at ply 1 of a search with an open window. Output: "score N" (the EvalScore relative to the level
// 0x8000, signed), the flags, then the 13 trace terms from the side to move's view.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/tool/tool.h"
#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/board_setup.h"
#include "engine/eval_colour.h"
#include "engine/eval_trace.h"
#include "engine/evaluation.h"
#include "engine/make_move.h"
#include "engine/perft.h"
#include "engine/root_preprocessor.h"
#include "engine/search_report.h"
#include "games/game_record.h"
#include "system/build_config.h"

namespace {

constexpr int kScoreUnit = kBuild.param_set == 2 ? 896 : 768;

int run_eval(const tool::ParsedArgs& args) {
  const SetupResult setup = setup_from_fen(args.word(0));
  if (!setup.ok) return tool::input_error(args, "bad FEN: " + setup.error);
  // The root preparation of a search on this position: a game begun from a set-up position,
  // the default style.
  reset_style_to_defaults();
  apply_style_scaling();
  setup_flag = 1;
  ply_count = 0;
  root_mobility = static_cast<int16_t>(perft(1, setup.previous_move));
  prepare_root_position(root_game_facts());
  root_running_sum = board_state().running_sum;
  current_ply = 1;

  static PlyRecord plies[4];
  std::memset(static_cast<void*>(plies), 0, sizeof plies);
  PlyRecord* node = &plies[1];
  node->alpha = 1;
  node->opponent_bound = 1;
  node->static_score = 0x8000;
  node->depth_word = 13;
  node->mate_score = 2;

  Move move = setup.previous_move;
  bool check = false;
  const uint16_t score = evaluate_node(node, &move, &check);
  if (score == 0 && (move & kMoveMarked))
    return tool::input_error(args, "the side not to move is in check");
  trace_sign = side_to_move() == kBlack ? 1 : -1;
  EvalTraceRecord record{};
  trace_eval_base(&record, 0);
  trace_eval_terms(&record, score, 1);

  std::printf("score %d\n", static_cast<int>(score) - 0x8000);
  std::printf("flags 0x%08X\n", eval_flags);
  std::printf("node_score %d\n", static_cast<int>(eval_state.node_score) - 0x8000);
  std::printf("cannot_win %d %d\n", eval_state.cannot_win[0], eval_state.cannot_win[1]);
  for (int i = 0; i < 13; ++i) std::printf("%s %d\n", kEvalTraceNames[i], record.words[i]);
  char pawns[16];
  format_score(score, pawns);
  std::printf("unit: %d to a pawn; score %s pawns for the side to move\n", kScoreUnit, pawns);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "eval",
                   .usage = "eval FEN",
                   .summary = "the static evaluation for the side to move: \"score N\" (in "
                              "units of 768 to a pawn, 896 for chess-black), the flags, the 13 "
                              "trace terms and the score in pawns",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .example = "eval "
                              "'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'",
                   .run = run_eval});
