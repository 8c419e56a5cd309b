// chesstool render FEN --view-mode M [--orientation O] [--plain] [--set FILE] --out FILE.png
// Draws the main screen's board for a position headless and writes it as a PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/display_check.h"
#include "app/tool/tool.h"
#include "control/data_file_names.h"
#include "engine/move.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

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
  PieceIndex squares[64];
  const std::string& fen = args.word(0);
  if (std::string error = ParseFenBoard(fen, squares); !error.empty())
    return tool::input_error(args, "bad FEN board field '" + fen.substr(0, fen.find(' ')) +
                                       "': " + error);
  long mode = 0, orientation = 2;
  if (!args.has("--view-mode")) return tool::usage_error(args, "missing --view-mode M");
  if (!tool::parse_int(args.value("--view-mode"), 1, 4, &mode))
    return tool::usage_error(args, "--view-mode must be 1 to 4, not '" +
                                       args.value("--view-mode") + "'");
  if (!tool::parse_int(args.value("--orientation", "2"), 0, 3, &orientation))
    return tool::usage_error(args, "--orientation must be 0 to 3, not '" +
                                       args.value("--orientation") + "'");
  const std::string set = args.value("--set");
  if (args.has("--set") && set.find_first_of("/\\:") != std::string::npos)
    return tool::usage_error(args, "--set takes a file name of PIECES, not a path: '" + set + "'");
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
    std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\%s", set.c_str());
    if (!dos::file_exists(piece_set_2d_name)) {
      platform::shutdown();
      return tool::input_error(args, "no piece set " + set + " in PIECES of the game directory");
    }
  }
  view_mode = int16_t(mode);
  board_orientation = uint8_t(orientation);
  plain_board = args.has("--plain") ? 1 : 0;
  SetBoardPosition(squares);
  StartGraphics();
  ApplyViewMode(1);
  SetPaletteLevel(current_palette, 64);
  faded_in = 1;
  return 0;
}

namespace {

int Render(const tool::ParsedArgs& args) {
  if (!args.has("--out")) return tool::usage_error(args, "missing --out FILE.png");
  const std::string out = args.value("--out");
  if (int rc = ShowBoardScreenFromArgs(args, platform::Backend::Headless); rc != 0) return rc;
  if (!platform::headless::write_png(out)) return tool::input_error(args, "cannot write " + out);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "render",
                   .usage = "render FEN --view-mode M [--orientation O] [--plain] [--set FILE] "
                            "--out FILE.png",
                   .summary = "draws the main screen's board for a position headless (view mode "
                              "1-4, orientation 0-3, a piece set of PIECES) and writes it as PNG",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .options = kBoardScreenOptions,
                   .example = "render 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1' "
                              "--view-mode 1 --out board.png",
                   .run = Render,
                   .draws = true});
