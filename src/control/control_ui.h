// What game control needs of the user interface: forms, alert boxes, display notifications and
// the panel and board redraws. One table of function pointers; the interface installs its
// routines, and until then (and in headless tests) the defaults below answer: a form returns
// the configured exit code, alerts and notifications are recorded so tests can read them, and
// the redraws do nothing. The mouse pointer, the start-up log and the panel and clock redraws
// already reached through ui_services (ui/ui_services.h) are used from there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/move.h"

// One field of a form: the object number, a number and a text (either may be unused). The form
// reads them and writes back what the user entered.
struct FormField {
  int item = 0;
  int32_t value = 0;
  std::string text;
};

struct ControlUi {
  // Shows form `form` with its fields (in and out); returns the exit object the user chose.
  int (*show_form)(int form, FormField* fields, int count);
  // An alert box with message `message` formatted with up to two texts; `kind` selects the
  // icon and buttons. Returns the button chosen (1 the first).
  int (*alert)(int message, int kind, const char* text1, const char* text2);
  // A display notification (kind, argument).
  void (*notify)(int kind, uint32_t argument);
  void (*redraw_info_panels)();
  void (*sync_display_pieces)();
  void (*highlight_move)(Move move);
  void (*refresh_board)(int clear);
  void (*apply_view_mode)(int full_redraw);
  // Switches the screen to view mode `mode` (0 3D, 1-4 2D, 5 database) and shows it.
  void (*set_view_mode)(int mode, int full_redraw);
  void (*clear_square_marks)(int repaint);
  void (*beep)();
  // The screen after a display setting changed: the whole screen (clear: the background
  // too), the screen with its panels, the notation panels; a drag in progress ended; the menu
  // bar drawn again; the chosen piece sets loaded.
  void (*repaint_screen)(int clear);
  void (*repaint_all)();
  void (*redraw_move_panels)();
  void (*end_pointer_drag)();
  void (*activate_menu_bar)();
  void (*load_piece_sets)();
  // The palette dimmed after long inactivity, and restored.
  void (*dim_palette)(bool dim);
  // Reads and clears the mark the display notifications set when the analysis panels changed.
  bool (*take_analysis_dirty)();
  // Reads the mouse (moving the drawn pointer): the button bits and the position.
  unsigned (*read_mouse)(int* x, int* y);
};

ControlUi& control_ui();
// Back to the headless defaults (and an empty record).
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
