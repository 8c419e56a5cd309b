/*
 * Drives a sensory chessboard on a parallel port. lpt_detect_board probes the listed port bases
 * and takes the first that answers. lpt_scan_board reads every square's occupancy into board_scan,
 * and lpt_led_on lights single squares. check_board_setup waits until the physical board matches
 * the program's view, then snapshots it into board_last_seen. lpt_read_move compares each new scan
 * with that snapshot to follow a lifted piece and a capture, and turns the squares into a move.
 * The data and control bytes are shadowed so later writes can change single bits. Display, marking
 * and setup work go through optional links in g_links.
 */
#include "control/sensory_board.h"

#include <cstring>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/turns.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "ui/bios_keys.h"

// Zero until a base answers; every port access goes through these.
uint16_t lpt_data_port = 0, lpt_status_port = 0, lpt_control_port = 0;
// Copies of the last bytes written, used to derive the next pattern.
uint8_t lpt_data_shadow = 0, lpt_control_shadow = 0;
uint8_t extlink_board_type = 0;
// Indexed rank × 8 + file; 1 means occupied.
uint8_t board_scan[64] = {};
uint8_t board_last_seen[64] = {};
uint8_t board_program_view[64] = {};
int16_t board_lifted_square = kNoBoardSquare;
int16_t board_captured_square = kNoBoardSquare;
Move board_move_to_show = 0;

