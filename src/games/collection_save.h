// Writing a whole collection pair as one step: the games go into a scratch pair in the
// target's own directory (a name no other running program uses), which then replaces the
// target (see commit_collection_replace). A failure or an interruption at any moment leaves
// the old pair or the new one, whole.
#pragma once

#include <functional>
#include <string>

#include "games/collection_file.h"

struct CollectionWriteOptions {
  int format = 6;
  std::string description;
  bool append = false;  // the target's games first (the target must exist)
  bool allow_format3 = false;  // tools and tests: write format 3 with its coder
  // The next game to write: 1 filled, 0 no more, or a database error that stops the write.
  std::function<int(GameRecord* game)> next_game;
  // A game the format cannot hold (error code): true skips it, false stops the write with it.
  std::function<bool(int game_number, int error)> skip_game;
  // Called after each game written; true stops the write (Escape), which changes nothing.
  std::function<bool(int games_written)> after_game;
  // Test hook: called between the steps of the replace.
  std::function<void()> before_commit;
};
struct CollectionWriteResult {
  int error = 0;        // 0, a database error, or -1 when stopped
  int written = 0;
  int skipped = 0;
};

CollectionWriteResult write_collection_pair(const std::string& target_path,
                                            const CollectionWriteOptions& options);
// A game written with the format-3 coder into an own pair (tools and tests only).
int write_format3_game(CollectionHandle& handle, const GameRecord& game);
