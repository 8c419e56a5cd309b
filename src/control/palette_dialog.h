// The palette form: brightness (gain) and colour (saturation) of the screen palette, each a
// slider whose moves show at once; cancelling puts both values back.
#pragma once

constexpr int kPaletteDialogForm = 66;

void palette_dialog();
// The form's slider routine (installed with the other form routines).
void install_palette_dialog();

// Slider position <-> palette value (256 neutral, the slider's middle).
int palette_slider_position(int value);
int palette_value(int position);
