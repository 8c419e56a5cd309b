// Includes run one way: a folder of src/ never includes a folder above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_game_dir.h"

namespace fs = std::filesystem;

namespace {

struct Rule {
  const char* folder;
  std::vector<std::string> above;  // folders it must not include
};

// The include lines of `file` that name one of the folders in `above`.
std::vector<std::string> upward_includes(const fs::path& file, const std::vector<std::string>& above) {
  std::vector<std::string> found;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t at = line.find("#include \"");
    if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
    const std::string target = line.substr(at + 10);
    for (const std::string& folder : above)
      if (target.rfind(folder + "/", 0) == 0)
        found.push_back(file.filename().string() + ":" + std::to_string(number) + " " + target);
  }
  return found;
}

}  // namespace

TEST(IncludeDirection, NoFolderIncludesOneAboveIt) {
  const std::vector<Rule> rules = {
      {"system", {"engine", "games", "ui", "control", "release", "app"}},
      {"engine", {"games", "ui", "control", "release", "app"}},
      {"games", {"ui", "control", "release", "app"}},
      {"ui", {"control", "release", "app"}},
  };
  const fs::path src = fs::path(CHESS_SOURCE_DIR) / "src";
  for (const Rule& rule : rules) {
    const fs::path folder = src / rule.folder;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const fs::path& p = entry.path();
      if (p.extension() != ".h" && p.extension() != ".cpp") continue;
      ++files;
      for (const std::string& include : upward_includes(p, rule.above))
        ADD_FAILURE() << rule.folder << "/" << include;
    }
    EXPECT_GT(files, 0) << rule.folder;
  }
}

// The check itself: a line that includes a higher folder is found, other lines are not.
TEST(IncludeDirection, FindsAnUpwardInclude) {
  test_support::TempDir dir;
  dir.write("probe.cpp",
            "#include \"system/heap.h\"\n"
            "// #include \"control/startup.h\"\n"
            "#include \"control/startup.h\"\n"
            "#include \"uix/other.h\"\n");
  const std::vector<std::string> found = upward_includes(dir.path() / "probe.cpp", {"control", "ui"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "probe.cpp:3 control/startup.h\"");
}
