// The foreign collection format (.CBF data, .CBI index), read only: scrambled 14-byte record
// headers, a players text and a source text, one-byte move ordinals in generation order with
// variation marks, comment records with move and position marks, and an optional set-up
// position of 4-bit square codes.
#pragma once

#include <cstdint>
#include <string>

#include "games/collection_file.h"

constexpr int kForeignHeaderBytes = 14;
constexpr uint8_t kForeignHeaderKey = 119, kForeignTextFactor = 3, kForeignMoveFactor = 7;
constexpr int kForeignMaxMoveBytes = 1023;
constexpr uint8_t kForeignOpen = 255, kForeignClose = 128, kForeignCommentFlag = 0x80;
constexpr size_t kForeignCommentBuffer = 512;

// De-scrambles a block from one byte beyond its end towards its start: byte i of an n-byte
// block is XORed with key x factor^(n - i) (8-bit arithmetic). Used for the header
// (key 119, factor 3), the texts (key = their length, factor 3) and the moves (key = their
// count + 1, factor 7: we use the same alignment as the other two blocks for the moves).
void foreign_descramble(uint8_t* block, int n, uint8_t key, uint8_t factor);

// The reader of format 7 (the record at the data position).
int read_foreign_record(CollectionHandle& handle, GameRecord* game, int request);
// One comment record: the move mark, the position mark, a blank and the converted text (just
// the text without marks). Returns 0 or a read error.
int cbf_read_comment(CollectionHandle& handle, std::string* text, bool keep_characters);
// The comment character map (0 ends the text).
uint8_t foreign_comment_char(uint8_t c);
