/*
 * Reads one game of the foreign collection format into a GameRecord. read_foreign_record
 * descrambles a fixed-size header, reads the player and source texts, then the move bytes. When a
 * set-up position follows, read_setup looks ahead past the comment records to reach it and then
 * seeks back. decode_moves replays each move byte on the db board and reads each flagged move's
 * comment from the stream in order, so the stream position has to follow the moves exactly.
 */
#include "games/foreign_collection.h"

#include <cstdio>
#include <cstring>

#include "games/db_board.h"
#include "games/db_errors.h"
#include "games/record_codecs.h"

namespace {

constexpr int kYearByte = 0, kResultByte = 1, kMoveCountByte = 2, kPlayersLengthByte = 4;
constexpr int kSourceLengthByte = 5, kSetupByte = 10, kCharsetByte = 11;
constexpr uint8_t kLengthBits = 0x3F, kSetupFollows = 0x01, kSetupBlackFirst = 0x02;
constexpr uint8_t kCommentsConverted = 0x40;
constexpr uint8_t kNoMark = 255, kNoText = 255;
constexpr int kMaxText = 126;

// Mark texts are indexed by the comment's move and position mark bytes; index 0 adds nothing.
const char* const kMoveMarks[10] = {"", "!", "?", "!?", "?!", "!!", "??", "#", "\xCA", "\xC7"};
const char* const kPositionMarks[16] = {"",     "+-",   "\xF1", "\xBC", "=",    "\xEC",
                                        "\xC0", "\xC1", "-+",   "\xBD", "\xBF", "\xD1",
                                        "\xCF", "\xD0", "T",    "\xC9"};

// Reads a byte and steps the stream back over it, so on success the position is unchanged.
int peek(CollectionHandle& h, uint8_t* b) {
  if (int e = h.data.read_u8(b)) return e;
  return h.data.seek(h.data.position - 1);
}

int read_comment_text(CollectionHandle& h, std::string* out) {
  uint8_t b;
  if (int e = peek(h, &b)) return e == kDbEnd ? 0 : e;
  if (b == kNoText) return 0;
  uint16_t length;
  if (int e = h.data.read_u16(&length)) return e;
  // A nonzero 16-bit length gives the exact byte count; a zero length means bytes up to a kNoText
  // byte, which stays in the stream. Bytes past kForeignCommentBuffer are read but not kept.
  if (length) {
    for (int i = 0; i < length; ++i) {
      if (int e = h.data.read_u8(&b)) return e;
      if (out->size() < kForeignCommentBuffer) out->push_back(static_cast<char>(b));
    }
    return 0;
  }
  for (;;) {
    if (int e = peek(h, &b)) return e;
    if (b == kNoText) return 0;
    h.data.read_u8(&b);
    if (out->size() < kForeignCommentBuffer) out->push_back(static_cast<char>(b));
  }
}

uint8_t piece_of_code(uint8_t code) {
  static const uint8_t kPieces[16] = {kNoPiece, 5, 4, 1, 2, 3, 0, kNoPiece,
                                      kNoPiece, 11, 10, 7, 8, 9, 6, kNoPiece};
  return kPieces[code & 15];
}

int read_setup(CollectionHandle& h, int comment_records, uint8_t setup, PositionRecord* p) {
  // The start is remembered so that decode_moves can read the same comment records again once the
  // set-up has been taken.
  const long back = h.data.position;
  std::string skipped;
  for (int i = 0; i < comment_records; ++i)
    if (int e = cbf_read_comment(h, &skipped, true)) return e;
  uint8_t b;
  if (int e = peek(h, &b)) return e;
  if (b == 0xFF) h.data.read_u8(&b);
  uint8_t squares[32], number;
  if (int e = h.data.read(squares, 32)) return e;
  if (int e = h.data.read_u8(&number)) return e;
  *p = PositionRecord{};
  for (int i = 0; i < 64; ++i)
    p->squares[i] = piece_of_code(i % 2 == 0 ? squares[i / 2] >> 4 : squares[i / 2] & 15);
  p->side = (setup & kSetupBlackFirst) ? 1 : 0;
  // The counter is the side plus twice the stored number: number 10 with Black first gives 21.
  p->move_counter = static_cast<uint16_t>(p->side + 2 * number);
  return h.data.seek(back);
}

void split_players(const std::string& players, GameRecord* game) {
  const size_t dash = players.find('-');
  std::string white = players.substr(0, dash);
  std::string black = dash == std::string::npos ? "" : players.substr(dash + 1);
  // Only one blank on each side of the first dash is trimmed: "Alpha - Beta" gives "Alpha" and
  // "Beta". With no dash, all of the text is White's.
  if (dash != std::string::npos && !white.empty() && white.back() == ' ') white.pop_back();
  if (!black.empty() && black.front() == ' ') black.erase(0, 1);
  std::snprintf(game->white, sizeof game->white, "%s", white.c_str());
  std::snprintf(game->black, sizeof game->black, "%s", black.c_str());
}

int read_texts(CollectionHandle& h, const uint8_t* header, GameRecord* game, int request) {
  const int players = header[kPlayersLengthByte] & kLengthBits;
  const int source = header[kSourceLengthByte] & kLengthBits;
  uint8_t texts[2 * (kLengthBits + 1)];
  // Both texts are read even when not requested, so that the stream reaches the moves.
  if (int e = h.data.read(texts, players + source)) return e;
  if (!(request & (kRequestNames | kRequestEvent))) return 0;
  foreign_descramble(texts, players + source, static_cast<uint8_t>(players + source),
                     kForeignTextFactor);
  const std::string players_text(reinterpret_cast<char*>(texts), players);
  const std::string source_text(reinterpret_cast<char*>(texts) + players, source);
  if (request & kRequestNames) split_players(players_text.substr(0, kMaxText), game);
  if (request & kRequestEvent)
    std::snprintf(game->event, sizeof game->event, "%s %d", source_text.substr(0, kMaxText).c_str(),
                  header[kYearByte] + 1900);
  return 0;
}

int decode_moves(CollectionHandle& h, const uint8_t* moves, int n, uint8_t charset, GameRecord* game,
                 int request) {
  MoveListBuilder list(game->moves, request & kRequestVariations, h.main_line_limit);
  int entries = 0;
  for (int i = 0; i < n; ++i) {
    if (list.done()) return list.finish();
    const uint8_t b = moves[i];
    if (b == kForeignOpen || b == kForeignClose) {
      if (int e = b == kForeignOpen ? list.open() : list.close()) return e;
      // Variation markers count as entries when variations are kept, so entries - 1 stays the
      // index of the last added move.
      if (!list.skipping() && (request & kRequestVariations)) ++entries;
      continue;
    }
    const bool skipped = list.skipping();
    if (!skipped) {
      Move made;
      if (!db_nth_move(b & 0x7F, &made) || db_move(made)) return kDbBadRecord;
      if (int e = list.add(made)) return e;
      ++entries;
    }
    // A skipped move's comment is still read to keep the stream in step, but it is not stored.
    if ((b & kForeignCommentFlag) && (request & kRequestComments)) {
      std::string text;
      if (int e = cbf_read_comment(h, &text, charset & kCommentsConverted)) return e;
      if (!skipped && !text.empty())
        comment_set(&game->comments, text.c_str(), static_cast<int>(text.size()), entries - 1);
    }
  }
  return list.finish();
}

}  // namespace

