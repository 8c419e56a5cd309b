/*
 * Points the UI service hooks at test versions: fatal errors throw UiFatal, and log lines and
 * alerts go into function-local static vectors. These vectors live for the whole process, so a
 * test clears them itself when it needs a fresh record. The headless platform is started once and
 * reused. StartBoardScreen sets the view globals before StartGraphics so the screen is drawn with
 * them. Screens are hashed or saved as PNG from the framebuffer and the palette together.
 */
#include "support/ui_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/data_file_names.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace {

[[noreturn]] void throw_fatal(const char* text) { throw UiFatal(text); }
[[noreturn]] void throw_fatal_message(int message) { throw UiFatal("message " + std::to_string(message)); }
void record_log(const char* line) { CapturedLog().push_back(line); }
int record_alert(int message, int, const char* a, const char* b) {
  CapturedAlerts().push_back({message, a ? a : "", b ? b : ""});
  // Every alert answers 1, whatever it asked.
  return 1;
}

}  // namespace

void InstallUiTestServices() {
  UiServices& s = ui_services();
  s.fatal = throw_fatal;
  s.fatal_message = throw_fatal_message;
  s.log = record_log;
  s.alert = record_alert;
}

std::vector<std::string>& CapturedLog() {
  static std::vector<std::string> log;
  return log;
}

std::vector<AlertRecord>& CapturedAlerts() {
  static std::vector<AlertRecord> alerts;
  return alerts;
}

void UseHeadlessScreen(const std::filesystem::path& home) {
  // Later calls reuse the platform already started.
  if (!platform::initialised()) platform::init(platform::Backend::Headless);
  dos::set_game_directory(home);
  std::snprintf(piece_set_folder, kDataFileNameSize, "PIECES");
  InstallUiTestServices();
}

std::filesystem::path BuiltHome() { return std::filesystem::path(CHESS_HOME_DIR); }

uint64_t ScreenHash() {
  // Only the first 640 bytes of each row are hashed; the row step is pitch(), which can be wider.
  uint64_t h = 1469598103934665603ull;
  const uint8_t* fb = platform::framebuffer();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) h = (h ^ fb[y * platform::pitch() + x]) * 1099511628211ull;
  // 256 palette entries of three bytes each.
  uint8_t palette[768];
  platform::get_palette(0, 256, palette);
  for (uint8_t b : palette) h = (h ^ b) * 1099511628211ull;
  return h;
}

bool WriteScreenPng(const std::filesystem::path& path) {
  uint8_t palette[768];
  platform::get_palette(0, 256, palette);
  return platform::write_png_file(path.string(), platform::framebuffer(), 640, 480, platform::pitch(), palette);
}

void StartBoardScreen() {
  UseHeadlessScreen(BuiltHome());
  view_mode = 1;
  board_orientation = 2;
  plain_board = 0;
  std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  StartGraphics();
}

void FenPlacementSquares(const std::string& fen, uint8_t squares[64]) {
  // The index of a letter in this string is the piece code: 'P' gives 0, 'n' gives 7, 'k' gives
  // 11.
  static const char kLetters[] = "PNBRQKpnbrqk";
  for (int i = 0; i < 64; ++i) squares[i] = kNoPiece;
  int rank = 7, file = 0;
  // Only the part before the first blank is read; without a blank the whole string is used.
  for (char c : fen.substr(0, fen.find(' '))) {
    if (c == '/') {
      --rank, file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (const char* at = std::strchr(kLetters, c); at && c && rank >= 0 && file < 8) {
      squares[rank * 8 + file++] = uint8_t(at - kLetters);
    }
  }
}
