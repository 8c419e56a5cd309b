// The test-position files (DATAFILE\new.pos, DATAFILE\BT2630.pos): a header line with the
// number of positions, then one line per position: FEN placement, side letter, the solution
// in four coordinate characters and a nine-character label.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/move.h"
#include "games/position_record.h"

namespace dos {
class File;
}

// The open test file: a stream opened for reading that the suite code hands over (it is
// rewound and read up to the wanted line at every read), or the file's text.
void testpos_attach_stream(std::unique_ptr<dos::File> stream);
void testpos_attach_text(std::string_view text);
void testpos_detach();

// The last position read, its solution (square codes, no flags) and texts.
extern PositionRecord testpos_record;
extern Move testpos_solution;
extern char testpos_solution_text[5];
extern char testpos_label[10];

// Position n (0: the standard start less the odds pieces), or null for a missing or
// malformed line or when no file is attached. The placement is written with the piece letters
// of the program's language.
const PositionRecord* testpos_read(int n);
int testpos_count();
int testpos_bt_value();
int testpos_is_random();
std::string testpos_title();
// Makes position n the current game's start: 1, or 0 when it cannot (reported).
int testpos_setup(int n);
