// chesstool psq FEN [--setup] [--plies N] [--mobility N] [--centipawns] [--dump DIR]: runs the
// root analysis on a position and prints the phase, the root material figures and the twelve
// piece-square tables (rank 8 first, files a-h; raw entries as stored, seen from Black's side,
// or with --centipawns as the dump shows them: good values positive for both colours).
//
// The game behind the position: --setup marks it as begun from a set-up position; --plies gives
// the plies played (default from the FEN's move number and side to move); --mobility the root
// move count (default: the legal moves of the side to move). The style is DATAFILE\CHESS.STY of
// the game directory when there is one, else the defaults. --dump DIR writes the personality
// dumps (PSNLSTAR.DAT, PSNLEND.DAT, PSNL.DAT) into DIR (not in the release configuration).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/tool/tool.h"
#include "control/playing_style.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/perft.h"
#include "engine/root_preprocessor.h"
#include "games/game_record.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/program_settings.h"

namespace {

const char* const kTableNames[12] = {"White pawn",   "White knight", "White bishop",
                                     "White rook",   "White queen",  "White king",
                                     "Black pawn",   "Black knight", "Black bishop",
                                     "Black rook",   "Black queen",  "Black king"};

int run_psq(const tool::ParsedArgs& args) {
  BoardSetup setup;
  SetupResult parsed = parse_fen(args.word(0), setup);
  if (!parsed.ok) return tool::input_error(args, "bad FEN: " + parsed.error);
  long plies = 2 * (setup.fullmove_number - 1) + (setup.side_to_move == kBlack ? 1 : 0);
  if (plies < 0) plies = 0;
  if (args.has("--plies") && !tool::parse_int(args.value("--plies"), 0, 9999, &plies))
    return tool::usage_error(args, "--plies needs a number from 0 to 9999, not '" +
                                       args.value("--plies") + "'");
  long mobility = 0;
  if (args.has("--mobility") && !tool::parse_int(args.value("--mobility"), 0, 999, &mobility))
    return tool::usage_error(args, "--mobility needs a number from 0 to 999, not '" +
                                       args.value("--mobility") + "'");
  const std::string dump_dir = args.value("--dump");
  if (args.has("--dump")) {
    if constexpr (kBuild.release)
      return tool::usage_error(args, "this configuration has no personality dump");
    std::error_code ec;
    if (!std::filesystem::is_directory(dump_dir, ec))
      return tool::input_error(args, "--dump needs an existing directory; " + dump_dir +
                                         (std::filesystem::exists(dump_dir, ec)
                                              ? " is not a directory"
                                              : " does not exist"));
  }
  const SetupResult placed = setup_position(setup);
  if (!placed.ok) return tool::input_error(args, "bad position: " + placed.error);
  if (!args.has("--mobility")) mobility = static_cast<long>(perft(1, placed.previous_move));

  if (!dump_dir.empty()) {
    dos::set_game_directory(dump_dir);
    personality_dump = 1;
  } else {
    reset_style_to_defaults();
    if (dos::file_exists(kDefaultStylePath)) read_style(kDefaultStylePath);
  }
  apply_style_scaling();

  setup_flag = args.has("--setup") ? 1 : 0;
  ply_count = static_cast<uint16_t>(plies);
  root_mobility = static_cast<int16_t>(mobility);
  prepare_root_position();

  const BoardState& S = board_state();
  const bool centipawns = args.has("--centipawns");
  std::printf("phase_flags 0x%02x\n", S.phase_flags);
  std::printf("side_to_move_flags 0x%02x\n", S.side_to_move_flags);
  std::printf("root_material %d balance %d pieces %d pawns %d home_minors %d\n", root_material,
              root_material_balance, root_piece_count, root_pawn_count, root_home_minors);
  std::printf("root_mobility %d king_pawn_step %d running_sum %d\n", root_mobility,
              king_pawn_step, static_cast<int16_t>(S.running_sum));
  const int unit = kBuild.param_set == 2 ? 896 : 768;
  for (int t = 0; t < 12; ++t) {
    std::printf("\n%s\n", kTableNames[t]);
    const int sign = t < 6 ? -1 : 1;
    for (int r = 7; r >= 0; --r) {
      std::printf("%d", r + 1);
      for (int f = 0; f < 8; ++f) {
        const int entry = pst_entry(cell_offset(f, r), static_cast<PieceIndex>(t));
        std::printf(" %6d", centipawns ? sign * entry * 100 / unit : entry);
      }
      std::printf("\n");
    }
    std::printf(" ");
    for (int f = 0; f < 8; ++f) std::printf(" %6c", 'a' + f);
    std::printf("\n");
  }
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "psq",
                   .usage = "psq FEN [--setup] [--plies N] [--mobility N] [--centipawns] "
                            "[--dump DIR]",
                   .summary = "the root analysis of a position: phase_flags, the root material "
                              "figures and the twelve piece-square tables (raw, or with "
                              "--centipawns in hundredths of a pawn); --dump DIR writes "
                              "PSNLSTAR.DAT, PSNLEND.DAT and PSNL.DAT into the existing DIR",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .options = {{"--setup"}, {"--plies", "N"}, {"--mobility", "N"},
                               {"--centipawns"}, {"--dump", "DIR"}},
                   .example = "psq 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' "
                              "--centipawns",
                   .run = run_psq});
