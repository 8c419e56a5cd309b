// What game control needs of the user interface: forms, alert boxes, display notifications and
// the panel and board redraws. One table of function pointers; the interface installs its
// routines, and calling one nobody installed is an internal error. Tests and chesstool install
// the headless recorders (reset_control_ui): a form returns the configured exit code, alerts,
// notifications, beeps and view modes are recorded so tests can read them, and the redraws do
// nothing. The mouse pointer, the start-up log and the panel and clock redraws already reached
// through ui_services (ui/ui_services.h) are used from there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/move.h"
#include "system/upcall.h"

// One field of a form: the object number, a number and a text (either may be unused). The form
// reads them and writes back what the user entered.
struct FormField {
  int item = 0;
  int32_t value = 0;
  std::string text;
  // A pick list: `text` holds its rows, a line each; `value` is the selected row.
  // An edit field of free text: an empty text stays empty (otherwise an edit field without a
  // text shows the value).
  bool text_only = false;
};

struct ControlUi {
  // Shows form `form` with its fields (in and out); returns the exit object the user chose.
  int (*show_form)(int form, FormField* fields, int count) = nullptr;
  // An alert box with message `message` formatted with up to two texts; `kind` selects the
  // icon and buttons. Returns the button chosen (1 the first).
  int (*alert)(int message, int kind, const char* text1, const char* text2) = nullptr;
  // A display notification (kind, argument).
  void (*notify)(int kind, uint32_t argument) = nullptr;
  void (*redraw_info_panels)() = nullptr;
  void (*sync_display_pieces)() = nullptr;
  void (*highlight_move)(Move move) = nullptr;
  void (*refresh_board)(int clear) = nullptr;
  void (*apply_view_mode)(int full_redraw) = nullptr;
  // Switches the screen to view mode `mode` (0 3D, 1-4 2D, 5 database) and shows it.
  void (*set_view_mode)(int mode, int full_redraw) = nullptr;
  void (*clear_square_marks)(int repaint) = nullptr;
  void (*beep)() = nullptr;
  // The screen after a display setting changed: the whole screen (clear: the background
  // too), the screen with its panels, the notation panels; a drag in progress ended; the menu
  // bar drawn again; the chosen piece sets loaded.
  void (*repaint_screen)(int clear) = nullptr;
  void (*repaint_all)() = nullptr;
  void (*redraw_move_panels)() = nullptr;
  void (*end_pointer_drag)() = nullptr;
  void (*activate_menu_bar)() = nullptr;
  void (*load_piece_sets)() = nullptr;
  // The palette dimmed after long inactivity, and restored.
  void (*dim_palette)(bool dim) = nullptr;
  // Reads and clears the mark the display notifications set when the analysis panels changed.
  bool (*take_analysis_dirty)() = nullptr;
  // Reads the mouse (moving the drawn pointer): the button bits and the position.
  unsigned (*read_mouse)(int* x, int* y) = nullptr;
};

ControlUi& control_ui();
// The installed entry `name`; a missing one stops the program with its name.
#define CONTROL_UI(name) CALL_UPCALL(control_ui(), "ControlUi", name)
// Installs the headless recorders (and empties the record).
void reset_control_ui();

// What the headless defaults record.
struct RecordedAlert {
  int message;
  int kind;
  std::string text1, text2;
};
struct RecordedForm {
  int form;
  int exit;
};
struct ControlUiRecord {
  std::vector<RecordedAlert> alerts;
  std::vector<std::pair<int, uint32_t>> notifications;
  std::vector<RecordedForm> forms;
  int beeps = 0;
  std::vector<int> view_modes;
  // The exit a headless form returns: per form when set here, else default_form_exit.
  std::vector<std::pair<int, int>> form_exits;
  int default_form_exit = 0;
  int default_alert_button = 1;
};
ControlUiRecord& control_ui_record();

// Calls through the table.
int show_form(int form, FormField* fields = nullptr, int count = 0);
int alert_message(int message, int kind, const char* text1 = nullptr,
                  const char* text2 = nullptr);
void display_notify(int kind, uint32_t argument = 0);
void ui_redraw_info_panels();
void ui_sync_display_pieces();
void ui_highlight_move(Move move);
void ui_refresh_board(int clear);
void ui_apply_view_mode(int full_redraw);
void ui_set_view_mode(int mode, int full_redraw = 0);
void ui_clear_square_marks(int repaint);
// These go to ui_services.
void ui_redraw_panels(uint32_t mask, int titles);
void ui_update_clocks(int force);
void ui_update_player_names(int redraw);
