/*
 * Holds the one ControlUi table that every wrapper below calls through CONTROL_UI, plus the
 * headless recorders that reset_control_ui installs into it. Which code runs is whatever was last
 * installed. The recorders share one ControlUiRecord: forms and alerts store their arguments and
 * return the configured exit or button, notifications, view modes and beeps are recorded, and the
 * other redraws do nothing. The panel, clock and name redraws go to ui_services instead of this
 * table.
 */
#include "control/control_ui.h"

#include "platform/platform.h"
#include "system/pc_devices.h"
#include "ui/ui_services.h"

namespace {

ControlUiRecord g_record;

// The last matching pair in form_exits wins, so a later duplicate overrides an earlier one: with
// {(7,2),(7,5)} form 7 returns 5, and any other form returns default_form_exit.
int default_form(int form, FormField*, int) {
  int exit = g_record.default_form_exit;
  for (const auto& [f, e] : g_record.form_exits)
    if (f == form) exit = e;
  g_record.forms.push_back({form, exit});
  return exit;
}
int default_alert(int message, int kind, const char* t1, const char* t2) {
  // Null texts are stored as empty strings, so recorded entries never hold a null.
  g_record.alerts.push_back({message, kind, t1 ? t1 : "", t2 ? t2 : ""});
  return g_record.default_alert_button;
}
void default_notify(int kind, uint32_t argument) {
  g_record.notifications.emplace_back(kind, argument);
}
void record_view_mode(int mode, int) { g_record.view_modes.push_back(mode); }
void nothing() {}
void nothing_move(Move) {}
void nothing_int(int) {}
void nothing_bool(bool) {}
bool never() { return false; }
// Even headless, the mouse is read from the platform, not recorded.
unsigned platform_mouse(int* x, int* y) {
  const platform::MouseState m = platform::mouse_state();
  *x = m.x;
  *y = m.y;
  return m.buttons;
}
void default_beep() {
  // Counted for tests and also sounded for real.
  ++g_record.beeps;
  ::beep();
}

ControlUi headless() {
  // Positional initialisation that must follow ControlUi's member order: default_beep lands in
  // beep, and the five nothing entries after the second nothing_int fill repaint_all through
  // load_piece_sets.
  return ControlUi{default_form, default_alert, default_notify, nothing,     nothing,
                   nothing_move, nothing_int,   nothing_int,    record_view_mode,
                   nothing_int, default_beep,
                   nothing_int,  nothing,       nothing,        nothing,     nothing,
                   nothing,      nothing_bool,  never,
                   platform_mouse};
}

// Every entry is null until reset_control_ui or the interface fills it; CONTROL_UI stops the
// program on a null entry.
ControlUi g_ui;

}  // namespace

ControlUi& control_ui() { return g_ui; }
void reset_control_ui() {
  // The table is replaced first, then the record is emptied, so no earlier call's data survives.
  g_ui = headless();
  g_record = ControlUiRecord{};
}
ControlUiRecord& control_ui_record() { return g_record; }

int show_form(int form, FormField* fields, int count) {
  return CONTROL_UI(show_form)(form, fields, count);
}
int alert_message(int message, int kind, const char* text1, const char* text2) {
  return CONTROL_UI(alert)(message, kind, text1, text2);
}
void display_notify(int kind, uint32_t argument) { CONTROL_UI(notify)(kind, argument); }
void ui_redraw_info_panels() { CONTROL_UI(redraw_info_panels)(); }
void ui_sync_display_pieces() { CONTROL_UI(sync_display_pieces)(); }
void ui_highlight_move(Move move) { CONTROL_UI(highlight_move)(move); }
void ui_refresh_board(int clear) { CONTROL_UI(refresh_board)(clear); }
void ui_apply_view_mode(int full_redraw) { CONTROL_UI(apply_view_mode)(full_redraw); }
void ui_set_view_mode(int mode, int full_redraw) { CONTROL_UI(set_view_mode)(mode, full_redraw); }
void ui_clear_square_marks(int repaint) { CONTROL_UI(clear_square_marks)(repaint); }
void ui_redraw_panels(uint32_t mask, int titles) {
  UI_SERVICE(redraw_panels)(mask, titles);
}
void ui_update_clocks(int force) {
  UI_SERVICE(update_clocks)(force);
}
void ui_update_player_names(int redraw) {
  UI_SERVICE(update_player_names)(redraw);
}
