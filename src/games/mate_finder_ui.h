// What the mate finder needs of the user interface: the forms for the depth and the result
// list, its alerts, the progress bar, the busy pointer, the timer tick and the Escape key. The
// interface modules provide the real one; searching with none installed is an internal error.
// The base class's answers are the headless recorder's: it asks nothing and is never
// interrupted.
#pragma once

#include <string>
#include <vector>

class MateFinderUi {
 public:
  virtual ~MateFinderUi() = default;
  // The depth form: false when the user cancels; the number typed goes to *half_moves.
  virtual bool ask_half_moves(int* half_moves) { return false; }
  virtual void alert_bad_number() {}  // a number outside 1 to 50
  virtual void alert_no_mate() {}     // no mate within the depth
  // The text after a move in the result list: the mate in `half_moves`, or no mate (0).
  virtual std::string result_text(int half_moves) {
    return half_moves ? std::to_string(half_moves) : std::string("-");
  }
  // The result list form: the index picked, or -1.
  virtual int pick_result(const std::vector<std::string>& texts) { return -1; }
  virtual void progress_open() {}
  virtual void progress_set(int percent) {}
  virtual void progress_close() {}
  virtual void busy_pointer_show() {}
  virtual void busy_pointer_animate() {}
  virtual void pointer_restore() {}
  // True when a timer tick has passed since the last call.
  virtual bool tick() { return false; }
  // True when Escape has been pressed (tested on each tick).
  virtual bool escape_pressed() { return false; }
};

// The interface the mate finder uses (nullptr: none).
void set_mate_finder_ui(MateFinderUi* ui);
// Tests and chesstool: the base class's answers.
void install_headless_mate_finder_ui();
MateFinderUi& mate_finder_ui();
