// chesstool form and chesstool alert: pictures of a form of DATAFILE\eng.rsc and of an alert box
// over the main screen, and clear errors for bad arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_game_dir.h"
#include "support/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// Outcome of one chesstool run: the exit status, or -1 when the process did not exit normally,
// together with all it wrote to stderr.
struct ToolRun {
  int code;
  std::string err;
};

// Runs chesstool through the shell with CHESS_HOME set to the built home, throws away stdout and
// sends stderr to dir/stderr.txt, then reads that file back. Arguments are pasted into the command
// as they are, so callers wrap paths in single quotes themselves. Each run overwrites the same
// stderr.txt.
ToolRun Tool(const std::string& arguments, const fs::path& dir) {
  fs::path err = dir / "stderr.txt";
  std::string command = "CHESS_HOME='" + BuiltHome().string() + "' '" + std::string(CHESS_BIN_DIR) + "/chesstool' " +
                        arguments + " 2>'" + err.string() + "' >/dev/null";
  int status = std::system(command.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // A run killed by a signal gives -1, which matches none of the expected codes.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Looks for "PNG" in bytes 1 to 3 and skips byte 0. If the file is missing, nothing is read and
// the zeroed buffer makes the check false.
bool IsPng(const fs::path& path) {
  std::ifstream png(path, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  return std::string(magic + 1, 3) == "PNG";
}

TEST(ChesstoolForm, WritesPicturesOfFormsAndAlerts) {
  test_support::TempDir temp;
  const fs::path& dir = temp.path();
  // Three form numbers spread over the accepted range 0 to 255.
  for (const char* form : {"0", "40", "77"}) {
    fs::path out = dir / (std::string("form") + form + ".png");
    ToolRun r = Tool(std::string("form ") + form + " --out '" + out.string() + "'", dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsPng(out)) << form;
  }
  // The German form, when that language was built.
  if (fs::exists(fs::path(CHESS_HOME_DIR) / "DATAFILE" / "ger.rsc")) {
    fs::path out = dir / "ger40.png";
    ToolRun r = Tool("form 40 --lang ger --out '" + out.string() + "'", dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsPng(out));
  }
  fs::path alert = dir / "alert.png";
  // The kind is written in hex; 0x41 is 65, inside the 0 to 255 range the last refusal case
  // checks.
  ToolRun r = Tool("alert 'The game was saved.' --kind 0x41 --out '" + alert.string() + "'", dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsPng(alert));
}

TEST(ChesstoolForm, BadArgumentsAreRefused) {
  test_support::TempDir temp;
  const fs::path& dir = temp.path();
  const std::string out = " --out '" + (dir / "x.png").string() + "'";
  struct Case {
    std::string args;
    int code;
    const char* text;
  };
  // Every refusal is a usage fault with code 2. For 200 only the start of the message is checked,
  // because the top form number in it comes from the resource file.
  const Case cases[] = {
      {"form" + out, 2, "chesstool form: missing N"},
      {"form 12x" + out, 2, "chesstool form: N must be a form number from 0 to 255, not '12x'"},
      {"form 200" + out, 2, "has forms 0 to"},
      {"form 3", 2, "chesstool form: missing --out FILE.png"},
      {"form 3 --lang ../eng" + out, 2, "chesstool form: --lang must be eng, ger, fre or spa, not '../eng'"},
      {"alert" + out, 2, "chesstool alert: missing TEXT"},
      {"alert text --kind 300" + out, 2, "chesstool alert: --kind must be a number from 0 to 255"},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool(c.args, dir);
    EXPECT_EQ(r.code, c.code) << c.args;
    // Each message only has to appear somewhere in stderr, not be the whole of it.
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args << ": " << r.err;
  }
}

}  // namespace
