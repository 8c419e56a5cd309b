// Writes the style files that come with the program into a game directory, with the
// program's own write_style: DATAFILE\CHESS.STY (the default: every weight 256, the engine's
// default switches) and a few styles in STYLES\ set through the style groups of the style form.
//   make_styles HOME_DIR
#include <cstdio>
#include <filesystem>

#include "control/playing_style.h"
#include "platform/dos_files.h"

namespace {

struct ShippedStyle {
  const char* path;
  int group;  // style group 0-3, -1 none
  int shift;  // group slider movement
};

// Group 1 weighs attack against defence, group 2 the positional terms (a positive shift lowers
// them), group 3 the attacking terms against pawns and structure.
constexpr ShippedStyle kStyles[] = {
    {"DATAFILE\\CHESS.STY", -1, 0},
    {"STYLES\\AGGRESIV.STY", 0, 96},
    {"STYLES\\DEFENSIV.STY", 0, -96},
    {"STYLES\\POSITION.STY", 1, -96},
    {"STYLES\\MATERIAL.STY", 1, 96},
    {"STYLES\\TACTICAL.STY", 2, 96},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_styles HOME_DIR\n");
    return 2;
  }
  const std::filesystem::path home = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(home / "DATAFILE", ec);
  std::filesystem::create_directories(home / "STYLES", ec);
  dos::set_game_directory(home);
  for (const ShippedStyle& s : kStyles) {
    reset_style_to_defaults();
    if (s.group >= 0) shift_style_group(style_weights, s.group, s.shift);
    if (!check_style_range(style_weights).empty()) {
      std::fprintf(stderr, "make_styles: %s leaves the weights' range\n", s.path);
      return 1;
    }
    if (!write_style(s.path)) {
      std::fprintf(stderr, "make_styles: cannot write %s\n", s.path);
      return 1;
    }
  }
  return 0;
}
