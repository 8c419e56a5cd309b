// Game control joined to the real interface: loading the piece sets frees and reallocates the
// engine's hash tables through the links the program installs.
#include <gtest/gtest.h>

#include <cstdio>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/interface_links.h"
#include "engine/hash_tables.h"
#include "games/game_links.h"
#include "support/ui_harness.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace {

TEST(InterfaceLinks, LoadingPieceSetsAllocatesTheHashTables) {
  const UiServices services = ui_services();
  const GameLinks links = game_links();
  const ControllerHooks hooks = controller_hooks;
  UseHeadlessScreen(BuiltHome());
  hash_size_setting = 1024 * 1024;
  pawn_hash_size_setting = 256 * 1024;
  free_hash_tables();
  ASSERT_EQ(hash_table.table, nullptr);

  install_interface();
  std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  EXPECT_EQ(LoadChosenSets(), 0);
  EXPECT_NE(hash_table.table, nullptr) << "reallocated after the sets";

  FreeAllImages();
  free_hash_tables();
  ui_services() = services;
  set_game_links(links);
  controller_hooks = hooks;
  reset_control_ui();
}

}  // namespace