void foreign_descramble(uint8_t* block, int n, uint8_t key, uint8_t factor) {
  // Position n (one beyond the block) takes the key itself; nothing is stored there.
  uint8_t k = static_cast<uint8_t>(key * factor);
  // The key is multiplied by the factor before the last byte and again before each earlier byte:
  // with key 5, factor 3 and n 2, 15 is XORed into block[1] and 45 into block[0].
  for (int i = n - 1; i >= 0; --i) {
    block[i] ^= k;
    k = static_cast<uint8_t>(k * factor);
  }
}

uint8_t foreign_comment_char(uint8_t c) {
  switch (c) {
    case 169: return 188;
    case 170: return 192;
    case 172: return 178;
    case 188: return 201;
    case 190: return 199;
    case 189: return 0;
    default: break;
  }
  // A result of 0 ends the comment text at that character in cbf_read_comment.
  if (c >= 192 && c <= 200) return 0;
  static const uint8_t kHigh[20] = {179, 182, 181, 180, 177, 241, 193, 189, 207, 208,
                                    209, 210, 211, 212, 213, 214, 194, 200, 195, 196};
  if (c >= 201 && c <= 220) return kHigh[c - 201];
  return c;
}

int cbf_read_comment(CollectionHandle& h, std::string* text, bool keep_characters) {
  text->clear();
  uint8_t unused, move_mark, position_mark;
  if (int e = h.data.read_u8(&unused)) return e;
  if (int e = h.data.read_u8(&move_mark)) return e;
  if (int e = h.data.read_u8(&position_mark)) return e;
  // When the position mark is kNoMark, its byte is put back; it has the kNoText value, so the text
  // reader stops on it at once.
  if (position_mark == kNoMark) h.data.seek(h.data.position - 1);
  std::string raw;
  if (int e = read_comment_text(h, &raw)) return e;
  std::string marks;
  if (move_mark >= 1 && move_mark <= 9) marks += kMoveMarks[move_mark];
  if (position_mark >= 1 && position_mark <= 15) marks += kPositionMarks[position_mark];
  std::string converted;
  for (char c : raw) {
    const uint8_t mapped = keep_characters ? static_cast<uint8_t>(c)
                                           : foreign_comment_char(static_cast<uint8_t>(c));
    if (mapped == 0) break;
    converted.push_back(static_cast<char>(mapped));
  }
  *text = marks.empty() ? converted : marks + " " + converted;
  return 0;
}

