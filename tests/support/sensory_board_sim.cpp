/*
 * Simulates the sensory board behind the platform's port reads and writes. The constructor
 * attaches the object as the port device; out() turns data and control writes into state changes
 * and in() answers from that state. Control writes keep the previous control byte for probe arming
 * and take the selected column's sensors when the latch bit rises. Data writes select a column,
 * light a square or put all lights out, depending on the LED mode bit. The occupancy grid, filled
 * by set_position, put and lift, is what each scan reads.
 */
#include "support/sensory_board_sim.h"

#include <cctype>

namespace test_support {

namespace {

constexpr uint8_t kProbeHigh = 11;
constexpr uint8_t kArmFirst = 9;
constexpr uint8_t kArmSecond = 3;
constexpr uint8_t kStatusProbe = 0x08;
constexpr uint8_t kWireInverted = 0x80;
constexpr uint8_t kStrobe = 0x80;
constexpr uint8_t kColumnSelect = 0x08;
constexpr uint8_t kLatch = 0x04;
constexpr uint8_t kLowHalf = 0x01;
constexpr uint8_t kLedMode = 0x08;

}  // namespace

SensoryBoardSim::SensoryBoardSim(uint16_t base, int kind) : base_(base), kind_(kind) {
  platform::attach_port_device(this);
}

SensoryBoardSim::~SensoryBoardSim() {
  // Detaches only if this object is still the attached device, so a newer simulator that was
  // attached later stays in place.
  if (platform::port_device() == this) platform::attach_port_device(nullptr);
}

void SensoryBoardSim::clear() {
  for (bool& o : occupied_) o = false;
}

void SensoryBoardSim::set_position(const char* fen) {
  clear();
  int rank = 7, file = 0;
  // Parsing stops at the first blank, so a whole FEN can be given; any piece letter just marks its
  // square occupied.
  for (const char* p = fen; *p && *p != ' '; ++p) {
    if (*p == '/') {
      --rank;
      file = 0;
    } else if (std::isdigit(static_cast<unsigned char>(*p))) {
      file += *p - '0';
    } else {
      occupied_[rank * 8 + file++] = true;
    }
  }
}

int SensoryBoardSim::lit_count() const {
  int n = 0;
  for (bool l : lit_) n += l;
  return n;
}

uint8_t SensoryBoardSim::in(uint16_t port) {
  if (!ours(port)) return 0xFF;
  if (port == base_ + 1) return status();
  // The control port reads back the last control byte written.
  return port == base_ ? data_ : control_;
}

uint8_t SensoryBoardSim::status() const {
  uint8_t value = 0;
  // Arming needs the control byte just before the current 11 to be 9 (first kind) or 3 (second
  // kind); a different byte in between disarms it.
  const bool armed = (previous_control_ == kArmFirst && (kind_ & 1)) ||
                     (previous_control_ == kArmSecond && (kind_ & 2));
  if (control_ == kProbeHigh && armed) value |= kStatusProbe;
  const int first_rank = (control_ & kLowHalf) ? 0 : 4;
  for (int r = 0; r < 4; ++r) {
    const bool full = taken_ && ((sensors_ >> (first_rank + r)) & 1);
    // Example: control bit 0 set, sensors_ 0b0001 (only rank 1 occupied): bit 4 stays clear, bits
    // 5-7 set give 0xE0, and the XOR gives 0x60.
    if (!full) value |= static_cast<uint8_t>(1 << (4 + r));
  }
  return value ^ kWireInverted;
}

void SensoryBoardSim::out(uint16_t port, uint8_t value) {
  if (!ours(port)) return;
  if (port == base_) write_data(value);
  else if (port == base_ + 2) write_control(value);
}

void SensoryBoardSim::write_data(uint8_t value) {
  const uint8_t before = data_;
  data_ = value;
  if (control_ & kLedMode) {
    // Only a rising bit 7 lights a square, so repeating the same byte lights nothing new. Example:
    // 0x94 after a byte with bit 7 clear lights rank 1, file 4, index 12 (e2).
    if (!(before & kStrobe) && (value & kStrobe)) {
      const int square = ((value >> 4) & 7) * 8 + (value & 7);
      lit_[square] = true;
      lit_history_.push_back(square);
    }
    return;
  }
  if (!(value & kStrobe)) return;
  // A 0 byte arms the lights-out; any strobed byte after it clears every light.
  if (before == 0) {
    for (bool& l : lit_) l = false;
    ++lights_out_;
  } else if (value & kColumnSelect) {
    column_ = value & 7;
    taken_ = false;
    // on_scan runs before the latch is raised, so squares the scripted user changes are already
    // seen in this scan.
    if (column_ == 0 && on_scan) on_scan(*this);
  }
}

void SensoryBoardSim::write_control(uint8_t value) {
  const bool raised = !(control_ & kLatch) && (value & kLatch);
  previous_control_ = control_;
  control_ = value;
  // Nothing is taken before a column has been selected (column_ starts at -1) or while in LED
  // mode.
  if (raised && column_ >= 0 && !(value & kLedMode)) {
    sensors_ = 0;
    for (int r = 0; r < 8; ++r)
      if (occupied_[r * 8 + column_]) sensors_ |= static_cast<uint8_t>(1 << r);
    taken_ = true;
    ++columns_scanned_;
  }
}

}  // namespace test_support
