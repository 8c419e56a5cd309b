// The style forms: the weight sliders of form 40 on three pages with the four style-group
// sliders, the range check of form 41, and the five option pages (forms 60-64) whose radio
// groups stand for levels of the engine switch bits.
#pragma once

#include <cstdint>
#include <string>

#include "control/playing_style.h"

// Form 40 (menu 67). The sliders edit a copy of the style; OK stores it (after the range
// check) and applies the scaling; any other exit leaves the style as it was. 1 when stored.
int style_dialog();
// Forms 60-64 (menu 68): 1 when the groups were read back into the switch words.
int style_options_dialog();

// The page of each form kept for the next opening (form 40: 0-2; options: 0-4 for 60-64).
extern int style_form_page;
extern int style_options_page;

// Fills form 40 with `style` and shows only the objects of `page` (the dialog does this before
// each opening; pictures of the form use it too).
void prepare_style_form(const StyleRecord& style, int page);
// Fills every group of forms 60-64 from the switch words.
void prepare_style_options(const uint32_t (&switches)[kSwitchWordCount]);

// One option of the pages: its form, first radio button, switch word (0-2) and bits in level
// order (level n sets the first n bits).
struct StyleOption {
  uint8_t form;
  uint8_t button;
  uint8_t word;
  uint8_t levels;
  uint32_t bits[3];
};
// The option table (44 entries) and the level of an option in a set of switch words: the
// highest level whose bit is set.
const StyleOption* style_options(int* count);
int style_option_level(const StyleOption& option, const uint32_t (&switches)[kSwitchWordCount]);
void set_style_option_level(const StyleOption& option, int level, uint32_t (&switches)[kSwitchWordCount]);

// The two texts of the range check: the labels of the weights below 64 and above 448, joined
// with ", " and cut into two lines of at most 64 characters each.
struct StyleRangeTexts {
  std::string low[2], high[2];
};
StyleRangeTexts style_range_texts(const StyleRangeReport& report);

// Installs the form loop's routines of form 40.
void install_style_dialogs();
