// Test fixtures in the layout of the Chessmaster 4000 program's binary saved games: a banner,
// two names, the start position and move records in the plain or the tagged layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CmgFixture {
  std::string white = "White Player";
  std::string black = "Black Player";
  // Square bytes from a8 along rank 8 down to h1: 16-21 White K Q R B N P, 32-37 Black.
  std::array<uint8_t, 64> board = standard_board();
  bool black_to_move = false;
  bool tagged = false;
  std::vector<uint8_t> moves;  // the bytes from offset 452 up to the layout word

  static std::array<uint8_t, 64> standard_board();
  // A board from a FEN placement.
  static std::array<uint8_t, 64> board_from_fen(const std::string& placement);

  // Plain layout: a move record. Tagged layout: "M" and a move record, or "T" and a count.
  void record(const std::string& coordinate, uint16_t value = 0, int promotion = 0);
  void tag_move(const std::string& coordinate, uint16_t value = 0, int promotion = 0);
  void tag_variation(uint16_t n);
  void end_of_list();  // a move of 0

  std::string bytes() const;
};

// Move bits of a coordinate text: to file 0-2, to row 3-5, from file 6-8, from row 9-11
// (row 0 = rank 8), promotion 12-14.
uint16_t cmg_move(const std::string& coordinate, int promotion = 0);
