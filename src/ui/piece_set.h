// Piece sets: loading the chosen 2D and 3D sets and the black-and-white set, placing their
// images in the image table, replacing a set that fails by the smallest set on disk, and
// cutting the letter sprites.
#pragma once

#include <cstdint>
#include <string>

#include "ui/piece_set_format.h"

struct Image;
namespace dos {
class File;
}

struct PieceSetHeader {
  uint8_t bytes[kPieceSetHeaderSize];
  int Word(int offset) const { return int16_t(bytes[offset] | (bytes[offset + 1] << 8)); }
};

extern PieceSetHeader piece_set_header_2d;
extern PieceSetHeader piece_set_header_3d;
extern uint8_t piece_set_palette_2d[768];
extern uint8_t piece_set_palette_3d[768];
extern uint8_t layout_style_3d;  // 0-4, see ui/board_3d.h

// The mono set: its eight colours (screen entries 2-9) and images.
extern uint8_t mono_colours[24];
extern Image* mono_images[kMonoImageCount];

extern Image* board_picture_2d;
extern Image* board_picture_3d;
// Largest piece image size of each set.
extern int largest_piece_width_2d, largest_piece_height_2d;
extern int largest_piece_width_3d, largest_piece_height_3d;

extern uint8_t graphics_ready;
extern uint8_t sprite_font;
extern int letter_height;
extern uint8_t no_background_texture;

// The chosen sets (paths in the piece-set folder `piece_set_folder`, preferences of the player
// profile).
constexpr int kPieceSetNameSize = 80;
extern char piece_set_2d_name[kPieceSetNameSize];
extern char piece_set_3d_name[kPieceSetNameSize];

// The chosen 3D set is opened with the 2D set and loaded unless 3D sets are off.
constexpr bool kThreeDSetsAvailable = true;
// No 3D sets are loaded: the "no_3d" option or low memory.
bool ThreeDSetsOff();

void LoadPieceSets();
int LoadChosenSets();
int LoadPieceSetFile(dos::File& file, bool is2d);
void LoadMonoSet();
// Path (folder, backslash, name) of the smallest file matching "folder\pattern", or "".
std::string FindSmallestFile(const std::string& pattern);
int CutLetterSprites();
void FreeBoardPictures();
void FreeMonoImages();