int read_foreign_record(CollectionHandle& h, GameRecord* game, int request) {
  uint8_t header[kForeignHeaderBytes];
  if (int e = h.data.read(header, sizeof header)) return e;
  foreign_descramble(header, kForeignHeaderBytes, kForeignHeaderKey, kForeignTextFactor);
  if (int e = read_texts(h, header, game, request)) return e;
  const uint8_t result = header[kResultByte];
  // Header results 0, 1 and 2 become 3, 1 and 2; any other value becomes 4.
  game->result = result == 0 ? 3 : result == 1 ? 1 : result == 2 ? 2 : 4;
  if (!(request & (kRequestComments | kRequestVariations | kRequestPosition))) return 0;
  // The count is big-endian and one more than the number of move bytes; that count also keys the
  // descrambling of the moves.
  const int n = (header[kMoveCountByte] << 8 | header[kMoveCountByte + 1]) - 1;
  if (n < 0 || n > kForeignMaxMoveBytes) return kDbTooManyMoves;
  uint8_t moves[kForeignMaxMoveBytes + 1];
  if (int e = h.data.read(moves, n)) return e;
  foreign_descramble(moves, n, static_cast<uint8_t>(n + 1), kForeignMoveFactor);
  PositionRecord* p = nullptr;
  if (header[kSetupByte] & kSetupFollows) {
    if (!(request & kRequestPosition)) return kDbPositionRefused;
    // The comment records stored before the set-up are counted from flagged move bytes, with
    // variation markers left out.
    int records = 0;
    for (int i = 0; i < n; ++i)
      if ((moves[i] & kForeignCommentFlag) && moves[i] != kForeignOpen && moves[i] != kForeignClose)
        ++records;
    p = &decoded_position();
    if (int e = read_setup(h, records, header[kSetupByte], p)) return e;
    if (db_set_position(p)) return kDbRecordTooLong;
  } else {
    db_start_position();
  }
  if (int e = decode_moves(h, moves, n, header[kCharsetByte], game, request)) return e;
  game->position = p;
  return 0;
}
