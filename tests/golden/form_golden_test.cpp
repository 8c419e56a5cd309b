// Golden images of the dialogs: every form of the English resource file DATAFILE\eng.rsc as it
// opens over the board screen, and alert boxes of each kind. Compared by the hash of the
// framebuffer and the DAC; a mismatch writes the picture as PNG. Closing a form or an alert
// puts the screen back exactly.
//
// The expected hashes are in form_hashes.txt beside this file. After an intended change of the
// pictures (or of the forms' texts), run with CHESS_GOLDEN_UPDATE=1: the test writes a new
// table to the temporary directory it names, to be looked at and copied over.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/golden_hashes.h"
#include "support/resource_screen.h"
#include "support/ui_harness.h"
#include "ui/alert_box.h"
#include "ui/form_loop.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEnglishForms = 78;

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

class FormGolden : public ResourceScreenSuite {};

TEST_F(FormGolden, FormsAndAlerts) {
  ASSERT_GE(form_count(), kEnglishForms);
  GoldenHashes golden("form_hashes.txt",
                      "# Framebuffer and DAC hashes of the forms and alerts (tests/golden/form_golden_test.cpp).",
                      "chess-form-golden-");
  for (const Picture& p : Pictures()) {
    const uint64_t before = ScreenHash();
    p.show();
    golden.Check(p.name, ScreenHash());
    p.close();
    EXPECT_EQ(ScreenHash(), before) << p.name << " did not put the screen back";
  }
  golden.Finish();
}

}  // namespace