namespace {

constexpr int kMsgBoardFound = 218;
constexpr int kMsgSecondBoard = 219;
constexpr int kMsgSetUpBoard = 220;
constexpr int kAlertInfo = 4;
constexpr int kAlertStayOpen = 8;
constexpr int kAlertCloseOpen = 0x10;
// Each port write is followed by this pause.
constexpr uint32_t kPortPauseMs = 1;
constexpr uint16_t kStatusOffset = 1;
constexpr uint16_t kControlOffset = 2;
// Status bits: bit 3 answers the probes; bits 4-7 are four squares of a column, 0 occupied;
// bit 7 reads inverted.
constexpr uint8_t kStatusProbe = 0x08;
constexpr uint8_t kStatusInverted = 0x80;
constexpr int kStatusFirstSquareBit = 4;
// Control patterns.
constexpr uint8_t kControlIdle = 2;
constexpr uint8_t kControlRefused = 1;
constexpr uint8_t kControlProbeHigh = 11;
constexpr uint8_t kControlLeds = 10;
constexpr uint8_t kControlLatch = 0x04;   // bit 2: take the column's sensors
constexpr uint8_t kControlLowHalf = 0x01; // bit 0: ranks 1-4 (clear: ranks 5-8)
constexpr uint8_t kControlLedMode = 0x08; // bit 3
// Data patterns.
constexpr uint8_t kDataColumn = 0x88;
constexpr uint8_t kDataStrobe = 0x80;
// With White (side 0) to move, view values of 6 and up count as the other side's, so White's
// pieces are below 6.
constexpr int kPieceColourSplit = 6;

struct Probe {
  uint8_t arm;       // control written before the first status test
  uint8_t answered;  // control left on the base that answers
};
// The first pattern finds the board; an answer to the second only raises the second-board message.
constexpr Probe kFirstProbe{9, 2};
constexpr Probe kSecondProbe{3, 10};

SensoryBoardLinks g_links;

void write_port(uint16_t port, uint8_t value) {
  platform::port_out(port, value);
  platform::sleep_ms(kPortPauseMs);
}
void write_data(uint8_t value) {
  lpt_data_shadow = value;
  write_port(lpt_data_port, value);
}
void write_control(uint8_t value) {
  lpt_control_shadow = value;
  write_port(lpt_control_port, value);
}
uint8_t read_status() { return platform::port_in(lpt_status_port) ^ kStatusInverted; }

void use_base(uint16_t base) {
  lpt_data_port = base;
  lpt_status_port = static_cast<uint16_t>(base + kStatusOffset);
  lpt_control_port = static_cast<uint16_t>(base + kControlOffset);
}

// A base answers only when bit 3 reads 0 after the arm pattern and 1 after kControlProbeHigh, so a
// bit stuck at either value fails.
bool base_answers(uint16_t base, const Probe& probe) {
  const uint16_t control = static_cast<uint16_t>(base + kControlOffset);
  const uint16_t status = static_cast<uint16_t>(base + kStatusOffset);
  write_port(base, 0);
  write_port(control, probe.arm);
  if (platform::port_in(status) & kStatusProbe) return false;
  write_port(control, kControlProbeHigh);
  return (platform::port_in(status) & kStatusProbe) != 0;
}

// The bases in order until one answers: it becomes the board's port.
bool probe_ports(const Probe& probe) {
  for (uint16_t base : kLptBases) {
    if (base_answers(base, probe)) {
      use_base(base);
      write_control(probe.answered);
      return true;
    }
    // A base that does not answer gets the refused pattern before the next is tried.
    write_port(static_cast<uint16_t>(base + kControlOffset), kControlRefused);
  }
  return false;
}

// Lights each of the 64 squares in turn, then turns the LEDs off.
void light_every_square() {
  for (int file = 0; file < 8; ++file)
    for (int rank = 0; rank < 8; ++rank) lpt_led_on(file, rank);
  lpt_leds_off();
}

// Drains every pending key and reports Esc among them; a quit request also counts.
bool escape_pressed() {
  while (platform::key_available())
    if (platform::key_read() == bios_key::kEsc) return true;
  return platform::quit_requested();
}

void mark(int index, int kind) {
  if (g_links.mark_square) g_links.mark_square(board_index_cell(index), kind);
}
void clear_marks() {
  if (g_links.clear_marks) g_links.clear_marks();
}

// Lights the squares where the board differs from the program's view: true when one does.
bool light_differences() {
  // Only occupancy is compared, not which piece. Example: the view has a piece at index 12 and the
  // scan is empty, so the LED at file 4, rank 1 lights.
  bool differs = false;
  for (int i = 0; i < 64; ++i) {
    const bool shown = board_program_view[i] != kBoardViewEmpty;
    if (shown == (board_scan[i] != 0)) continue;
    differs = true;
    lpt_led_on(i & 7, i >> 3);
  }
  if (board_move_to_show) {
    const uint16_t to = move_to(board_move_to_show);
    lpt_led_on(cell_file(to), cell_rank(to));
  }
  return differs;
}

// The piece on the square belongs to the side not to move (an empty entry counts as such for
// White to move).
bool other_sides_piece(int index) {
  const uint8_t kind = board_program_view[index];
  return game_clock_side.load() == 0 ? kind >= kPieceColourSplit : kind < kPieceColourSplit;
}

// Outside setup mode, lifting a piece of the side not to move records a capture square. Otherwise
// it becomes the lifted square. In setup mode, lifting a second piece removes the first from the
// setup.
void piece_lifted(int index) {
  if (other_sides_piece(index) && !controller_flags.setup_mode) {
    board_captured_square = static_cast<int16_t>(index);
  } else {
    if (controller_flags.setup_mode && board_lifted_square != kNoBoardSquare &&
        board_lifted_square != index) {
      if (g_links.remove_setup_piece)
        g_links.remove_setup_piece(board_index_cell(board_lifted_square));
      board_last_seen[board_lifted_square] = 0;
      controller_flags.setup_changed = 1;
      clear_marks();
    }
    board_lifted_square = static_cast<int16_t>(index);
  }
  mark(index, 1);
}

// Setup mode leaves the move to the link, giving 0 when none is set. A promotion is first resolved
// to a piece by resolve_promotion.
Move found_move(int from, int to) {
  const uint16_t from_cell = board_index_cell(from), to_cell = board_index_cell(to);
  if (controller_flags.setup_mode)
    return g_links.setup_move ? g_links.setup_move(from_cell, to_cell) : 0;
  Move* found = find_move_by_squares(from_cell, to_cell);
  if (found && (*found & kMovePromotion)) found = resolve_promotion(*found);
  // A move the list marks as illegal (it leaves the king in check) is none.
  return found && !(*found & kMoveMarked) ? *found : 0;
}

}  // namespace

SensoryBoardLinks& sensory_board_links() { return g_links; }

void reset_sensory_board() {
  lpt_data_port = lpt_status_port = lpt_control_port = 0;
  lpt_data_shadow = lpt_control_shadow = 0;
  extlink_board_type = 0;
  std::memset(board_scan, 0, sizeof board_scan);
  std::memset(board_last_seen, 0, sizeof board_last_seen);
  // The program's view starts all empty, unlike the two scans, which start at zero.
  std::memset(board_program_view, kBoardViewEmpty, sizeof board_program_view);
  board_lifted_square = board_captured_square = kNoBoardSquare;
  board_move_to_show = 0;
}

