#include "control/mate_finder_dialog.h"

#include "control/control_ui.h"
#include "control/later_features.h"
#include "engine/move_text.h"
#include "games/mate_finder.h"
#include "games/message_source.h"
#include "platform/platform.h"
#include "system/checked_format.h"
#include "ui/alert_box.h"
#include "ui/mouse_pointer.h"

namespace {

constexpr int kAlertInfo = 4;
constexpr uint16_t kEscapeKey = 0x1B;
// One tick of the PC timer (18.2 a second).
constexpr uint64_t kTickMs = 55;

WindowMateFinderUi g_window_ui;

}  // namespace

bool WindowMateFinderUi::ask_half_moves(int* half_moves) {
  // The field starts with the number asked last (empty the first time).
  FormField field{kMateDepthField, last_half_moves_,
                  last_half_moves_ ? std::to_string(last_half_moves_) : std::string(), true};
  if (show_form(kFormMateDepth, &field, 1) != kMateDepthSearch) return false;
  *half_moves = field.text.empty() ? 0 : field.value;
  if (*half_moves >= 1 && *half_moves <= 50) last_half_moves_ = *half_moves;
  return true;
}

void WindowMateFinderUi::alert_bad_number() { alert_message(kMsgMateBadNumber, kAlertInfo); }
void WindowMateFinderUi::alert_no_mate() { alert_message(kMsgNoMate, kAlertInfo); }

std::string WindowMateFinderUi::result_text(int half_moves) {
  if (!half_moves) return message_text(kMsgNoMate);
  return checked_format(message_text(kMsgMateIn), {FormatArg(half_moves)})
      .value_or(std::to_string(half_moves));
}

int WindowMateFinderUi::pick_result(const std::vector<std::string>& texts) {
  // The list's rows go to the form as lines; a click on a row picks it, OK or Escape picks none.
  std::string rows;
  for (const std::string& t : texts) rows += t + '\n';
  FormField field{kMateResultList, 0, rows, true};
  if (show_form(kFormMateResults, &field, 1) != kMateResultList) return -1;
  return field.value >= 0 && field.value < static_cast<int>(texts.size()) ? field.value : -1;
}

void WindowMateFinderUi::progress_open() {
  mate_progress_text.clear();
  RollingAlert(kMateProgressKind, 0, 0);
}

void WindowMateFinderUi::progress_set(int percent) {
  // The box's second line names the root move searched last.
  if (!mate_results.empty()) mate_progress_text = coordinate_move_text(mate_results.back().move);
  RollingAlert(kMateProgressKind, 1, percent);
}

void WindowMateFinderUi::progress_close() { RollingAlert(kMateProgressKind, 2, 0); }

void WindowMateFinderUi::busy_pointer_show() {
  SetPointerShape(pointer_shape_id::kBusy);
  last_tick_ms_ = platform::milliseconds();
}
void WindowMateFinderUi::busy_pointer_animate() { AnimateBusyPointer(); }
void WindowMateFinderUi::pointer_restore() { SetPointerShape(pointer_shape_id::kArrow); }

bool WindowMateFinderUi::tick() {
  const uint64_t now = platform::milliseconds();
  if (now - last_tick_ms_ < kTickMs) return false;
  last_tick_ms_ = now;
  return true;
}

bool WindowMateFinderUi::escape_pressed() {
  // Other keys stay for the board once the search is over.
  if (!platform::key_available() || (platform::key_peek() & 0xFF) != kEscapeKey) return false;
  platform::key_read();
  return true;
}

int mate_finder_command(int) { return mate_finder(); }

void install_mate_finder_dialog() {
  set_mate_finder_ui(&g_window_ui);
  if (LaterFeature* f = find_later_feature(CommandBar::kMain, 119)) f->run = mate_finder_command;
}
