// Format 6: a big-endian body length, three name fields and the Huffman-coded byte stream
// (position, generation-order move indexes, markers) whose first byte carries the flags;
// then the comment records.
#include <cstring>

#include "games/db_errors.h"
#include "games/huffman.h"
#include "games/record_codecs.h"

namespace {

// Stream bytes 0..251 are a move index. 252 escapes an index of 252 or more, 253 and 254 open and
// close a variation, and 255 ends the moves.
constexpr uint8_t kIndexEscape = 252, kOpenByte = 253, kCloseByte = 254, kEndByte = 255;
constexpr uint8_t kPositionEscape = 254;
constexpr int kFlagBits = 5;       // version 2: result, comments, position, no-result mark
constexpr int kFlagBitsV1 = 3;     // version 1: result, comments
// In version 2, the two bits below these hold result - 1.
constexpr unsigned kFlagComments = 0x04, kFlagPosition = 0x08;
// Result 0 has no value in the two result bits: it is marked with the flag byte's top bit.
// A record whose flags were all ones (result 0 written as -1) reads as no result without
// comments or position.
constexpr unsigned kFlagNoResult = 0x10;
constexpr unsigned kFlagsAllOnes = 0x1F;
// The largest decoded stream that decode_stream accepts; huffman_decode is given this size.
constexpr int kStreamCapacity = 4096;

// Writes the position bytes with the move counter big-endian at 67 and 68. Bytes 254 and 255
// become 254 followed by 0 or 1, so no raw 254 or 255 appears in the position.
void put_position(const PositionRecord& p, std::vector<uint8_t>& out) {
  uint8_t bytes[sizeof(PositionRecord)];
  std::memcpy(bytes, &p, sizeof bytes);
  bytes[67] = static_cast<uint8_t>(p.move_counter >> 8);  // big-endian in the stream
  bytes[68] = static_cast<uint8_t>(p.move_counter);
  for (uint8_t b : bytes) {
    if (b >= kPositionEscape) {
      out.push_back(kPositionEscape);
      out.push_back(b & 1);
    } else {
      out.push_back(b);
    }
  }
}

// The position at the start of a stream: the bytes used, or -1 when the stream is short.
int take_position(const uint8_t* s, int n, PositionRecord* p) {
  uint8_t bytes[sizeof(PositionRecord)];
  int at = 0;
  for (uint8_t& b : bytes) {
    if (at >= n) return -1;
    b = s[at++];
    // An escape pair restores the byte by wraparound: 254, 0 gives 0 - 2 = 254, and 254, 1 gives
    // 255.
    if (b > kCloseByte - 1) {
      if (at >= n) return -1;
      b = static_cast<uint8_t>(s[at++] - 2);
    }
  }
  // The count returned is the number of stream bytes consumed; the moves start right after them.
  std::memcpy(p, bytes, sizeof bytes);
  p->move_counter = static_cast<uint16_t>(bytes[67] << 8 | bytes[68]);
  return at;
}

// Each index is the move's place in generation order, fetched with db_nth_move (1-based, hence
// index + 1) and made with db_move. A missing move, a failed move or no end byte gives
// kDbBadRecord.
int decode_moves(const uint8_t* s, int n, GameRecord* game, bool variations, int limit) {
  MoveListBuilder list(game->moves, variations, limit);
  for (int at = 0; at < n;) {
    if (list.done()) return list.finish();
    const uint8_t b = s[at++];
    if (b == kEndByte) return list.finish();
    if (b == kOpenByte || b == kCloseByte) {
      if (int e = b == kOpenByte ? list.open() : list.close()) return e;
      continue;
    }
    int index = b;
    if (b == kIndexEscape) {
      if (at >= n) return kDbBadRecord;
      // Escaped indexes run from 252 to 507; for example, 252 followed by 48 is index 300.
      index = kIndexEscape + s[at++];
    }
    if (list.skipping()) continue;
    Move made;
    if (!db_nth_move(index + 1, &made) || db_move(made)) return kDbBadRecord;
    if (int e = list.add(made)) return e;
  }
  return kDbBadRecord;  // no end byte
}

// Moves *at past one name field. *ok becomes false when the field runs past size and is left alone
// otherwise, so three calls can share one check.
std::string read_name(const uint8_t* body, int size, int* at, const CollectionHandle& h,
                      bool* ok) {
  if (*at >= size) return *ok = false, "";
  const uint8_t first = body[(*at)++];
  if (first >= kFirstNameCode) return coded_name(h, first);
  if (*at + first > size) return *ok = false, "";
  std::string name(reinterpret_cast<const char*>(body + *at), first);
  *at += first;
  return name;
}

// Copies at most 127 characters, none when keep is false, and always terminates.
void copy_name(char* out, const std::string& name, bool keep) {
  const size_t n = keep ? (name.size() < 127 ? name.size() : 127) : 0;
  std::memcpy(out, name.data(), n);
  out[n] = 0;
}

void put_name(std::vector<uint8_t>& out, const char* name, CollectionHandle& h) {
  const uint8_t code = name_code(name, h);
  out.push_back(code);
  if (code < kFirstNameCode) out.insert(out.end(), name, name + code);
}

}  // namespace

