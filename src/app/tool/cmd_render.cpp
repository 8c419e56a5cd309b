// chesstool render FEN --view-mode M [--orientation O] [--plain] [--set FILE] --out FILE.png
// chesstool render --game FILE.pgn [--ply N] [--graph K] --view-mode M ... --out FILE.png
// Draws the main screen's board for a position headless and writes it as a PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/display_check.h"
#include "app/tool/render_game.h"
#include "app/tool/tool.h"
#include "control/data_file_names.h"
#include "engine/move.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/clock_panel.h"
#include "ui/graph_panel.h"
#include "ui/graphics_startup.h"
#include "ui/layout.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

// The analysis a rendered game shows: a search of this depth (fixed, so pictures repeat).
constexpr int kRenderSearchDepth = 4;
// The plies --ply may name (-1: the last move); a ply past the game's end shows its last move.
constexpr long kMaxRenderPly = 2000;
// --graph: 0 the material, 1-13 the graph of one evaluation term.
constexpr long kLastGraphKind = kGraphTermCount;

}  // namespace

// The board field of a FEN: eight ranks from the eighth, '/' between them, digits for empty
// squares. Returns an error text, or "" with the 64 squares filled (a1 = 0).
std::string ParseFenBoard(const std::string& fen, PieceIndex squares[64]) {
  std::string board = fen.substr(0, fen.find(' '));
  static const char kLetters[] = "PNBRQKpnbrqk";
  for (int i = 0; i < 64; ++i) squares[i] = kNoPiece;
  int rank = 7, file = 0;
  for (char c : board) {
    if (c == '/') {
      if (file != 8) return "rank " + std::to_string(rank + 1) + " does not have 8 squares";
      if (--rank < 0) return "more than 8 ranks";
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return "rank " + std::to_string(rank + 1) + " has more than 8 squares";
    } else if (const char* p = std::strchr(kLetters, c); p && c) {
      if (file >= 8) return "rank " + std::to_string(rank + 1) + " has more than 8 squares";
      squares[rank * 8 + file++] = PieceIndex(p - kLetters);
    } else {
      return std::string("unexpected character '") + c + "'";
    }
  }
  if (rank != 0 || file != 8) return "the board needs 8 ranks of 8 squares";
  return "";
}

