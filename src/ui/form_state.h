// The run state of the form loop, shared by its parts (opening and closing, mouse, keyboard,
// scrolling). Only the form loop's own files include this header.
#pragma once

#include <cstdint>

#include "ui/form_object.h"
#include "ui/rect.h"
#include "ui/ui_input.h"

struct FormRun {
  int form = -1;
  FormObject* box = nullptr;
  Rect rect{};
  FormObject* focus = nullptr;     // receives the keys (a pick list's scroll bar for the list)
  FormObject* marked = nullptr;    // the object whose focus mark is shown
  FormObject* returned = nullptr;  // the object that returned with the form open
  int choices = 0;                 // radio buttons and pick lists of the form
  // The edit cursor: character position in the text, position in the template, blink count.
  int cursor = 0;
  int template_pos = 0;
  int blink = 0;
  bool cursor_shown = false;
  // The caller's drawing state, kept while the form is open.
  uint8_t align_h = 0, align_v = 0, colour = 0, second = 0;
  int pointer_shape = 0;
};
extern FormRun form_run;

struct FormOutcome {
  enum Kind { kGoOn, kClose, kReturn } kind = kGoOn;
  int id = 0;
};
inline FormOutcome GoOn() { return {}; }
inline FormOutcome CloseWith(const FormObject* o) { return {FormOutcome::kClose, o->id}; }
inline FormOutcome ReturnWith(const FormObject* o) { return {FormOutcome::kReturn, o->id}; }

// Focus.
void SetFocus(FormObject* object);
void InitialFocus();
FormObject* PreviousObject(const FormObject* object);
bool IsEditTarget(const FormObject* object);
void PlaceEditCursor(FormObject* field, int position);
void ShowEditCursor(bool shown);
// The game-clock tick: blinks the edit cursor.
void BlinkEditCursor();

// Mouse and keyboard passes of the loop.
FormOutcome HandlePress(unsigned buttons, int x, int y);
FormOutcome HandleKey(uint16_t key);
// A push button pressed by Enter or Esc: drawn pressed, a short pause, released.
void FlashButton(FormObject* button);

// Sliders and the lists they scroll. `delta` is −1 or +1.
FormOutcome SliderStep(FormObject* slider, int delta);
FormOutcome SliderPage(FormObject* slider, int delta);
// After a drag of a scroll bar: the list follows the bar's value.
void ListFollowBar(FormObject* bar);
// The routine of a slider operated outside a form (OperateSlider), null otherwise.
extern void (*free_slider_routine)(FormObject* slider);
// Calls the form's slider routine for a slider with flag 0x20.
void SliderRoutine(FormObject* slider, bool page_move);
// The row chosen in a drop-down choice: its drop-down list, unless a form routine chooses.
int ChooseRow(FormObject* choice);

