// Test-only writer of the foreign collection format (.CBF/.CBI), built from the format's
// description, to test the reader against: scrambled headers, texts and move blocks, comment
// records, a set-up position and the index with its head entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_game_dir.h"

struct CbfGame {
  std::string players, source;
  int year = 1990;
  int result = 2;                  // 0 Black won, 1 draw, 2 White won, else none
  std::vector<uint8_t> moves;      // ordinals (| 0x80 with a comment), 255 open, 128 close
  std::vector<std::vector<uint8_t>> comment_records;  // raw, in the order of the flagged moves
  bool setup = false, black_first = false, comments_converted = false;
  uint8_t squares[32] = {};        // 4-bit codes, a1 high nibble first
  uint8_t move_number = 1;
};

// A comment record: unused byte, move mark, position mark (255 none), then a length and text.
std::vector<uint8_t> cbf_comment_record(uint8_t move_mark, uint8_t position_mark,
                                        const std::string& text);
// The 1-based generation ordinals of a line of coordinate moves from the standard start.
std::vector<uint8_t> cbf_ordinals(const char* line);
// Writes NAME.CBF and NAME.CBI into the directory.
void write_cbf(const test_support::TempDir& dir, const std::string& name,
               const std::vector<CbfGame>& games);