int ShowBoardScreenFromArgs(const tool::ParsedArgs& args, platform::Backend backend) {
  const bool from_game = args.has("--game");
  if (from_game && args.word_count() > 0)
    return tool::usage_error(args, "a FEN or --game FILE.pgn, not both");
  if (!from_game && args.word_count() == 0) return tool::usage_error(args, "missing FEN");
  if (!from_game && (args.has("--ply") || args.has("--graph")))
    return tool::usage_error(args, "--ply and --graph need --game FILE.pgn");
  PieceIndex squares[64];
  if (!from_game) {
    const std::string& fen = args.word(0);
    if (std::string error = ParseFenBoard(fen, squares); !error.empty())
      return tool::input_error(args, "bad FEN board field '" + fen.substr(0, fen.find(' ')) +
                                         "': " + error);
  }
  long mode = 0, orientation = 2;
  if (!args.has("--view-mode")) return tool::usage_error(args, "missing --view-mode M");
  if (!tool::parse_int(args.value("--view-mode"), 0, 4, &mode))
    return tool::usage_error(args, "--view-mode must be 0 to 4, not '" +
                                       args.value("--view-mode") + "'");
  if (!tool::parse_int(args.value("--orientation", "2"), 0, 3, &orientation))
    return tool::usage_error(args, "--orientation must be 0 to 3, not '" +
                                       args.value("--orientation") + "'");
  const std::string set = args.value("--set");
  if (args.has("--set") && set.find_first_of("/\\:") != std::string::npos)
    return tool::usage_error(args, "--set takes a file name of PIECES, not a path: '" + set + "'");
  long graph = -1;
  if (from_game) {
    long ply = -1;
    if (!tool::parse_int(args.value("--ply", "-1"), -1, kMaxRenderPly, &ply))
      return tool::usage_error(args, "--ply must be a number from 0 to " +
                                         std::to_string(kMaxRenderPly) +
                                         " (-1 the last move), not '" + args.value("--ply") + "'");
    if (args.has("--graph") && !tool::parse_int(args.value("--graph"), 0, kLastGraphKind, &graph))
      return tool::usage_error(args, "--graph must be 0 to " + std::to_string(kLastGraphKind) +
                                         ", not '" + args.value("--graph") + "'");
    if (std::string error = LoadGameForRender(args.value("--game"), int(ply), squares);
        !error.empty())
      return tool::input_error(args, error);
  }
  if (backend == platform::Backend::Sdl) {
    if (std::string why = tool::no_display_reason(); !why.empty())
      return tool::input_error(args, why);
  }
  const char* command = args.spec().name;
  if (!platform::init(backend)) {
    std::fprintf(stderr, "chesstool %s: %s\n", command, platform::last_error().c_str());
    return 1;
  }
  if (!std::getenv("CHESS_HOME")) {
    // Next to the build's bin directory lies the assembled game directory.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::is_directory(exe.parent_path().parent_path() / "home"))
      dos::set_game_directory(exe.parent_path().parent_path() / "home");
  }
  build_data_file_names();
  // A picture tool: the start-up log of the game directory is left alone.
  ui_services().log = [](const char*) {};
  if (!set.empty()) {
    // A .3ds name chooses the 3D set, any other the 2D set.
    const bool three_d = set.size() > 4 && strcasecmp(set.c_str() + set.size() - 4, ".3ds") == 0;
    char* name = three_d ? piece_set_3d_name : piece_set_2d_name;
    std::snprintf(name, kPieceSetNameSize, "PIECES\\%s", set.c_str());
    if (!dos::file_exists(name)) {
      platform::shutdown();
      return tool::input_error(args, "no piece set " + set + " in PIECES of the game directory");
    }
  }
  view_mode = int16_t(mode);
  board_orientation = uint8_t(orientation);
  plain_board = args.has("--plain") ? 1 : 0;
  SetBoardPosition(squares);
  StartGraphics();
  if (from_game) {
    // The panels' titles and texts come from the resource file; without it they stay empty.
    load_resources(resource_file_path);
    InstallPanels();
    if (graph >= 0) graph_kind = uint8_t(graph);
    UpdateClocks(false);
    ShowGameAnalysis(kRenderSearchDepth);
  }
  ApplyViewMode(1);
  SetPaletteLevel(current_palette, 64);
  faded_in = 1;
  return 0;
}

namespace {

int Render(const tool::ParsedArgs& args) {
  // The position first, as when the FEN was a word every command line needed.
  if (args.word_count() == 0 && !args.has("--game"))
    return tool::usage_error(args, "missing FEN");
  if (!args.has("--out")) return tool::usage_error(args, "missing --out FILE.png");
  const std::string out = args.value("--out");
  if (int rc = ShowBoardScreenFromArgs(args, platform::Backend::Headless); rc != 0) return rc;
  if (!platform::headless::write_png(out)) return tool::input_error(args, "cannot write " + out);
  return tool::kExitDone;
}

std::vector<tool::OptionSpec> RenderOptions() {
  std::vector<tool::OptionSpec> options = kBoardScreenOptions;
  options.insert(options.end(), {{"--game", "FILE.pgn"}, {"--ply", "N"}, {"--graph", "K"}});
  return options;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "render",
                   .usage = "render FEN|--game FILE.pgn [--ply N] [--graph K] --view-mode M "
                            "[--orientation O] [--plain] [--set FILE] --out FILE.png",
                   .summary = "draws the main screen's board for a position headless (view mode "
                              "0-4, orientation 0-3, a piece set of PIECES) and writes it as PNG; "
                              "with --game the main screen with its panels for a game at ply N "
                              "(default the last move; graph kind K 0-13), the analysis panels "
                              "filled by a fixed-depth search",
                   .words = {{"FEN", tool::WordKind::Fen, true}},
                   .options = RenderOptions(),
                   .example = "render 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1' "
                              "--view-mode 1 --out board.png",
                   .run = Render,
                   .draws = true});
