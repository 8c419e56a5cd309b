// A sensory board on a parallel port, as the program's port routines expect it to answer:
//
// - Probes: status bit 3 reads 1 only right after control 11 was written following the
//   board's arming pattern (control 9 for a board of the first kind, 3 for the second); at
//   every other time it reads 0. Ports of other bases read 0xFF (nothing attached).
// - Scanning: with control bit 3 clear, a data byte with bits 7 and 3 set selects column
//   (data & 7). Raising control bit 2 takes the column's sensors; control bit 0 then chooses
//   ranks 1-4 (set) or 5-8 (clear) on status bits 4-7, a bit reading 0 for an occupied square.
//   Bit 7 goes over the wire inverted. Status read before the sensors were taken shows an
//   empty column.
// - Lights: with control bit 3 set, data rising from bit 7 clear to bit 7 set lights the square
//   ((data >> 4) & 7, data & 7) (rank, file); lit squares stay lit together. With control bit 3
//   clear, a data byte with bit 7 set written right after a data byte 0 puts every light out.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"

namespace test_support {

class SensoryBoardSim : public platform::PortDevice {
 public:
  // `kind`: 1 answers the first probe, 2 the second, 3 both, 0 none.
  explicit SensoryBoardSim(uint16_t base = 0x378, int kind = 1);
  ~SensoryBoardSim() override;

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // Squares by name ("e4") or index (rank x 8 + file).
  void put(const char* square) { occupied_[index(square)] = true; }
  void lift(const char* square) { occupied_[index(square)] = false; }
  bool occupied(const char* square) const { return occupied_[index(square)]; }
  void set_occupied(int square, bool on) { occupied_[square] = on; }
  // The pieces of a FEN's board field.
  void set_position(const char* fen);
  void clear();

  bool lit(const char* square) const { return lit_[index(square)]; }
  int lit_count() const;
  // Every square lit so far, in order (indices).
  const std::vector<int>& lit_history() const { return lit_history_; }
  int lights_out() const { return lights_out_; }
  // Columns whose sensors were taken.
  int columns_scanned() const { return columns_scanned_; }
  // Called each time column a is selected (the start of a board scan): a scripted user acts.
  std::function<void(SensoryBoardSim&)> on_scan;

  static int index(const char* square) { return (square[1] - '1') * 8 + (square[0] - 'a'); }

 private:
  bool ours(uint16_t port) const { return port >= base_ && port <= base_ + 2; }
  uint8_t status() const;
  void write_data(uint8_t value);
  void write_control(uint8_t value);

  uint16_t base_;
  int kind_;
  uint8_t data_ = 0, control_ = 0, previous_control_ = 0;
  int column_ = -1;
  bool taken_ = false;
  uint8_t sensors_ = 0;  // bit r: rank r of the taken column occupied
  bool occupied_[64] = {};
  bool lit_[64] = {};
  std::vector<int> lit_history_;
  int lights_out_ = 0;
  int columns_scanned_ = 0;
};

}  // namespace test_support
