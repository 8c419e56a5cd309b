// Format 3 (read only in the program): a big-endian body length, a flag byte, three name
// fields, the position (move counter big-endian) and the moves as destination-ordinal bytes;
// then the comment records.
#include <cstring>

#include "games/db_errors.h"
#include "games/record_codecs.h"

namespace {

// The result takes the low six bits; the top two bits tell whether a position and comment records
// follow.
constexpr uint8_t kResultBits = 0x3F, kFlagPosition = 0x40, kFlagComments = 0x80;
// A zero byte escapes the mark that follows it: 0 ends the moves, 1 opens a variation and 2 closes
// one.
constexpr uint8_t kEscape = 0, kEndMark = 0, kOpenMark = 1, kCloseMark = 2;
// A move whose ordinal is 1..3 is one byte, ordinal * 64 + destination. Any other move is two
// bytes: the destination, then the ordinal.
constexpr int kOrdinalStep = 64, kMaxShortOrdinal = 3;
// Position bytes in the body; the move counter is stored big-endian at bytes 67 and 68.
constexpr int kPositionBytes = 69;

// The destination number is file * 8 + rank, XORed with 56 when black is to move. make_magic
// applies the same XOR to get the cell back.
int destination_square(uint16_t to) {
  return (cell_file(to) * 8 + cell_rank(to)) ^ (db_black_to_move() ? 56 : 0);
}

// Makes the ordinal-th generated move to a destination: the word, 0 when there is none.
Move make_magic(int ordinal, int destination) {
  // Undoes the XOR of destination_square: 10 with black to move becomes 50, that is file 6, rank
  // 2.
  const int d = (destination ^ (db_black_to_move() ? 56 : 0)) & 63;
  const uint16_t to = cell_offset(d / 8, d % 8);
  Move found = 0;
  int count = 0;
  // Counts the generated moves to that cell in generation order, and the callback returns true on
  // the ordinal-th one. Ordinal 0 never matches, so found stays 0. A found move that db_move
  // cannot make also gives 0.
  db_for_each_move([&](Move m) {
    if (move_to(m) != to || ++count != ordinal) return false;
    found = m;
    return true;
  });
  if (found && db_move(found)) return 0;
  return found;
}

// Plays each coded move from the current position and passes it to list. While list is skipping,
// moves are parsed but not made. Running out of bytes before the end mark, a cut pair or an
// unknown mark gives kDbBadRecord.
int decode_moves(const uint8_t* s, int n, GameRecord* game, bool variations, int limit) {
  MoveListBuilder list(game->moves, variations, limit);
  for (int at = 0; at < n;) {
    if (list.done()) return list.finish();
    const uint8_t d = s[at++];
    int ordinal, destination;
    if (d == kEscape) {
      if (at >= n) return kDbBadRecord;
      const uint8_t mark = s[at++];
      if (mark == kEndMark) return list.finish();
      if (mark != kOpenMark && mark != kCloseMark) return kDbBadRecord;
      if (int e = mark == kOpenMark ? list.open() : list.close()) return e;
      continue;
    }
    // Bytes 64..255 are the short form: 138 gives ordinal 2 and destination 10.
    if (d >= kOrdinalStep) {
      ordinal = d / kOrdinalStep;
      destination = d % kOrdinalStep;
    } else {
      // Bytes 1..63 are a destination whose ordinal is in the next byte.
      if (at >= n) return kDbBadRecord;
      destination = d;
      ordinal = s[at++];
    }
    if (list.skipping()) continue;
    const Move made = make_magic(ordinal, destination);
    if (!made) return kDbBadRecord;
    if (int e = list.add(made)) return e;
  }
  return kDbBadRecord;
}

// name_code yields either a length below kFirstNameCode, followed by that many characters, or a
// code at or above it that coded_name turns back into the name.
void put_name(std::vector<uint8_t>& out, const char* name, CollectionHandle& h) {
  const uint8_t code = name_code(name, h);
  out.push_back(code);
  if (code < kFirstNameCode) out.insert(out.end(), name, name + code);
}

}  // namespace

