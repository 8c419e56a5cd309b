// Format 1: frame mark, a little-endian length, three plain texts, a flag byte, the position
// (64 squares and the side), a little-endian count of code bytes and 12-bit square codes
// packed from the lowest bit up; then the comment records.
#include <cstring>

#include "games/db_errors.h"
#include "games/record_codecs.h"

namespace {

// The frame mark is the first byte of every record, and read_format1 rejects a record that starts
// with any other byte.
constexpr uint8_t kFrameMark = 0xF6;
// The flag byte holds the result in its low three bits, then one bit telling whether a position
// follows and one telling whether comment records follow.
constexpr uint8_t kResultBits = 0x07, kFlagPosition = 0x08, kFlagComments = 0x10;
// Move codes are from + 64 * to over squares 0..63, so a real move has from != to. The special
// codes are multiples of 65, where from equals to: 0 = (0,0), 65 = (1,1), 130 = (2,2), and
// promotions from 195 up to 390.
constexpr int kEndCode = 0, kOpenCode = 65, kCloseCode = 130, kFirstPromotionCode = 195;
constexpr int kSpecialStep = 65;  // special codes have from = to: k x 65
// Position part: the 64 square bytes, then the side byte; read_format1 reads all of them in one
// call.
constexpr int kPositionBytes = 65;

// Square number rank * 8 + file; cell_of turns it back, so square 10 is file 2 of rank 1.
int square_of(uint16_t cell) { return cell_rank(cell) * 8 + cell_file(cell); }
uint16_t cell_of(int square) { return cell_offset(square % 8, square / 8); }

// For a move from square 12 to square 28 the code is 12 + 64 * 28 = 1804, which stays within 12
// bits while both squares are below 64.
int move_code(Move m) { return square_of(move_from_cell(m)) + 64 * square_of(move_to(m) & 0x0F70); }

// Overwrites two bytes that are already in out, low byte first; write_format1 uses it for the
// length bytes at offsets 1 and 2, which it first writes as zero.
void put_le16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes a count byte and then at most 127 characters, with no terminator; a longer text is cut,
// so the count always fits in one byte.
void put_text(std::vector<uint8_t>& out, const char* text) {
  const size_t n = strnlen(text, 127);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), text, text + n);
}

// Flattens the move list into codes: one per move, an extra promotion code after a promoted move,
// open and close codes around variations, and a final end code. level tracks the depth, and
// nesting deeper than kMaxVariationDepth, a close without an open, or a variation still open at
// the end gives kDbBadRecord.
int game_codes(const GameRecord& game, std::vector<uint16_t>& codes) {
  int level = 0;
  for (int i = 0; i < kGameListSize && game.moves[i]; ++i) {
    const Move m = game.moves[i];
    if (is_variation_open(m)) {
      if (++level > kMaxVariationDepth) return kDbBadRecord;
      codes.push_back(kOpenCode);
    } else if (is_variation_close(m)) {
      if (--level < 0) return kDbBadRecord;
      codes.push_back(kCloseCode);
    } else {
      codes.push_back(static_cast<uint16_t>(move_code(m)));
      // The low two bits of the move pick the promotion, stored as 195 + 65 * k so that
      // decode_codes sees from = to and tells it apart from a move.
      if (move_from(m) & kMovePromotion)
        codes.push_back(static_cast<uint16_t>(kFirstPromotionCode + kSpecialStep * (m & 3)));
    }
  }
  codes.push_back(kEndCode);
  return level ? kDbBadRecord : 0;
}

// Reads the 12-bit codes of a byte string one after the other.
class CodeReader {
 public:
  CodeReader(const uint8_t* bytes, int size) : bytes_(bytes), size_(size) {}
  // Code k starts at bit 12 * k and spans bytes bit / 8 and bit / 8 + 1, so it is refused unless
  // byte (bit + 11) / 8 lies below size_. Example: code 1 starts at bit 12, takes the top four
  // bits of byte 1 and all of byte 2, and needs size_ of at least 3.
  bool next(int* code) {
    const int bit = 12 * index_;
    if ((bit + 11) / 8 >= size_) return false;
    const int v = bytes_[bit / 8] | bytes_[bit / 8 + 1] << 8;
    *code = (v >> (bit % 8)) & 0xFFF;
    ++index_;
    return true;
  }

