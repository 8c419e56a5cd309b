/*
 * Binds each collection format to its record reader and writer, and holds what the codecs share:
 * comment coding, a move-list builder that follows variations on the rules board, and a move's
 * generation index. install_record_codec sets a handle's reader and writer; the read and write
 * functions below go through them.
 */
#include "games/record_codecs.h"

#include <cstring>

#include "games/db_errors.h"
#include "games/foreign_collection.h"

namespace {

GameRecord scratch_record;
PositionRecord position_store;

int no_writer(CollectionHandle&, const GameRecord&, std::vector<uint8_t>&) { return kDbNoWriter; }

void clear_game(GameRecord* game) {
  comments_free(&game->comments);
  game->white[0] = game->black[0] = game->event[0] = 0;
  game->result = 0;
  game->position = nullptr;
  std::memset(game->moves, 0, sizeof game->moves);
}

}  // namespace

PositionRecord& decoded_position() { return position_store; }

int install_record_codec(CollectionHandle& h) {
  switch (h.format) {
    case 1:
      h.reader = read_format1, h.writer = write_format1, h.format_flags = kFormatFlagsPlain;
      return 0;
    case 3:
      h.reader = read_format3, h.writer = no_writer, h.format_flags = kFormatFlagsPlain;
      h.read_only = true;
      return 0;
    case 6:
      h.reader = read_format6, h.writer = write_format6, h.format_flags = kFormatFlagsHuffman;
      return 0;
    case kForeignFormat:
      h.reader = read_foreign_record, h.writer = no_writer, h.format_flags = kFormatFlagsForeign;
      h.read_only = true;
      return 0;
    default:
      return kDbBadRecord;  // 2, 4 and 5 were never written by this program
  }
}

int read_collection_game(CollectionHandle& h, int n, GameRecord* game, int request) {
  clear_game(game);
  if (int e = seek_game(h, n)) return e;
  const int e = h.reader(h, game, request);
  // The game is cleared before the seek and again after a failed read, so a caller never keeps a
  // half-read game.
  if (e) clear_game(game);
  return e;
}

int write_collection_game(CollectionHandle& h, const GameRecord& game) {
  std::vector<uint8_t> bytes;
  if (int e = h.writer(h, game, bytes)) return e;
  // The writer fills the bytes before the frame is appended, so a game it refuses adds no frame.
  if (int e = append_record_frame(h)) return e;
  return h.data.write(bytes.data(), bytes.size());
}

int read_record_packed(CollectionHandle& h, PackedGame* head, const uint8_t* end, int request) {
  clear_game(&scratch_record);
  int e = h.reader(h, &scratch_record, request);
  if (!e) e = pack_game(head, scratch_record, end);
  comments_free(&scratch_record.comments);
  return e;
}

// ---------------------------------------------------------------- comments
std::string stored_comment_text(const std::string& text) {
  if (text.size() <= kMaxCommentBytes) return text;
  const size_t mark = std::strlen(kCommentCutMark);
  return text.substr(0, kMaxCommentBytes - mark) + kCommentCutMark;
}

void encode_comments(const CommentNode* comments, std::vector<uint8_t>& out) {
  for (const CommentNode* c = comments; c; c = c->next) {
    if (c->entry < 0 || c->text.empty()) continue;
    if (c->entry < 0x80) {
      out.push_back(static_cast<uint8_t>(c->entry));
    } else {
      // Entries of 0x80 and up take two bytes, the high byte flagged with 0x80: entry 300 (0x12C)
      // is written 0x81 0x2C.
      out.push_back(static_cast<uint8_t>(0x80 | (c->entry >> 8)));
      out.push_back(static_cast<uint8_t>(c->entry));
    }
    const std::string text = stored_comment_text(c->text);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  out.push_back(0xFF);
}

int read_comments(CollectionHandle& h, GameRecord* game, bool keep) {
  for (;;) {
    uint8_t first, second = 0, length;
    if (int e = h.data.read_u8(&first)) return e;
    if (first == 0xFF) return 0;
    if ((first & 0x80) && h.data.read_u8(&second)) return kDbRead;
    const int entry = (first & 0x80) ? ((first & 0x7F) << 8 | second) : first;
    if (int e = h.data.read_u8(&length)) return e;
    char text[256];
    if (int e = h.data.read(text, length)) return e;
    // The text is read before the entry is checked, and with keep false it is read and dropped, so
    // the stream moves on to the next comment.
    if (entry >= kGameMaxEntries) return kDbLocked;  // a comment entry that no list has
    if (keep) comment_set(&game->comments, text, length, entry);
  }
}

// ---------------------------------------------------------------- move lists
MoveListBuilder::MoveListBuilder(Move* list, bool keep_variations, int main_line_limit)
    : list_(list), keep_(keep_variations), base_(db_moves_made()),
      limit_(keep_variations ? 0 : main_line_limit) {}

int MoveListBuilder::append(Move entry) {
  // One slot is kept for the 0 that finish writes.
  if (count_ >= kGameListSize - 1) return kDbRecordTooLong;
  list_[count_++] = entry;
  return 0;
}

int MoveListBuilder::open() {
  if (level_ >= kMaxVariationDepth) return kDbBadRecord;
  if (!keep_) {
    ++level_;
    return 0;
  }
  // A variation replaces a move, so a move must have been made since the builder started; it is
  // taken back and kept in replaced_, numbered from level 1, and marker 1 goes into the list.
  if (db_moves_made() <= base_) return kDbBadRecord;
  replaced_[++level_] = db_last_move();
  made_[level_] = 0;
  db_unmove();
  return append(1);
}

int MoveListBuilder::close() {
  if (level_ == 0) return kDbBadRecord;
  if (!keep_) {
    --level_;
    return 0;
  }
  // The variation's moves are taken back and the replaced move replayed, so the line above goes on
  // from the position after it; marker 2 closes the variation in the list.
  for (int k = 0; k < made_[level_]; ++k) db_unmove();
  if (db_move(replaced_[level_--])) return kDbBadRecord;
  return append(2);
}

int MoveListBuilder::add(Move made) {
  ++made_[level_];
  return append(made);
}

int MoveListBuilder::finish() {
  list_[count_] = 0;
  return level_ ? kDbBadRecord : 0;
}

int generated_index(Move move, Move* word) {
  // The index counts moves in db_for_each_move order up to the first whose squares and promotion
  // bits match; -1 when none does.
  int index = 0;
  const Move key = move & kMoveSquaresPromo;
  const bool found = db_for_each_move([&](Move m) {
    if ((m & kMoveSquaresPromo) == key) {
      if (word) *word = m;
      return true;
    }
    ++index;
    return false;
  });
  return found ? index : -1;
}
