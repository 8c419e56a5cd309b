// The personality dumps (PSNLSTAR.DAT, PSNLEND.DAT, PSNL.DAT) of chess and chess-black for the
// positions of tests/data/psnl/positions.txt, compared byte for byte with the checked-in files.
// After a deliberate change of the root analysis: tests/data/psnl/regenerate.sh, then review.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/temp_game_dir.h"

namespace {

namespace fs = std::filesystem;

// One line of positions.txt: the name, the FEN and the rest of the line, which is passed unchanged
// to the tool as extra options.
struct GoldenPosition {
  std::string name, fen, options;
};

// Lines that are empty or start with '#' are skipped; the rest are split at the first two '|'. A
// file that cannot be opened gives an empty list, which the test's size check then rejects.
std::vector<GoldenPosition> golden_positions() {
  std::ifstream in(std::string(CHESS_SOURCE_DIR) + "/tests/data/psnl/positions.txt");
  std::vector<GoldenPosition> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    GoldenPosition p;
    std::getline(fields, p.name, '|');
    std::getline(fields, p.fen, '|');
    std::getline(fields, p.options);
    out.push_back(p);
  }
  return out;
}

// The whole file as raw bytes; a missing file gives an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool through the shell with its output discarded and returns its exit status, or -1
// when it did not exit normally (for example, killed by a signal).
int run_tool(const std::string& tool, const std::string& arguments) {
  const std::string command =
      std::string(CHESS_BIN_DIR) + "/" + tool + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PersonalityDump : public ::testing::Test {
 protected:
  // The directory is only named here; each test creates what it needs below it.
  void SetUp() override {
    dir_ = temp_.path() / "dump";
  }
  test_support::TempDir temp_;
  fs::path dir_;
};

TEST_F(PersonalityDump, FilesMatchTheGoldenCopies) {
  const std::vector<GoldenPosition> positions = golden_positions();
  ASSERT_GE(positions.size(), 3u);
  for (const char* cfg : {"std", "black"}) {
    const std::string tool = std::string(cfg) == "std" ? "chesstool" : "chesstool-black";
    for (const GoldenPosition& p : positions) {
      SCOPED_TRACE(std::string(cfg) + " " + p.name);
      const fs::path out = dir_ / cfg / p.name;
      fs::create_directories(out);
      // The FEN is single-quoted because the shell would otherwise split it at its spaces.
      ASSERT_EQ(run_tool(tool, "psq '" + p.fen + "' " + p.options + " --dump " + out.string()), 0);
      const fs::path golden =
          fs::path(CHESS_SOURCE_DIR) / "tests/data/psnl" / cfg / p.name;
      for (const char* name : {"PSNLSTAR.DAT", "PSNLEND.DAT", "PSNL.DAT"}) {
        // Checked first so that a missing golden file fails on its own rather than comparing equal
        // to an empty dump.
        ASSERT_TRUE(fs::exists(golden / name)) << golden / name;
        EXPECT_TRUE(file_text(out / name) == file_text(golden / name))
            << name << " differs from " << (golden / name).string();
      }
    }
  }
}

TEST_F(PersonalityDump, ReleaseConfigurationHasNoDump) {
  fs::create_directories(dir_);
  // The release tool must refuse the dump option with exit status 2 and leave the directory empty.
  EXPECT_EQ(run_tool("chesstool-cd", "psq 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' --dump " +
                                         dir_.string()),
            2);
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
