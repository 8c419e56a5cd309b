// The mate finder in the window: form 54 asks for the number of half-moves, the progress box
// shows the search (Escape stops it, the busy pointer turns), and the pick list of form 55
// shows the moves found; picking one plays it.
#pragma once

#include "games/mate_finder_ui.h"

inline constexpr int kFormMateDepth = 54;
enum MateDepthFormItem { kMateDepthField = 1, kMateDepthSearch = 2, kMateDepthCancel = 3 };
inline constexpr int kFormMateResults = 55;
enum MateResultsFormItem { kMateResultList = 1, kMateResultOk = 3 };
inline constexpr int kMsgMateBadNumber = 163;
inline constexpr int kMsgMateIn = 166;
inline constexpr int kMsgNoMate = 167;
inline constexpr int kMateProgressKind = 8;

class WindowMateFinderUi : public MateFinderUi {
 public:
  bool ask_half_moves(int* half_moves) override;
  void alert_bad_number() override;
  void alert_no_mate() override;
  std::string result_text(int half_moves) override;
  int pick_result(const std::vector<std::string>& texts) override;
  void progress_open() override;
  void progress_set(int percent) override;
  void progress_close() override;
  void busy_pointer_show() override;
  void busy_pointer_animate() override;
  void pointer_restore() override;
  bool tick() override;
  bool escape_pressed() override;

 private:
  int last_half_moves_ = 0;
  uint64_t last_tick_ms_ = 0;
};

// Main-menu item 119: runs the mate finder; its verb (28 when a move was played).
int mate_finder_command(int item);
// Installs the window's mate finder interface and the menu command.
void install_mate_finder_dialog();
