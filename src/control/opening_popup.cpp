/*
 * Builds the opening pop-up from the game's current line and the opening-name table, and keeps the
 * active opening that the move list's remark reads. OpeningPopup snapshots the line, lists every
 * named opening that runs past it, and then plays the chosen opening's next move (left button) or
 * makes it active (right button). opening_remark tests the line plus one move against the active
 * opening. Neither is reached until install_opening_popup has hooked them in.
 */
#include "control/opening_popup.h"

#include "control/opening_book.h"
#include "control/turns.h"
#include "games/game_record.h"
#include "platform/platform.h"
#include "ui/move_list_panel.h"
#include "ui/panel_popups.h"
#include "ui/panels.h"
#include "ui/popup_list.h"

// Set in this file only by choose_active; opening_remark reads both values on every move it is
// asked about.
std::vector<Move> active_opening;
std::string active_opening_name;

namespace {

// opening_remark refuses to append once count + 1 reaches this size, so an appended move and its 0
// terminator always fit.
constexpr int kLineSize = 101;
constexpr size_t kNoOpeningEntry = 0;  // the first entry of the names: message 229

// Copies the game's line when it is constructed; each caller makes a fresh one, so it matches the
// position at that moment.
struct GameLine {
  Move moves[kLineSize];
  int count = 0;
  GameLine() { game_line_moves(moves, kLineSize, &count); }
};

// The length of the game's line when it is a prefix of `sequence`, else -1.
int line_in(const GameLine& line, const std::vector<Move>& sequence) {
  // The callee reads the opening up to a 0 word, so a terminated copy is used and the table's
  // vector stays as it is.
  std::vector<Move> terminated(sequence);
  terminated.push_back(0);
  return game_line_prefix_length(line.moves, terminated.data());
}

bool continues_line(const GameLine& line, const std::vector<Move>& sequence) {
  const int n = line_in(line, sequence);
  // The opening must run strictly past the line. With a 4-move opening, a matching 2-move line
  // gives n = 2 and is listed; a line that already holds all 4 moves gives n = 4 and is dropped,
  // because there is no next move.
  return n >= 0 && size_t(n) < sequence.size();
}

void choose_active(size_t entry) {
  // Entry 0 is the clearing row; picking it drops the active opening.
  if (entry == kNoOpeningEntry) {
    clear_active_opening();
  } else {
    active_opening = opening_names()[entry].moves;
    active_opening_name = opening_names()[entry].name;
  }
  // Redrawn so the move list's remarks follow the new active opening.
  RedrawPanels(PanelBit(kPanelMoveList), 0);
}

int play_next_move(const GameLine& line, size_t entry, Move* move) {
  const std::vector<Move>& sequence = opening_names()[entry].moves;
  const int n = line_in(line, sequence);
  // sequence[n] is the opening's move right after the line; find_unmarked_move yields null when
  // that move is not legal here, and the result is then 0.
  Move* legal = n >= 0 && size_t(n) < sequence.size() ? find_unmarked_move(sequence[size_t(n)]) : nullptr;
  if (move) *move = legal ? *legal : 0;
  return legal ? 1 : 0;
}

}  // namespace

void clear_active_opening() {
  active_opening.clear();
  active_opening_name.clear();
}

int OpeningPopup(Move* move, int x, int y) {
  // The button is read before the pick list opens, and it decides what the pick does afterwards.
  const bool right = (platform::mouse_state().buttons & platform::kMouseRight) != 0;
  const GameLine line;
  const std::string title = describe_opening(line.moves, line.count);
  const std::vector<OpeningName>& names = opening_names();
  PopupRows rows;
  std::vector<size_t> entries;
  // The clearing row appears only for the right button while an opening is active; the non-empty
  // check guards index 0.
  if (right && !active_opening.empty() && !names.empty()) {
    rows.add(names[kNoOpeningEntry].name.c_str());
    entries.push_back(kNoOpeningEntry);
  }
  if (!setup_flag)
    for (size_t i = kNoOpeningEntry + 1; i < names.size(); ++i)
      if (continues_line(line, names[i].moves)) {
        rows.add(names[i].name.c_str());
        entries.push_back(i);
      }
  // entries runs parallel to rows, so row k maps to table entry entries[k].
  const int row = PopupPickList(x, y, rows.block(), rows.count(), 1, title.c_str());
  // Any row outside entries returns 0 and changes nothing.
  if (row < 0 || size_t(row) >= entries.size()) return 0;
  if (right) {
    choose_active(entries[size_t(row)]);
    // The right button never yields a move.
    return 0;
  }
  return play_next_move(line, entries[size_t(row)], move);
}

const char* opening_remark(Move move) {
  if (active_opening.empty()) return opening_after_move(move);
  GameLine line;
  // Too long to append the move and its terminator: no remark.
  if (line.count + 1 >= kLineSize) return nullptr;
  line.moves[line.count] = move;
  line.moves[line.count + 1] = 0;
  std::vector<Move> terminated(active_opening);
  terminated.push_back(0);
  // The line plus the move must still be a prefix of the active opening. With a 4-move opening and
  // a matching 2-move line, its 3rd move keeps the name; once the line runs past the opening, the
  // result is -1 and the remark is null.
  return game_line_prefix_length(line.moves, terminated.data()) >= 0 ? active_opening_name.c_str()
                                                                    : nullptr;
}

void install_opening_popup() {
  panel_hooks.opening_popup = OpeningPopup;
  move_list_source.opening_remark = opening_remark;
}