// Replays the game from its position, writing each move as its generated index. The end byte is
// appended even when the walk fails, and the walk's error is returned.
int format6_byte_stream(const GameRecord& game, std::vector<uint8_t>& out) {
  if (game.position) put_position(*game.position, out);
  const int e = walk_game_for_write(
      game,
      [&](Move m) {
        Move made = 0;
        const int index = generated_index(m, &made);
        if (index < 0) return static_cast<int>(kDbBadRecord);  // not a move of the position
        if (db_move(made)) return static_cast<int>(kDbBadRecord);
        // Index 300 is written as 252, 48.
        if (index < kIndexEscape) {
          out.push_back(static_cast<uint8_t>(index));
        } else {
          out.push_back(kIndexEscape);
          out.push_back(static_cast<uint8_t>(index - kIndexEscape));
        }
        return 0;
      },
      [&](int marker) {
        out.push_back(marker == 1 ? kOpenByte : kCloseByte);
        return 0;
      });
  out.push_back(kEndByte);
  return e;
}

// Version 1 flags carry only the result and comments, so it refuses a position there. The stream
// is Huffman-coded together with the flags. The names go before the coded bytes uncoded, and the
// big-endian length covers both.
int write_format6(CollectionHandle& h, const GameRecord& game, std::vector<uint8_t>& out) {
  if (game.position && h.version < 2) return kDbPositionRefused;
  std::vector<uint8_t> stream;
  if (int e = format6_byte_stream(game, stream)) return e;
  // Results 1..4 become 0..3 in the low bits, so result 3 gives flags 2. Result 0 sets
  // kFlagNoResult instead.
  unsigned flags = game.result ? (game.result - 1) & 3 : kFlagNoResult;
  if (game.comments) flags |= kFlagComments;
  if (game.position) flags |= kFlagPosition;
  uint8_t coded[kMaxCodedBody];
  const int n = huffman_encode(stream.data(), static_cast<int>(stream.size()), flags, kFlagBits,
                               coded, kMaxCodedBody);
  // A negative count means the coded bytes did not fit into kMaxCodedBody.
  if (n < 0) return kDbRecordTooLong;
  std::vector<uint8_t> names;
  put_name(names, game.white, h);
  put_name(names, game.black, h);
  put_name(names, game.event, h);
  const size_t length = names.size() + n;
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out.insert(out.end(), names.begin(), names.end());
  out.insert(out.end(), coded, coded + n);
  if (game.comments) encode_comments(game.comments, out);
  return 0;
}

namespace {

struct RecordFlags {
  uint8_t result = 0;
  bool comments = false, position = false;
};

// Takes the flag bits from the top of the first coded byte: three in version 1, five in version 2.
// A version 2 byte 0x68 gives 0x68 >> 3 = 13: result (13 & 3) + 1 = 2, with comments and position
// set.
RecordFlags read_flags(uint8_t first, bool v1) {
  const unsigned flags = first >> (8 - (v1 ? kFlagBitsV1 : kFlagBits));
  RecordFlags r;
  if (v1) {
    r.result = static_cast<uint8_t>((flags & 3) + 1);
    r.comments = flags & 4;
  } else if (flags == kFlagsAllOnes) {
    r.result = 0;  // written as result - 1 = -1: the comment and position bits are lost
  } else {
    r.result = (flags & kFlagNoResult) ? 0 : static_cast<uint8_t>((flags & 3) + 1);
    r.comments = flags & kFlagComments;
    r.position = flags & kFlagPosition;
  }
  return r;
}

// The coded bytes after the names: position and moves into the game.
int decode_stream(const CollectionHandle& h, const uint8_t* coded, int size, bool position,
                  GameRecord* game, int request) {
  uint8_t stream[kStreamCapacity];
  // Decoding uses the flag width of the handle's version, kEndByte and the stream capacity; a
  // negative count is a bad record.
  const int n = huffman_decode(coded, size, h.version < 2 ? kFlagBitsV1 : kFlagBits, -1, kEndByte,
                               stream, kStreamCapacity);
  if (n < 0) return kDbBadRecord;
  int start = 0;
  PositionRecord* p = nullptr;
  if (position) {
    p = &decoded_position();
    // A stored position comes first in the stream and is set before the moves; without one, the
    // moves start from the start position.
    start = take_position(stream, n, p);
    if (start < 0) return kDbBadRecord;
    if (db_set_position(p)) return kDbRecordTooLong;
  } else {
    db_start_position();
  }
  if (int e = decode_moves(stream + start, n - start, game, request & kRequestVariations,
                           h.main_line_limit))
    return e;
  // game->position points at decoded_position(), or is null when no position was stored.
  game->position = p;
  return 0;
}

}  // namespace

// Names are parsed from the raw body; the flag byte is the first coded byte after them, and those
// same bytes go to decode_stream. The result is kept only when requested, and the stream is
// decoded when either moves or the position are requested.
int read_format6(CollectionHandle& h, GameRecord* game, int request) {
  uint16_t length;
  if (int e = h.data.read_u16(&length)) return e;
  if (length > kMaxRecordBody) return kDbRecordTooLong;
  uint8_t body[kMaxRecordBody];
  if (int e = h.data.read(body, length)) return e;
  int at = 0;
  bool ok = true;
  copy_name(game->white, read_name(body, length, &at, h, &ok), request & kRequestNames);
  copy_name(game->black, read_name(body, length, &at, h, &ok), request & kRequestNames);
  copy_name(game->event, read_name(body, length, &at, h, &ok), request & kRequestEvent);
  // ok covers all three names, and at least one coded byte must follow them.
  if (!ok || at >= length) return kDbBadRecord;
  const RecordFlags flags = read_flags(body[at], h.version < 2);
  game->result = (request & kRequestResult) ? flags.result : 0;
  if (request & (kRequestMoves | kRequestPosition))
    if (int e = decode_stream(h, body + at, length - at, flags.position, game, request)) return e;
  if (flags.comments && (request & kRequestComments)) return read_comments(h, game, true);
  return 0;
}
