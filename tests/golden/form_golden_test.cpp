// Golden images of the dialogs: every form of the English resource file DATAFILE\eng.rsc as it
// opens over the board screen, and alert boxes of each kind. Compared by the hash of the
// framebuffer and the DAC; a mismatch writes the picture as PNG. Closing a form or an alert
// puts the screen back exactly.
//
// The expected hashes are in form_hashes.txt beside this file. After an intended change of the
// pictures (or of the forms' texts), run with CHESS_GOLDEN_UPDATE=1: the test writes a new
// table to the temporary directory it names, to be looked at and copied over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "support/ui_harness.h"
#include "ui/alert_box.h"
#include "ui/form_loop.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEnglishForms = 78;

std::map<std::string, std::string> ExpectedHashes() {
  std::map<std::string, std::string> out;
  std::ifstream in(fs::path(CHESS_SOURCE_DIR) / "tests" / "golden" / "form_hashes.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    if (fields >> name >> hash) out[name] = hash;
  }
  return out;
}

struct Picture {
  std::string name;
  std::function<void()> show;   // draws it, leaving it on the screen
  std::function<void()> close;  // takes it away again
};

std::vector<Picture> Pictures() {
  std::vector<Picture> pictures;
  for (int form = 0; form < kEnglishForms; ++form) {
    char name[16];
    std::snprintf(name, sizeof name, "form%02d", form);
    pictures.push_back({name, [form] { open_form_without_loop(form); }, [] { run_form(form_code::kClose); }});
  }
  auto alert = [&](const char* name, uint8_t flags, const char* text, const char* second) {
    pictures.push_back({name,
                        [=] {
                          alert_place = Rect{-1, -1, -1, -1};
                          AlertBox(uint8_t(flags | alert_flags::kStayOpen), text, second);
                        },
                        [] { AlertBox(alert_flags::kClose, nullptr, nullptr); }});
  };
  alert("alert_line", 0, "The game was saved.", nullptr);
  alert("alert_wrapped", 0,
        "The opening book could not be opened for writing: the disk may be full or the file may be read only.",
        nullptr);
  alert("alert_two_texts", 0, "Cannot open the style file", "STYLES\\AGGRESSIVE-AND-VERY-LONG-STYLE-NAME.STY");
  alert("alert_fixed_place", alert_flags::kFixedPlace, "Checkmate", nullptr);
  alert("alert_fixed_cells", alert_flags::kFixedCells, "Sorting the collection: 45%", nullptr);
  for (int kind : {0, 2, 3, 4, 5, 6, 8}) {
    pictures.push_back({"rolling_kind" + std::to_string(kind),
                        [kind] {
                          alert_place = Rect{-1, -1, -1, -1};
                          mate_progress_text = "Nf3-g5";
                          RollingAlert(kind, 0, 37);
                        },
                        [kind] { RollingAlert(kind, 2, 0); }});
  }
  return pictures;
}

class FormGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    SelectViewPalette();
    FadeIn();
    ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  }
  static void TearDownTestSuite() {
    unload_resources();
    FreeAllImages();
    FreeMonoImages();
  }
};

TEST_F(FormGolden, FormsAndAlerts) {
  ASSERT_GE(form_count(), kEnglishForms);
  std::map<std::string, std::string> expected = ExpectedHashes();
  bool update = std::getenv("CHESS_GOLDEN_UPDATE") != nullptr;
  fs::path out_dir = fs::temp_directory_path() / ("chess-form-golden-" + std::to_string(::getpid()));
  std::ostringstream table;
  table << "# Framebuffer and DAC hashes of the forms and alerts (tests/golden/form_golden_test.cpp).\n";
  int failures = 0;
  for (const Picture& p : Pictures()) {
    const uint64_t before = ScreenHash();
    p.show();
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(ScreenHash()));
    table << p.name << " " << hash << "\n";
    auto it = expected.find(p.name);
    if (it == expected.end() || it->second != hash) {
      ++failures;
      fs::create_directories(out_dir);
      fs::path png = out_dir / (p.name + ".png");
      WriteScreenPng(png);
      if (!update)
        ADD_FAILURE() << p.name << ": hash " << hash << " expected "
                      << (it == expected.end() ? std::string("(none)") : it->second) << "; picture in " << png;
    }
    p.close();
    EXPECT_EQ(ScreenHash(), before) << p.name << " did not put the screen back";
  }
  if (update && failures) {
    std::ofstream(out_dir / "form_hashes.txt") << table.str();
    std::printf("new table: %s\n", (out_dir / "form_hashes.txt").c_str());
  }
}

}  // namespace