 private:
  const uint8_t* bytes_;
  int size_;
  // Counts the codes already read; it advances only on success.
  int index_ = 0;
};

// A move of squares and promotion checked against the legal moves and made.
int make_checked(Move* word) {
  Move* legal;
  // db_resolve_move checks the word against the current legal moves. A failed resolve and a failed
  // db_move both give kDbBadRecord. On success the move is played, so the next code is read in the
  // new position.
  db_legal_moves(&legal, true);
  if (db_resolve_move(word, legal)) return kDbBadRecord;
  return db_move(*word) ? kDbBadRecord : 0;
}

// Replays the codes from the current position. A move code waits in pending until the next code
// shows whether a promotion follows, and only then does flush check it, make it and add it to
// list. While list is skipping, moves are neither kept nor made. Returns list.finish() at the end
// code, or once the list is done with nothing pending. Returns kDbBadRecord if the bytes run out
// first.
int decode_codes(const uint8_t* bytes, int size, GameRecord* game, bool variations, int limit) {
  MoveListBuilder list(game->moves, variations, limit);
  CodeReader reader(bytes, size);
  Move pending = 0;
  auto flush = [&]() {
    if (!pending) return 0;
    Move word = pending;
    pending = 0;
    if (int e = make_checked(&word)) return e;
    return list.add(word);
  };
  for (int code;;) {
    if (list.done() && !pending) return list.finish();
    if (!reader.next(&code)) return kDbBadRecord;  // no end code inside the byte count
    const int from = code % 64, to = code / 64;
    // Code 0 also has from = to, so it needs its own test. In either case the pending move is
    // finished first.
    if (from != to || code == kEndCode) {
      if (int e = flush()) return e;
      if (code == kEndCode) return list.finish();
      if (!list.skipping())
        pending = make_move_word(cell_of(from), cell_of(to));
      continue;
    }
    if (code >= kFirstPromotionCode) {
      if (list.skipping()) continue;
      // Promotion codes above 390, or with no pending move, are refused. (code - 195) / 65 gives
      // promotion values 0..3; for example, 325 gives 2.
      if (!pending || code > kFirstPromotionCode + 3 * kSpecialStep) return kDbBadRecord;
      pending |= kMovePromotion | static_cast<Move>((code - kFirstPromotionCode) / kSpecialStep);
      continue;
    }
    // Before a variation opens (65) or closes (130), the pending move is made, so the variation
    // starts from the position after it.
    if (int e = flush()) return e;
    if (int e = code == kOpenCode ? list.open() : code == kCloseCode ? list.close() : kDbBadRecord)
      return e;
  }
}

}  // namespace

