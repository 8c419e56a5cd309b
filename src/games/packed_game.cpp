/*
 * Copies a game record into one caller-given byte block and back again. pack_game reserves the
 * head slot first. A cursor then places the move list, the three name texts, an optional position
 * and the comment chain behind the head, rounding each piece up to 8 bytes. The head is written
 * only at the end, so a pack that does not fit leaves the head's bytes unwritten. game_from_packed
 * fills a record from a head: it copies texts up to 127 characters, moves up to the record's list
 * size and, on request, the comments as fresh copies.
 */
#include "games/packed_game.h"

#include <cstring>

namespace {

// Hands out 8-aligned pieces of a block; null when the block is used up.
class BlockCursor {
 public:
  BlockCursor(uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}
  void* take(size_t n) {
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
    const size_t rounded = (n + kPackedAlign - 1) & ~(kPackedAlign - 1);
    // After one failure `at_` stays null, so every later take fails too and a single check at the
    // end catches them all.
    if (!at_ || static_cast<size_t>(end_ - at_) < rounded) {
      at_ = nullptr;
      return nullptr;
    }
    void* p = at_;
    at_ += rounded;
    return p;
  }
  const char* text(const char* s, size_t n) {
    char* p = static_cast<char*>(take(n + 1));
    if (!p) return nullptr;
    std::memcpy(p, s, n);
    p[n] = 0;
    return p;
  }
  uint8_t* at() const { return at_; }

 private:
  uint8_t* at_;
  const uint8_t* end_;
};

void copy_text(char* out, const char* text) {
  // A null text is copied as empty; `out` needs 128 bytes.
  const size_t n = strnlen(text ? text : "", 127);
  std::memcpy(out, text ? text : "", n);
  out[n] = 0;
}

}  // namespace

int pack_game(PackedGame* head, const GameRecord& game, const uint8_t* end) {
  uint8_t* start = reinterpret_cast<uint8_t*>(head);
  BlockCursor cursor(start, end);
  if (!cursor.take(sizeof(PackedGame))) return 7;
  PackedGame packed{};
  // One more entry holds the terminating 0.
  const int moves = move_list_length(game.moves);
  Move* list = static_cast<Move*>(cursor.take((moves + 1) * sizeof(Move)));
  // A failed take leaves the moves null; the check after the comments reports it.
  if (list) {
    std::memcpy(list, game.moves, moves * sizeof(Move));
    list[moves] = 0;
  }
  packed.moves = list;
  packed.white = cursor.text(game.white, strnlen(game.white, 127));
  packed.black = cursor.text(game.black, strnlen(game.black, 127));
  packed.event = cursor.text(game.event, strnlen(game.event, 127));
  packed.result = game.result;
  if (game.position) {
    auto* p = static_cast<PositionRecord*>(cursor.take(sizeof(PositionRecord)));
    if (p) *p = *game.position;
    packed.position = p;
  }
  const PackedComment** link = &packed.comments;
  for (const CommentNode* c = game.comments; c; c = c->next) {
    auto* node = static_cast<PackedComment*>(cursor.take(sizeof(PackedComment)));
    const char* text = cursor.text(c->text.data(), c->text.size());
    // A comment that does not fit stops at once, because the chain cannot be linked without its
    // node.
    if (!node || !text) return 7;
    *node = PackedComment{c->entry, nullptr, text};
    *link = node;
    link = &node->next;
  }
  if (!cursor.at()) return 7;
  // Every piece is a multiple of 8, so the size is too.
  packed.size = static_cast<uint32_t>(cursor.at() - start);
  *head = packed;
  return 0;
}

void game_from_packed(GameRecord* game, const PackedGame& packed, PositionRecord* position_store,
                      bool with_comments) {
  comments_free(&game->comments);
  copy_text(game->white, packed.white);
  copy_text(game->black, packed.black);
  copy_text(game->event, packed.event);
  game->result = packed.result;
  game->position = nullptr;
  if (packed.position && position_store) {
    *position_store = *packed.position;
    game->position = position_store;
  }
  int n = 0;
  // The last list slot is kept for the terminating 0, and the rest of the list is zeroed behind
  // the copied moves.
  for (const Move* m = packed.moves; m && *m && n < kGameListSize - 1; ++m) game->moves[n++] = *m;
  std::memset(game->moves + n, 0, (kGameListSize - n) * sizeof(Move));
  if (!with_comments) return;
  for (const PackedComment* c = packed.comments; c; c = c->next)
    comment_set(&game->comments, c->text, static_cast<int>(std::strlen(c->text)), c->entry);
}
