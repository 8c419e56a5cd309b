// Record codecs of the own collection formats: 1 (plain texts and 12-bit square codes),
// 3 (dictionary names and destination-ordinal move bytes; read only) and 6 (dictionary names
// and generation-order move indexes, Huffman coded), and the pieces they share: the request
// bits, the comment records, the move-list builder that follows variations on the rules board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "games/collection_file.h"
#include "games/db_board.h"
#include "games/packed_game.h"

// Decode request bits.
constexpr int kRequestNames = 0x01;     // format 1: all three texts
constexpr int kRequestEvent = 0x02;
constexpr int kRequestResult = 0x04;
constexpr int kRequestMoves = 0x08;     // moves and position
constexpr int kRequestComments = 0x10;
constexpr int kRequestVariations = 0x20;
constexpr int kRequestPosition = 0x40;  // keep the set-up position
constexpr int kRequestAll = 0x7F;
constexpr int kRequestHeader = kRequestNames | kRequestEvent | kRequestResult;

constexpr int kMaxRecordBody = 2564;  // formats 3 and 6
constexpr int kMaxCodedBody = 2048;   // format 6's Huffman stream
constexpr int kMaxFormat1CodeBytes = 2046;
constexpr size_t kMaxCommentBytes = 255;
constexpr const char* kCommentCutMark = "...";

// Installs the reader and writer of the handle's format: 0, or 17 for formats 2, 4, 5 and
// unknown ones (no codec exists for them).
int install_record_codec(CollectionHandle& handle);

// Game n decoded into a record (its comment list freed first; a position is kept in storage
// of the codec, valid until the next read): 0 or an error.
int read_collection_game(CollectionHandle& handle, int n, GameRecord* game, int request);
// Codes the game whole, then appends its index entry and the record: 0 or an error (42 for a
// format without a writer); on an error before the index entry nothing is written.
int write_collection_game(CollectionHandle& handle, const GameRecord& game);
// The reader of the handle's format into a PackedGame at `head` (8-aligned) within
// [head, end): 0, 7 when it does not fit, or the reader's error.
int read_record_packed(CollectionHandle& handle, PackedGame* head, const uint8_t* end,
                       int request);

// ---------------------------------------------------------------- shared pieces
// Comment records after a record: per comment the entry (one byte below 128, else two with
// bit 7 set), a length byte and the text; 255 ends them. Texts longer than 255 bytes are cut
// and end with "...".
void encode_comments(const CommentNode* comments, std::vector<uint8_t>& out);
int read_comments(CollectionHandle& handle, GameRecord* game, bool keep);
// The comment text as stored: cut to 255 bytes with the cut mark.
std::string stored_comment_text(const std::string& text);

// Builds a move list while a record is read: markers follow the replay rule on the rules
// board (an opening marker takes the last move back, a closing one takes the variation back
// and makes the replaced move again). Without variations their moves are skipped (the caller
// asks skipping()) and the markers only count the level. Errors: 17 for a marker that does
// not fit or nesting beyond 99, 22 when the list is full.
class MoveListBuilder {
 public:
  MoveListBuilder(Move* list, bool keep_variations, int main_line_limit = 0);
  bool skipping() const { return !keep_ && level_ > 0; }
  // The main line has reached the limit: the reader may stop.
  bool done() const { return limit_ > 0 && level_ == 0 && count_ >= limit_; }
  int open();
  int close();
  int add(Move made);  // a move just made on the rules board
  int finish();        // 17 when a variation is still open; terminates the list
  int level() const { return level_; }

 private:
  int append(Move entry);
  Move* list_;
  bool keep_;
  int count_ = 0;
  int level_ = 0;
  int base_ = 0;
  int limit_ = 0;
  Move replaced_[kMaxVariationDepth + 1] = {};
  int made_[kMaxVariationDepth + 1] = {};
};

// Walks a game's list for a writer: the start position is set (21 refused), on_marker(1 or 2)
// is called for each marker after the replay rule was applied, on_move(word) must code the
// move and make it on the rules board (0 or an error). 17 for markers that do not fit or
// nesting beyond 99.
template <class OnMove, class OnMarker>
int walk_game_for_write(const GameRecord& game, OnMove&& on_move, OnMarker&& on_marker) {
  if (game.position ? db_set_position(game.position) : (db_start_position(), 0))
    return 21;
  Move replaced[kMaxVariationDepth + 1];
  int made[kMaxVariationDepth + 1] = {};
  int level = 0;
  for (int i = 0; i < kGameListSize && game.moves[i]; ++i) {
    const Move entry = game.moves[i];
    if (is_variation_open(entry)) {
      if (level >= kMaxVariationDepth || db_moves_made() == 0) return 17;
      replaced[++level] = db_last_move();
      made[level] = 0;
      db_unmove();
      if (int e = on_marker(1)) return e;
    } else if (is_variation_close(entry)) {
      if (level == 0) return 17;
      for (int k = 0; k < made[level]; ++k) db_unmove();
      if (db_move(replaced[level--])) return 17;
      if (int e = on_marker(2)) return e;
    } else {
      if (int e = on_move(entry)) return e;
      ++made[level];
    }
  }
  return level ? 17 : 0;
}

// The ordinal (0-based) of a move in generation order on the rules board, -1 when not
// generated; the generated word goes to `word` when given. Makes nothing.
int generated_index(Move move, Move* word = nullptr);

// ---------------------------------------------------------------- the formats
int read_format1(CollectionHandle& handle, GameRecord* game, int request);
int write_format1(CollectionHandle& handle, const GameRecord& game, std::vector<uint8_t>& out);
int read_format3(CollectionHandle& handle, GameRecord* game, int request);
// Format 3 has no writer in the program; this coder makes such records for tools and tests.
int encode_format3(CollectionHandle& handle, const GameRecord& game, std::vector<uint8_t>& out);
int read_format6(CollectionHandle& handle, GameRecord* game, int request);
int write_format6(CollectionHandle& handle, const GameRecord& game, std::vector<uint8_t>& out);
// The byte stream of a format-6 record before Huffman coding (position and moves).
int format6_byte_stream(const GameRecord& game, std::vector<uint8_t>& out);

// Storage of the position the last read decoded.
PositionRecord& decoded_position();
