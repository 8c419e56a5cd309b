// The language resource file (DATAFILE\<lang>.rsc): its forms, loaded into linked form objects,
// and its message table; the accessors through which callers fill and read form objects; and
// the stack of saved screen rectangles that every pop-up uses, spilling to
// DATAFILE\BACKDRO<level>.DAT when the heap cannot hold a rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/form_object.h"

// ---- file layout
constexpr int kFormRecordSize = 28;       // bytes of one object record in the file
constexpr int kMaxForms = 128;            // forms in one file
constexpr int kMaxFileString = 79;        // characters of one string before its NUL
constexpr int kMaxMessageBlock = 32767;   // bytes of the message block
constexpr int kMaxPickListVisible = 21;   // visible lines of a pick list
constexpr int kFormCellWidth = 8;         // pixels of a column cell
constexpr int kFormCellHeight = 16;       // pixels of a row cell

// ---- loading
// Loads the file: 0 on success, non-zero on failure (unreadable file, no form, no memory).
// A damaged file (bad counts, offsets past the end, a string without NUL, a form without its
// end record, too many forms, a message whose conversions do not match their catalogue) is a
// fatal error naming what is wrong. On success the leftover spill files are deleted.
int load_resources(const char* path);
// The same from bytes in memory (tests, fuzzing): 0 on success; on failure `error` (when not
// null) tells why, and nothing is fatal. The loaded forms and messages replace any earlier ones.
int load_resources_from_memory(const uint8_t* data, size_t size, std::string* error);
// True once a resource file is loaded.
bool resources_loaded();
// Drops the loaded forms and messages.
void unload_resources();

// ---- form table
int form_count();
// The form box (first object) of form n, or null when n is not a loaded form.
FormObject* form_first_object(int form);
// Largest form-box width and height in pixels over all forms.
int largest_form_width();
int largest_form_height();

// ---- messages
// Message n of the loaded table (the caller passes 0 <= n < count); "" outside the table.
const char* get_message(int n);
int message_count();

// ---- accessors (form numbers and ids as in the file)
// The object with that id in the form; an id not in the form is fatal "Bad getobj".
FormObject* getobj(int form, int id);
// Id of the first object at or after `id` whose selected flag is set (0xFF when none).
int get_radio(int form, int id);
// Selects `id` and deselects the other buttons of its radio group.
void set_radio(int form, int id);
void set_check(int form, int id, bool on);
// Sets or clears flag 0x02 (disabled) of an object.
void set_disabled(int form, int id, bool on);
// Clears the edit buffer and copies `text` in, cut to the maximum length.
void set_text(int form, int id, const char* text);
// Copies the edit buffer to `out`: at most n - 1 characters, NUL-terminated (nothing for n < 1).
void get_text(int form, int id, char* out, int n);
// Fills a pick list with `count` rows of `rows`, `selected` selected; sets its scroll bar.
void set_list(int form, int id, int count, int selected, const char* const* rows);
// Value, count (maximum = count - 1), page step and readout step of a slider; -1 leaves a field.
void set_slider(int form, int id, int value, int count, int page, int step);
void set_choice_rows(FormObject* object, const char* const* rows, int current, int count);
// Thumb position of a slider from its value, and the value at its current thumb position.
int slider_thumb_position(const FormObject* slider);
int slider_value_at(const FormObject* slider);
// Moves every object of a form by the difference between (x, y) and its present origin.
void move_form(int form, int x, int y);

// ---- screen save stack
constexpr int kScreenSaveLevels = 10;
extern int screen_save_depth;
// Pushes the screen rectangle (inclusive corners); the eleventh nested save is fatal
// "save_screen nesting by too many".
void save_screen(int x1, int y1, int x2, int y2);
// Pops the top level and puts its rectangle back (an empty stack does nothing).
void restore_screen();
// When a spilled rectangle cannot be read back the whole screen is repainted
// (ApplyViewMode(0)) and then this hook runs (the form loop installs one that redraws the form
// it keeps open; null by default).
extern void (*screen_repaint_hook)();
