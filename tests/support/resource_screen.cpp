/*
 * Brings up the board screen with resources loaded for two kinds of suite: the panel screen, built
 * from the data file names, and the resource suite, which loads the English file on a faded-in
 * view palette.
 */
#include "support/resource_screen.h"

#include "control/data_file_names.h"
#include "control/game_record_link.h"
#include "engine/board.h"
#include "games/notation.h"
#include "support/ui_harness.h"
#include "system/data_file_paths.h"
#include "ui/graphics_startup.h"
#include "ui/panels.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

void StartPanelScreen() {
  StartBoardScreen();
  build_data_file_names();
  // On failure ASSERT returns at once, leaving the panels and engine links unset.
  ASSERT_EQ(load_resources(resource_file_path), 0);
  InstallPanels();
  notation_install_game_links();
  init_engine_tables();
  link_engine_board_to_game_records();
}

void StopResourceScreen() {
  unload_resources();
  FreeAllImages();
  FreeMonoImages();
}

void ResourceScreenSuite::SetUpTestSuite() {
  StartBoardScreen();
  SelectViewPalette();
  FadeIn();
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
}

void ResourceScreenSuite::TearDownTestSuite() { StopResourceScreen(); }
