/*
 * Serialises the current game's moves, optional set-up position, current entry and per-entry
 * records as little-endian bytes, and reads them back. The writer fills one buffer and writes it
 * in a single call. The reader stages everything in a StagedGame and checks the list shape and
 * check_staged_game before install_staged_moves, so a refused stream leaves the current game
 * alone.
 */
#include "games/compact_game.h"

#include <cstring>
#include <memory>
#include <vector>

#include "games/staged_game.h"
#include "games/game_record.h"
#include "games/le_bytes.h"
#include "platform/dos_files.h"

namespace {

// Must equal what encode_ply_info writes, since the reader sizes the record block as 2 + n ×
// kPlyInfoBytes.
constexpr size_t kPlyInfoBytes = 26;

void encode_ply_info(LeWriter& w, const PlyInfo& p) {
  w.bytes(p.short_text, sizeof p.short_text);
  w.bytes(p.descriptive_text, sizeof p.descriptive_text);
  w.u8(p.piece);
  w.u32(static_cast<uint32_t>(p.clock));
}

bool read_block(dos::File& f, std::vector<uint8_t>& block, size_t n) {
  block.resize(n);
  return f.read(block.data(), n) == n;
}

}  // namespace

int game_write_compact(dos::File& stream) {
  // n includes the terminating entry, so a game of L moves writes L + 1 move words.
  const int n = move_list_length(current_game.moves) + 1;
  std::vector<uint8_t> out;
  LeWriter w(out);
  w.u32(static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) w.u32(current_game.moves[i]);
  const bool setup = setup_flag && current_game.position;
  w.u8(setup ? 1 : 0);
  if (setup) {
    const PositionRecord& r = *current_game.position;
    w.bytes(r.squares, sizeof r.squares);
    w.u8(r.side);
    w.bytes(r.flags, sizeof r.flags);
    w.u16(r.move_counter);
  }
  w.u16(current_entry);
  // The record of the terminating entry carries nothing; a full list has none of its own.
  for (int i = 0; i < n; ++i) {
    // Indexes past ply_info's range are padded with kPlyInfoBytes zeros so the block size still
    // matches.
    if (i < kGameMaxEntries) encode_ply_info(w, ply_info[i]);
    else w.zeros(kPlyInfoBytes);
  }
  return stream.write(out.data(), out.size()) == out.size() ? 1 : 0;
}

int game_read_compact(dos::File& stream) {
  auto g = std::make_unique<StagedGame>();
  std::vector<uint8_t> block;
  if (!read_block(stream, block, 4)) return 0;
  const uint32_t n = LeReader(block).u32();
  // A list with no move before the terminator, or longer than kGameListSize, is refused before
  // anything else is read.
  if (n < 2 || n > static_cast<uint32_t>(kGameListSize)) return 0;
  // The extra byte is the set-up flag that follows the move words.
  if (!read_block(stream, block, n * 4 + 1)) return 0;
  LeReader moves(block);
  for (uint32_t i = 0; i < n; ++i) g->moves[i] = moves.u32();
  const uint8_t setup = moves.u8();
  // The list ends at its last entry, and only there.
  if (g->moves[n - 1] != 0) return 0;
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (g->moves[i] == 0) return 0;
  if (setup) {
    // The position block is read in the writer's order: squares, side, flags, move counter.
    if (!read_block(stream, block, 69)) return 0;
    LeReader r(block);
    r.bytes(g->position.squares, sizeof g->position.squares);
    g->position.side = r.u8();
    r.bytes(g->position.flags, sizeof g->position.flags);
    g->position.move_counter = r.u16();
    g->has_position = true;
  }
  if (!read_block(stream, block, 2 + n * kPlyInfoBytes)) return 0;
  LeReader r(block);
  g->current = r.u16();
  for (uint32_t i = 0; i < n; ++i) {
    PlyInfo p{};
    r.bytes(p.short_text, sizeof p.short_text);
    r.bytes(p.descriptive_text, sizeof p.descriptive_text);
    p.piece = r.u8();
    p.clock = static_cast<int32_t>(r.u32());
    if (i + 1 < n) g->info[i] = p;  // the terminating entry's record is ignored
  }
  StagedChecks checks;
  // The current entry may point at most at the last move; a failed check returns 0 before anything
  // is installed.
  checks.current_up_to_last_move = true;
  if (!check_staged_game(*g, checks)) return 0;
  install_staged_moves(*g);
  return 1;
}
