/*
 * Installs the headless routines of every up-call table before any test runs, through a gtest
 * global environment whose SetUp calls install_headless_links.
 */
#include "support/headless_links.h"

#include <gtest/gtest.h>

#include "control/control_ui.h"
#include "engine/search_interfaces.h"
#include "games/game_links.h"
#include "games/import_links.h"
#include "games/mate_finder_ui.h"
#include "ui/ui_services.h"

void install_headless_links() {
  search_interfaces = headless_search_interfaces();
  reset_control_ui();
  install_headless_ui_services();
  install_headless_game_links();
  install_headless_import_links();
  install_headless_mate_finder_ui();
}

namespace {

class HeadlessLinks : public ::testing::Environment {
 public:
  void SetUp() override { install_headless_links(); }
};

// Registered during static initialisation; gtest takes ownership of the environment and calls its
// SetUp before the tests run.
[[maybe_unused]] ::testing::Environment* const g_headless_links =
    ::testing::AddGlobalTestEnvironment(new HeadlessLinks);

}  // namespace
