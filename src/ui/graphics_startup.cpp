/*
 * Puts the screen into 640x480 graphics, loads what the interface draws with, and on shutdown
 * returns to the start-up mode. StartGraphics first tries the library's mode and falls back to
 * VESA when a VESA BIOS was found. If neither works, it ends through ui_fatal_message, then loads
 * the font, the text line image, the mono set, the services' data and the piece sets before
 * applying the first view. StopGraphics drops any link connection, fades out only when
 * graphics_ready is set, and restores the start-up mode.
 */
#include "ui/graphics_startup.h"

#include <cstring>

#include "system/build_config.h"
#include "system/program_settings.h"
#include "system/time_seed.h"
#include "ui/font.h"
#include "ui/font_loader.h"
#include "ui/board_view.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {
// No usable graphics mode.
constexpr int kMessageNoGraphicsMode = 245;
}  // namespace

void FreeAllImages() {
  FreeImageTables();
  FreeImage(&sprite_buffer);
  FreeBoardPictures();
  FreeSpriteImages();
}

void StartGraphics() {
  if constexpr (kBuild.release) seed_from_time_of_day();
  gfx::set_mode(gfx::kModeText);
  ProbeVesa();
  // The command-line option selects VESA even before the first attempt.
  if (command_line_options & kOptionVesa) gfx::svga_chipset = 1;
  bool mode_set = gfx::set_mode(gfx::kMode640x480);
  if (!mode_set && have_vesa_bios) {
    gfx::svga_chipset = 1;
    ui_log("Forced use VESA\n");
    mode_set = gfx::set_mode(gfx::kMode640x480);
  }
  if (!mode_set) ui_fatal_message(kMessageNoGraphicsMode);
  // VESA mode information is read whenever a VESA BIOS exists, whichever path set the mode.
  if (have_vesa_bios) ReadVesaModeInfo();
  ui_log("Graphics mode initialised\n");
  ui_log(gfx::svga_chipset == 1 ? "Using vesa\n" : "Using graphics library calls\n");
  InstallDrawingHooks();
  // A missing default font or no memory for the text line image ends the program, because all
  // later text drawing needs both.
  if (LoadDefaultFont() != 0) ui_fatal("DATAFILE\\8X16.FON ?");
  if (!CreateTextLineImage()) ui_fatal("Fatally low on memory");
  LoadMonoSet();
  UI_SERVICE(load_profiles)();
  UI_SERVICE(load_menu_files)();
  second_drawing_colour = 15;
  text_align_horizontal = 1;
  text_align_vertical = 1;
  drawing_colour = 0;
  UI_SERVICE(set_player_kinds)();
  UI_SERVICE(activate_menu_bar)();
  UI_SERVICE(load_opening_names)();
  UI_SERVICE(open_test_positions)();
  static const uint8_t black[768] = {};
  SetPaletteLevel(black, 0);
  LoadPieceSets();
  ui_log("Pieces loaded\n");
  ApplyViewMode(0);
}

void StopGraphics() {
  if (UI_SERVICE(link_connected)()) UI_SERVICE(link_disconnect)();
  if (graphics_ready) FadeOut();
  // Runs even when graphics never started, since the start-up mode is always restored.
  gfx::set_mode(gfx::startup_mode());
}