// Returns 1 only when the first probe found a board; the second probe only raises a message.
int lpt_detect_board() {
  extlink_board_type = 0;
  if (probe_ports(kFirstProbe)) {
    extlink_board_type = kBoardFound;
    alert_message(kMsgBoardFound, kAlertInfo);
  }
  if (probe_ports(kSecondProbe)) alert_message(kMsgSecondBoard, kAlertInfo);
  if (!extlink_board_type) return 0;
  light_every_square();
  return 1;
}

// Occupancy bits read 0 when occupied and are stored as 1. Example: the low read with bit 5 clear
// marks board_scan[8 + file], rank 1.
void lpt_scan_column(int file) {
  // Resets the shadow so the latch and half-select writes start from a known pattern.
  lpt_control_shadow = kControlIdle;
  write_data(static_cast<uint8_t>(kDataColumn | file));
  write_control(lpt_control_shadow | kControlLatch);
  write_control((lpt_control_shadow & ~(kControlLatch | kControlLowHalf)) | kControlLowHalf);
  const uint8_t low = read_status();
  write_control(lpt_control_shadow & ~kControlLowHalf);
  const uint8_t high = read_status();
  for (int r = 0; r < 4; ++r) {
    board_scan[r * 8 + file] = (low >> (kStatusFirstSquareBit + r)) & 1 ? 0 : 1;
    board_scan[(r + 4) * 8 + file] = (high >> (kStatusFirstSquareBit + r)) & 1 ? 0 : 1;
  }
}

void lpt_scan_board() {
  for (int file = 0; file < 8; ++file) lpt_scan_column(file);
}

// Example: file 4, rank 1 writes 0x14, then 0x94 with the strobe.
void lpt_led_on(int file, int rank) {
  write_control(kControlLeds);
  write_data(0);
  const uint8_t square = static_cast<uint8_t>((rank << 4) | file);
  write_data(square);
  write_data(square | kDataStrobe);
  write_control(lpt_control_shadow & ~kControlLedMode);
}

// Repeats the last data byte with the strobe, so it depends on lpt_data_shadow still holding the
// last lit square.
void lpt_leds_off() {
  const uint8_t last = lpt_data_shadow;
  write_data(0);
  write_data(last | kDataStrobe);
}

// Scans until the board matches or Esc is pressed; the message opens only on the first mismatch.
// The snapshot is taken from the last scan even when Esc ended a mismatch.
void check_board_setup() {
  if (g_links.get_display_board) g_links.get_display_board(board_program_view);
  bool first = true, shown = false;
  for (;;) {
    lpt_scan_board();
    const bool differs = light_differences();
    if (escape_pressed()) break;
    if (differs && first) {
      alert_message(kMsgSetUpBoard, kAlertStayOpen);
      shown = true;
      first = false;
    }
    if (!differs) break;
  }
  lpt_leds_off();
  std::memcpy(board_last_seen, board_scan, sizeof board_scan);
  board_lifted_square = board_captured_square = kNoBoardSquare;
  if (shown) alert_message(0, kAlertCloseOpen);
  board_move_to_show = 0;
  clear_marks();
}

// Each scan is compared with the check_board_setup snapshot. A piece placed on an empty square, or
// a square refilled where a capture was lifted, ends the move from the lifted square. A lifted
// piece put back clears its mark. Returns 1 only when a legal move results.
int lpt_read_move(Move* out) {
  lpt_scan_board();
  int from = kNoBoardSquare, to = kNoBoardSquare;
  for (int s = 0; s < 64; ++s) {
    const bool now = board_scan[s] != 0, before = board_last_seen[s] != 0;
    if (before && !now) {
      piece_lifted(s);
    } else if (!before && now) {
      if (board_lifted_square != kNoBoardSquare) from = board_lifted_square, to = s;
    } else if (s == board_lifted_square) {
      board_lifted_square = kNoBoardSquare;
      mark(s, 0);
    } else if (s == board_captured_square) {
      if (board_lifted_square != kNoBoardSquare) {
        from = board_lifted_square, to = s;
        break;
      }
      board_captured_square = kNoBoardSquare;
      mark(s, 0);
    }
  }
  if (to == kNoBoardSquare) return 0;
  *out = found_move(from, to);
  clear_marks();
  return *out ? 1 : 0;
}
