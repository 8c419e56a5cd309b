// The preferences file made from the default profile, byte for byte. The golden file was made
// by this program (CHESS_UPDATE_GOLDEN=1 writes it anew) and checked by hand field by field.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "control/control_ui.h"
#include "control/data_file_names.h"
#include "control/profiles.h"
#include "support/temp_game_dir.h"

namespace {

const std::string kGolden = std::string(CHESS_SOURCE_DIR) + "/tests/golden/chess_ini_default.bin";

std::string read_host(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProfileFileGolden, DefaultPreferencesFile) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  build_data_file_names();  // the piece-set folder
  reset_control_ui();
  current_profile = 0;
  load_profiles_at_startup();
  const std::string made = dir.read("DATAFILE/CHESS.INI");
  if (const char* update = std::getenv("CHESS_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(kGolden, std::ios::binary) << made;
  }
  const std::string golden = read_host(kGolden);
  ASSERT_EQ(golden.size(), 4u + 10 * 581) << kGolden;
  EXPECT_TRUE(made == golden) << "CHESS.INI differs from " << kGolden;
}

}  // namespace
