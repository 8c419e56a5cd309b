/*
 * Builds foreign-collection test files byte by byte. cbf_comment_record and cbf_ordinals make the
 * parts of a CbfGame: comment records, and 1-based move ordinals found by replaying a line on the
 * db board. write_cbf lays out each game as a header, the player and source texts, the move bytes,
 * the raw comment records and an optional set-up block. The header, texts and move bytes each pass
 * through foreign_descramble first. Meanwhile the index gets one big-endian offset per game,
 * between a zero head entry and a zero trailing entry.
 */
#include "support/cbf_writer.h"

#include <cstring>

#include "games/db_board.h"
#include "games/foreign_collection.h"
#include "games/position_record.h"
#include "games/record_codecs.h"

std::vector<uint8_t> cbf_comment_record(uint8_t move_mark, uint8_t position_mark,
                                        const std::string& text) {
  std::vector<uint8_t> r = {0, move_mark};
  // A position mark of 255 means none, and it is then left out rather than written.
  if (position_mark != 255) r.push_back(position_mark);
  if (text.empty()) {
    r.push_back(255);  // no text (the byte stays for what follows)
    return r;
  }
  // With text, the length follows in two bytes, high byte first; for example 300 characters give
  // 1, 44.
  r.push_back(static_cast<uint8_t>(text.size() >> 8));
  r.push_back(static_cast<uint8_t>(text.size()));
  r.insert(r.end(), text.begin(), text.end());
  return r;
}

std::vector<uint8_t> cbf_ordinals(const char* line) {
  // Resets the db board to the start, then makes each move, so every ordinal is counted in the
  // position the earlier moves reached.
  db_start_position();
  std::vector<uint8_t> out;
  for (const char* p = line; *p;) {
    Move m;
    parse_coordinate_move(p, &m);
    // generated_index is zero-based; adding one gives the stored ordinal, and db_nth_move fetches
    // that same move so it can be made.
    const int index = generated_index(m);
    Move made;
    db_nth_move(index + 1, &made);
    db_move(made);
    out.push_back(static_cast<uint8_t>(index + 1));
    p += 4;
    while (*p == ' ') ++p;
  }
  return out;
}

void write_cbf(const test_support::TempDir& dir, const std::string& name,
               const std::vector<CbfGame>& games) {
  std::string data, index;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) index.push_back(static_cast<char>(v >> (24 - 8 * i)));
  };
  put32(0);  // head entry
  for (size_t n = 0; n < games.size(); ++n) {
    const CbfGame& g = games[n];
    // Each offset is the data size before this game plus n + 2. The first game gives 2; a second
    // game after a 100-byte first game gives 103.
    put32(static_cast<uint32_t>(data.size() + n + 2));
    uint8_t header[kForeignHeaderBytes] = {};
    // The year is stored as an offset from 1900, so 1990 becomes 90.
    header[0] = static_cast<uint8_t>(g.year - 1900);
    header[1] = static_cast<uint8_t>(g.result);
    // The count is the number of move bytes plus one, stored high byte first; three moves give 0,
    // 4.
    const size_t count = g.moves.size() + 1;
    header[2] = static_cast<uint8_t>(count >> 8);
    header[3] = static_cast<uint8_t>(count);
    header[4] = static_cast<uint8_t>(g.players.size());
    header[5] = static_cast<uint8_t>(g.source.size());
    header[10] = static_cast<uint8_t>((g.setup ? 1 : 0) | (g.black_first ? 2 : 0));
    header[11] = g.comments_converted ? 0x40 : 0;
    foreign_descramble(header, kForeignHeaderBytes, kForeignHeaderKey, kForeignTextFactor);
    std::vector<uint8_t> texts(g.players.begin(), g.players.end());
    texts.insert(texts.end(), g.source.begin(), g.source.end());
    // The texts are keyed by their own combined length, and the moves by their length plus one;
    // for example "White - Black" and "Source" make 19 bytes with key 19.
    foreign_descramble(texts.data(), static_cast<int>(texts.size()),
                       static_cast<uint8_t>(texts.size()), kForeignTextFactor);
    std::vector<uint8_t> moves = g.moves;
    foreign_descramble(moves.data(), static_cast<int>(moves.size()),
                       static_cast<uint8_t>(moves.size() + 1), kForeignMoveFactor);
    data.append(reinterpret_cast<char*>(header), sizeof header);
    data.append(texts.begin(), texts.end());
    data.append(moves.begin(), moves.end());
    for (const auto& record : g.comment_records) data.append(record.begin(), record.end());
    if (g.setup) {
      // The set-up block is a 255 marker, the 32 packed square bytes and the move number.
      data.push_back(static_cast<char>(255));
      data.append(reinterpret_cast<const char*>(g.squares), 32);
      data.push_back(static_cast<char>(g.move_number));
    }
  }
  put32(0);  // the entry after the last game
  dir.write(name + ".CBF", data);
  dir.write(name + ".CBI", index);
}
