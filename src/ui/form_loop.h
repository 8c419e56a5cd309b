// The modal form loop: run_form opens a form of the resource file, draws it, and runs the mouse
// and the keyboard over its objects until one of them ends the form or returns with the form
// still open; the codes below continue, redraw or close a form left open.
#pragma once

#include <cstdint>

#include "ui/form_object.h"

namespace form_code {
constexpr int kContinue = 0xFF;          // continue the loop of the form left open
constexpr int kRedraw = 0xFE;            // redraw every object, initial focus again, continue
constexpr int kRedrawWait = 0xF8;        // the same, after the mouse buttons are released
constexpr int kRedrawObjects = 0xFB;     // redraw without the form box, continue
constexpr int kRedrawObjectsWait = 0xF9; // the same, after the mouse buttons are released
constexpr int kListSelectedRow = 0xFD;   // redraw the first pick list's selected row, focus it
constexpr int kListRows = 0xFC;          // redraw all visible rows of that list, focus it
constexpr int kClose = 0xFA;             // close the open form
constexpr int kNoObject = 0xFF;          // result when no object ended the loop
}  // namespace form_code

// Runs form `code` (a form number) or acts on the open form (a code above). Result: the id of
// the object that ended or interrupted the loop.
int run_form(int code);
// Opens a form as run_form does (screen saved, objects drawn, initial focus) and returns at once;
// the form stays open for run_form with a code above (pictures of forms, tests).
void open_form_without_loop(int form);
// The form left open (−1 when none).
int open_form();

// Routines of particular forms, filled in by the dialogs that own those forms (until they are
// built nothing is called). A slider with flag 0x20 calls its form's routine after every change.
struct FormRoutines {
  // Form 40, the playing-style weights: the moved slider (null after a page move), and the
  // offset -4..4 of a centre-return slider while it is held.
  void (*refresh_style_group_sliders)(FormObject* slider) = nullptr;
  void (*shift_style_group)(int offset) = nullptr;
  // Form 66, the palette settings: the moved slider.
  void (*palette_slider_changed)(FormObject* slider) = nullptr;
  // Form 52, the file selector: the drive routine, run on every pass while an icon button is held.
  void (*file_selector_drive)(FormObject* icon) = nullptr;
  // Replaces the drop-down list of a choice: the row chosen, or −1 when none.
  int (*choose_row)(FormObject* choice) = nullptr;
};
FormRoutines& form_routines();

// Operates a slider that stands outside any form (a panel's scroll bar) by the form loop's mouse
// rules for a press at (x, y): the arrows step while held, the track pages, the thumb drags.
// A slider with flag 0x20 calls `changed` after every change (during a drag on every move, with
// only the thumb moved: slider_value_at gives the value); without it the value follows at the
// release. Returns when the buttons are released.
void OperateSlider(FormObject* slider, int x, int y, void (*changed)(FormObject* slider));

constexpr int kStyleWeightsForm = 40;
constexpr int kFileSelectorForm = 52;
constexpr int kPaletteForm = 66;
