// chesstool render FEN --view-mode M [--orientation O] [--plain] [--set FILE] --out FILE.png
// chesstool render --game FILE.pgn [--ply N] [--graph K] --view-mode M ... --out FILE.png
// Draws the main screen's board for a position headless and writes it as a PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/render_game.h"
#include "app/tool/tool.h"
#include "control/data_file_names.h"
#include "engine/move.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/graph_panel.h"
#include "ui/graphics_startup.h"
#include "ui/clock_panel.h"
#include "ui/panels.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

// The analysis a rendered game shows: a search of this depth (fixed, so pictures repeat).
constexpr int kRenderSearchDepth = 4;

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

namespace {

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

}  // namespace

int ShowBoardScreenFromArgs(const tool::Args& args, const char* command, platform::Backend backend) {
  tool::Args pos = tool::positional(
      args, {"--view-mode", "--orientation", "--out", "--set", "--game", "--ply", "--graph"});
  std::string mode_text = tool::option_value(args, "--view-mode");
  const std::string game = tool::option_value(args, "--game");
  if (pos.size() != (game.empty() ? 1u : 0u) || mode_text.empty()) {
    std::fprintf(stderr, "chesstool %s: a FEN (or --game) and --view-mode are needed\n", command);
    return 2;
  }
  PieceIndex squares[64];
  if (!game.empty()) {
    int ply = -1;
    if (!ParseInt(tool::option_value(args, "--ply", "-1"), -1, 2000, &ply)) {
      std::fprintf(stderr, "chesstool %s: --ply must be a number of plies\n", command);
      return 2;
    }
    if (std::string error = LoadGameForRender(game, ply, squares); !error.empty()) {
      std::fprintf(stderr, "chesstool %s: %s\n", command, error.c_str());
      return 2;
    }
  } else if (std::string error = ParseFenBoard(pos[0], squares); !error.empty()) {
    std::fprintf(stderr, "chesstool %s: bad FEN board field '%s': %s\n", command,
                 pos[0].substr(0, pos[0].find(' ')).c_str(), error.c_str());
    return 2;
  }
  int mode = 0, orientation = 2;
  if (!ParseInt(mode_text, 1, 4, &mode)) {
    std::fprintf(stderr, "chesstool %s: view mode must be 1 to 4\n", command);
    return 2;
  }
  if (!ParseInt(tool::option_value(args, "--orientation", "2"), 0, 3, &orientation)) {
    std::fprintf(stderr, "chesstool %s: orientation must be 0 to 3\n", command);
    return 2;
  }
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
  std::string set = tool::option_value(args, "--set");
  if (!set.empty()) std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\%s", set.c_str());
  view_mode = int16_t(mode);
  board_orientation = uint8_t(orientation);
  plain_board = tool::has_flag(args, "--plain") ? 1 : 0;
  SetBoardPosition(squares);
  StartGraphics();
  if (!game.empty()) {
    // The panels' titles and texts come from the resource file; without it they stay empty.
    load_resources(resource_file_path);
    InstallPanels();
    int graph = graph_kind;
    if (!ParseInt(tool::option_value(args, "--graph", std::to_string(graph)), 0, 13, &graph)) {
      std::fprintf(stderr, "chesstool %s: --graph must be 0 to 13\n", command);
      return 2;
    }
    graph_kind = uint8_t(graph);
    UpdateClocks(false);
    ShowGameAnalysis(kRenderSearchDepth);
  }
  ApplyViewMode(1);
  SetPaletteLevel(current_palette, 64);
  faded_in = 1;
  return 0;
}

namespace {

int Render(const tool::Args& args) {
  std::string out = tool::option_value(args, "--out");
  if (out.empty()) {
    std::fprintf(stderr, "usage: chesstool render FEN|--game FILE.pgn [--ply N] --view-mode M [--orientation O] --out FILE.png\n");
    return 2;
  }
  if (int rc = ShowBoardScreenFromArgs(args, "render", platform::Backend::Headless); rc != 0) return rc;
  if (!platform::headless::write_png(out)) {
    std::fprintf(stderr, "chesstool render: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("render", "render FEN|--game FILE.pgn [--ply N] [--graph K] --view-mode M [--orientation O] [--plain] [--set FILE] --out FILE.png", Render);
