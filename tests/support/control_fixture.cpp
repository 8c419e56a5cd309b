#include "support/control_fixture.h"

#include <gtest/gtest.h>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/playing_style.h"
#include "engine/board.h"
#include "engine/game_record_link.h"
#include "engine/hash_tables.h"
#include "games/notation.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kTestHashBytes = 1024 * 1024;
constexpr int32_t kTestPawnHashBytes = 256 * 1024;

}  // namespace

void StartEngineForControlTests() {
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  init_engine_tables();
  link_engine_board_to_game_records();
  notation_install_game_links();
  hash_size_setting = kTestHashBytes;
  pawn_hash_size_setting = kTestPawnHashBytes;
  if (!hash_table.table) allocate_hash_tables();
  reset_style_to_defaults();
  apply_style_scaling();
  reset_control_ui();
  controller_flags = ControllerFlags{};
}
