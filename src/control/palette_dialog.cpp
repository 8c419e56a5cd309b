/*
 * Runs the palette form. Each slider move writes palette_gain or palette_saturation through
 * palette_value and reapplies the palette at once. palette_dialog saves both values first so that
 * Cancel can restore them.
 */
#include "control/palette_dialog.h"

#include <algorithm>

#include "control/control_ui.h"
#include "ui/form_loop.h"
#include "ui/form_object.h"
#include "ui/screen.h"

namespace {

constexpr int kGainSlider = 1, kSaturationSlider = 2;
constexpr int kCancel = 4;
constexpr int kSliderRange = 512;
constexpr int kFullLevel = 64;

void show_palette() { SetPaletteLevel(current_palette, kFullLevel); }

void slider_changed(FormObject* slider) {
  if (!slider) return;
  const int value = palette_value(slider->slider.value);
  if (slider->id == kGainSlider) palette_gain = value;
  if (slider->id == kSaturationSlider) palette_saturation = value;
  show_palette();
}

}  // namespace

// Maps the value range 128 to 384 onto slider positions 0 to 512. A value of 256 gives 256, 300
// gives 344, and 100 clamps to 0.
int palette_slider_position(int value) { return std::clamp(value * 2 - 256, 0, kSliderRange); }
// The inverse map: position 0 gives 128, 512 gives 384, and out-of-range positions clamp first.
int palette_value(int position) { return (std::clamp(position, 0, kSliderRange) + 256) / 2; }

void palette_dialog() {
  // Saved before the form opens, because slider_changed overwrites the globals while it is shown.
  const int32_t gain = palette_gain, saturation = palette_saturation;
  FormField fields[2] = {{kGainSlider, palette_slider_position(gain), ""},
                         {kSaturationSlider, palette_slider_position(saturation), ""}};
  if (show_form(kPaletteDialogForm, fields, 2) == kCancel) {
    palette_gain = gain;
    palette_saturation = saturation;
  } else {
    palette_gain = palette_value(fields[0].value);
    palette_saturation = palette_value(fields[1].value);
  }
  // Applied in both branches so the palette on screen matches the values that stand.
  show_palette();
}

void install_palette_dialog() { form_routines().palette_slider_changed = slider_changed; }