// Writes a big-endian body length and then the body: flags, names, the optional position, the
// moves and an end mark. Comment records follow, outside the length. Each move is played with
// db_move while writing, because its ordinal is counted in the position before it.
int encode_format3(CollectionHandle& h, const GameRecord& game, std::vector<uint8_t>& out) {
  std::vector<uint8_t> body;
  body.push_back(static_cast<uint8_t>((game.result & kResultBits) |
                                      (game.position ? kFlagPosition : 0) |
                                      (game.comments ? kFlagComments : 0)));
  put_name(body, game.white, h);
  put_name(body, game.black, h);
  put_name(body, game.event, h);
  if (game.position) {
    uint8_t bytes[kPositionBytes];
    std::memcpy(bytes, game.position, kPositionBytes);
    bytes[67] = static_cast<uint8_t>(game.position->move_counter >> 8);
    bytes[68] = static_cast<uint8_t>(game.position->move_counter);
    body.insert(body.end(), bytes, bytes + kPositionBytes);
  }
  const int e = walk_game_for_write(
      game,
      [&](Move m) {
        const uint16_t to = move_to(m);
        // Moves are compared on squares and promotion only. ordinal counts every generated move to
        // the same cell, up to and including the match, which is the same count make_magic
        // repeats.
        const Move key = m & kMoveSquaresPromo;
        int ordinal = 0;
        Move found = 0;
        db_for_each_move([&](Move g) {
          if (move_to(g) != to) return false;
          ++ordinal;
          if ((g & kMoveSquaresPromo) != key) return false;
          found = g;
          return true;
        });
        const int destination = destination_square(to);
        // A long form with destination 0 would begin with the escape byte, so such a move is
        // refused.
        if (!found || (destination == 0 && ordinal > kMaxShortOrdinal)) return 22;
        if (ordinal <= kMaxShortOrdinal) {
          body.push_back(static_cast<uint8_t>(ordinal * kOrdinalStep + destination));
        } else {
          body.push_back(static_cast<uint8_t>(destination));
          body.push_back(static_cast<uint8_t>(ordinal));
        }
        return db_move(found) ? 17 : 0;
      },
      [&](int marker) {
        body.push_back(kEscape);
        // Marker 1 opens a variation; any other marker closes one.
        body.push_back(marker == 1 ? kOpenMark : kCloseMark);
        return 0;
      });
  if (e) return e;
  body.push_back(kEscape);
  body.push_back(kEndMark);
  // The kMaxRecordBody limit keeps the body within the buffer that read_format3 reads it into.
  if (body.size() > kMaxRecordBody) return kDbRecordTooLong;
  out.push_back(static_cast<uint8_t>(body.size() >> 8));
  out.push_back(static_cast<uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (game.comments) encode_comments(game.comments, out);
  return 0;
}

// Reads the whole body into a stack buffer. It then parses the flags, the names (player names kept
// for kRequestNames, the event for kRequestEvent) and the optional position. When moves are
// requested, it replays them.
int read_format3(CollectionHandle& h, GameRecord* game, int request) {
  uint16_t length;
  if (int e = h.data.read_u16(&length)) return e;
  if (length > kMaxRecordBody) return kDbRecordTooLong;
  uint8_t body[kMaxRecordBody];
  if (int e = h.data.read(body, length)) return e;
  // Four bytes is the flag byte plus three one-byte name fields.
  if (length < 4) return kDbBadRecord;
  const uint8_t flags = body[0];
  int at = 1;
  char* texts[3] = {game->white, game->black, game->event};
  const int keep[3] = {kRequestNames, kRequestNames, kRequestEvent};
  for (int t = 0; t < 3; ++t) {
    if (at >= length) return kDbBadRecord;
    const uint8_t first = body[at++];
    std::string name;
    if (first >= kFirstNameCode) {
      name = coded_name(h, first);
    } else {
      if (at + first > length) return kDbBadRecord;
      name.assign(reinterpret_cast<const char*>(body + at), first);
      at += first;
    }
    const size_t n = (request & keep[t]) ? (name.size() < 127 ? name.size() : 127) : 0;
    std::memcpy(texts[t], name.data(), n);
    texts[t][n] = 0;
  }
  game->result = flags & kResultBits;
  PositionRecord* p = nullptr;
  if (flags & kFlagPosition) {
    if (at + kPositionBytes > length) return kDbBadRecord;
    p = &decoded_position();
    std::memcpy(p, body + at, kPositionBytes);
    p->move_counter = static_cast<uint16_t>(body[at + 67] << 8 | body[at + 68]);
    at += kPositionBytes;
  }
  if (request & kRequestMoves) {
    // Sets the stored position, or the start position when there is none. Only a failing
    // db_set_position stops the read, and it reports kDbRecordTooLong.
    if (p ? db_set_position(p) != 0 : (db_start_position(), false)) return kDbRecordTooLong;
    if (int e = decode_moves(body + at, length - at, game, request & kRequestVariations,
                                h.main_line_limit))
      return e;
    game->position = p;
  }
  if ((flags & kFlagComments) && (request & kRequestComments)) return read_comments(h, game, true);
  return 0;
}
