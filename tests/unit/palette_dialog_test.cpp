// The palette form: the sliders show the two palette values (256 neutral in the middle), a moved
// slider changes its value at once, confirming keeps the values and cancelling puts both back.
#include <gtest/gtest.h>

#include "control/control_ui.h"
#include "control/menu_commands.h"
#include "control/palette_dialog.h"
#include "platform/platform.h"
#include "ui/form_loop.h"
#include "ui/form_object.h"
#include "ui/screen.h"

namespace {

// What the form does while it is shown: the slider moves, then the exit.
struct FormScript {
  int gain_position = -1, saturation_position = -1;
  int exit = 3;
  int32_t gain_seen = 0;  // palette_gain right after the move
};
FormScript g_form;

void MoveSlider(int id, int position) {
  FormObject slider{};
  slider.type = FormObjectType::Slider;
  slider.id = uint8_t(id);
  slider.slider.value = position;
  form_routines().palette_slider_changed(&slider);
}

int RunPaletteForm(int form, FormField* fields, int count) {
  EXPECT_EQ(form, kPaletteDialogForm);
  EXPECT_EQ(count, 2);
  if (g_form.gain_position >= 0) {
    MoveSlider(1, g_form.gain_position);
    fields[0].value = g_form.gain_position;
  }
  g_form.gain_seen = palette_gain;
  if (g_form.saturation_position >= 0) {
    MoveSlider(2, g_form.saturation_position);
    fields[1].value = g_form.saturation_position;
  }
  return g_form.exit;
}

class PaletteDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::init(platform::Backend::Headless));
    reset_control_ui();
    control_ui().show_form = RunPaletteForm;
    install_palette_dialog();
    palette_gain = palette_saturation = 256;
  }
  void TearDown() override {
    palette_gain = palette_saturation = 256;
    form_routines().palette_slider_changed = nullptr;
    reset_control_ui();
    platform::shutdown();
  }
};

TEST_F(PaletteDialogTest, SliderPositions) {
  const struct {
    int value, position;
  } cases[] = {{256, 256}, {128, 0}, {384, 512}, {300, 344}, {100, 0}, {400, 512}};
  for (const auto& c : cases) {
    EXPECT_EQ(palette_slider_position(c.value), c.position) << c.value;
    if (c.value >= 128 && c.value <= 384) {
      EXPECT_EQ(palette_value(c.position), c.value) << c.position;
    }
  }
}

TEST_F(PaletteDialogTest, ConfirmKeepsAndCancelPutsBack) {
  const struct {
    const char* name;
    int exit;
    int32_t gain, saturation;
  } cases[] = {{"confirmed", 3, 320, 160}, {"cancelled", 4, 256, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    palette_gain = palette_saturation = 256;
    g_form = FormScript{};
    g_form.gain_position = palette_slider_position(320);
    g_form.saturation_position = palette_slider_position(160);
    g_form.exit = c.exit;
    palette_dialog();
    EXPECT_EQ(g_form.gain_seen, 320) << "a moved slider shows at once";
    EXPECT_EQ(palette_gain, c.gain);
    EXPECT_EQ(palette_saturation, c.saturation);
  }
}

// The main bar's palette command and the database bar's both run the form.
TEST_F(PaletteDialogTest, BothMenuBarsOpenIt) {
  const struct {
    const char* name;
    int (*command)(int);
    int item;
  } cases[] = {{"main bar", do_menu_command, 42}, {"database bar", do_database_menu_command, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    palette_gain = palette_saturation = 256;
    g_form = FormScript{};
    g_form.gain_position = palette_slider_position(200);
    g_form.exit = 3;
    EXPECT_EQ(c.command(c.item), 0);
    EXPECT_EQ(palette_gain, 200);
  }
}

}  // namespace