// The codes are built, and their size checked, before any byte goes into out, so a game that fails
// leaves out untouched. Then it writes the mark, a zero length placeholder, the texts, the flags,
// the optional position, the code byte count and the packed codes.
int write_format1(CollectionHandle& h, const GameRecord& game, std::vector<uint8_t>& out) {
  std::vector<uint16_t> codes;
  if (int e = game_codes(game, codes)) return e;
  // This is 12 bits per code rounded down, plus one byte. A single code gives 12 / 8 = 1 + 1 = 2
  // bytes, so the second byte of that code exists. 3 codes give 36 / 8 = 4 + 1 = 5 bytes.
  const size_t code_bytes = codes.size() * 12 / 8 + 1;
  if (code_bytes > kMaxFormat1CodeBytes) return kDbRecordTooLong;
  const bool comments = game.comments != nullptr;
  out.push_back(kFrameMark);
  out.push_back(0);
  out.push_back(0);
  put_text(out, game.white);
  put_text(out, game.black);
  put_text(out, game.event);
  out.push_back(static_cast<uint8_t>((game.result & kResultBits) |
                                     (game.position ? kFlagPosition : 0) |
                                     (comments ? kFlagComments : 0)));
  if (game.position) {
    out.insert(out.end(), game.position->squares, game.position->squares + 64);
    out.push_back(game.position->side);
  }
  // The code byte count is little-endian and was already limited to kMaxFormat1CodeBytes, which
  // read_format1 also enforces.
  out.push_back(static_cast<uint8_t>(code_bytes));
  out.push_back(static_cast<uint8_t>(code_bytes >> 8));
  const size_t start = out.size();
  out.resize(start + code_bytes, 0);
  // Each code is shifted to its bit offset and ORed into two zeroed bytes. An odd-numbered code
  // starts at bit 4 of its first byte, sharing that byte with the top bits of the code before it.
  for (size_t k = 0; k < codes.size(); ++k) {
    const size_t bit = 12 * k;
    const uint32_t v = static_cast<uint32_t>(codes[k]) << (bit % 8);
    out[start + bit / 8] |= static_cast<uint8_t>(v);
    out[start + bit / 8 + 1] |= static_cast<uint8_t>(v >> 8);
  }
  // Without comment records, bytes 1 and 2 receive the record length minus the three head bytes.
  if (comments)
    encode_comments(game.comments, out);
  else
    put_le16(out, 1, static_cast<uint16_t>(out.size() - 3));
  return 0;
}

// Reads one record from the handle's data stream, filling only what request asks for: names, then
// the result and position, then moves (replayed from the stored or the start position) and
// comments. A request for neither moves nor comments stops before the code bytes.
int read_format1(CollectionHandle& h, GameRecord* game, int request) {
  uint8_t head[3];
  if (int e = h.data.read(head, 3)) return e;
  if (head[0] != kFrameMark) return kDbBadRecord;
  char* texts[3] = {game->white, game->black, game->event};
  for (char* text : texts) {
    uint8_t n;
    char buffer[256];
    if (int e = h.data.read_u8(&n)) return e;
    if (int e = h.data.read(buffer, n)) return e;
    // Text bytes are always read, to stay in step with the stream. They are kept only when names
    // are requested, at most 127 of them, and then terminated.
    const size_t kept = (request & kRequestNames) ? (n < 127 ? n : 127) : 0;
    std::memcpy(text, buffer, kept);
    text[kept] = 0;
  }
  uint8_t flags;
  if (int e = h.data.read_u8(&flags)) return e;
  game->result = flags & kResultBits;
  PositionRecord* position = nullptr;
  if (flags & kFlagPosition) {
    position = &decoded_position();
    *position = PositionRecord{};
    if (int e = h.data.read(position->squares, kPositionBytes)) return e;
    // The move counter comes from the side byte alone: 2 plus its low bit.
    position->move_counter = static_cast<uint16_t>(2 + (position->side & 1));
  }
  if (!(request & (kRequestMoves | kRequestComments))) return 0;
  uint8_t count_bytes[2];
  if (int e = h.data.read(count_bytes, 2)) return e;
  const int count = count_bytes[0] | count_bytes[1] << 8;
  // A zero count cannot hold even the end code, and a count above kMaxFormat1CodeBytes would not
  // fit into codes.
  if (count == 0 || count > kMaxFormat1CodeBytes) return kDbBadRecord;
  uint8_t codes[kMaxFormat1CodeBytes + 1] = {};
  if (int e = h.data.read(codes, count)) return e;
  if (request & kRequestMoves) {
    // When db_set_position fails on a stored position, the read reports kDbRecordTooLong.
    if (position && db_set_position(position)) return kDbRecordTooLong;
    if (!position) db_start_position();
    if (int e = decode_codes(codes, count, game, request & kRequestVariations,
                                h.main_line_limit)) return e;
    if (request & (kRequestMoves | kRequestPosition)) game->position = position;
  }
  if ((flags & kFlagComments) && (request & kRequestComments))
    return read_comments(h, game, true);
  return 0;
}
