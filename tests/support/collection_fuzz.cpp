/*
 * Fuzzes the collection readers. fuzz_collection_readers sets up a temporary game directory with
 * the Huffman table. It uses chesstool to import a two-game PGN into three CHG formats, writes a
 * two-game CBF/CBI pair, and hands each pair to fuzz_pair. fuzz_pair repeatedly corrupts fresh
 * copies of the pair's two files, writes them back, then reopens the collection and reads up to 64
 * games, until its time runs out. A last loop feeds random byte streams to huffman_decode and
 * checks that the returned count never exceeds the output buffer. Beyond that, the only assertion
 * is that each pair ran at least one round.
 */
#include "support/collection_fuzz.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "games/collection_file.h"
#include "games/foreign_collection.h"
#include "games/huffman.h"
#include "games/record_codecs.h"
#include "support/cbf_writer.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {
namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mutates the files of a pair and reads every game until the time is up.
void fuzz_pair(const test_support::TempGameDir& dir, const std::string& name,
               const std::string& data_ext, const std::string& index_ext, int seconds) {
  const std::string data = dir.read(name + "." + data_ext);
  const std::string index = dir.read(name + "." + index_ext);
  // With a fixed seed the mutations come in the same order on every run, though the number of
  // rounds depends on the time allowed.
  std::mt19937 random(20261214);
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // One GameRecord is reused for every read, and its comments are freed once at the end.
  GameRecord* game = new GameRecord{};
  int rounds = 0;
  while (std::chrono::steady_clock::now() < stop) {
    // Each round starts again from the unmutated files, so damage does not pile up across rounds.
    std::string d = data, x = index;
    // Each round makes 1 to 16 byte overwrites; random() % 8 is nonzero seven times in eight, so
    // most of them hit the data file.
    const int flips = 1 + random() % 16;
    for (int i = 0; i < flips; ++i) {
      std::string& target = random() % 8 ? d : x;
      if (target.empty()) continue;
      target[random() % target.size()] = static_cast<char>(random());
    }
    // One round in sixteen also cuts the data to a random length from 0 up to its full size.
    if (random() % 16 == 0) d.resize(random() % (d.size() + 1));
    dir.write(name + "." + data_ext, d);
    dir.write(name + "." + index_ext, x);
    int error = 0;
    CollectionPtr h = open_collection(name + "." + data_ext, -1, &error);
    if (h)
      for (int n = 0; n < h->game_count && n < 64; ++n)
        read_collection_game(*h, n, game, kRequestAll);
    ++rounds;
  }
  comments_free(&game->comments);
  delete game;
  EXPECT_GT(rounds, 0);
}

}  // namespace

void fuzz_collection_readers(int seconds_per_pair, int huffman_rounds) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  dir.write("DATAFILE/CHESS.HUF",
            read_text(fs::path(CHESS_HOME_DIR) / "DATAFILE" / "CHESS.HUF"));
  // Runs after CHESS.HUF has been copied into the temporary DATAFILE.
  huffman_init();
  // The first game has a comment and a variation; the second a set-up position and a promotion
  // with check.
  const std::string pgn =
      "[Event \"E 1985\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
      "1. e4 {c} e5 (1... c5 2. Nf3 {d}) 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
      "[Event \"S\"]\n[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 40\"]\n\n"
      "40. a8=Q+ Kd7 *\n\n";
  dir.write("in.pgn", pgn);
  // Each of formats 1, 3 and 6 is imported into its own F<n>.CHG and fuzzed separately.
  for (const char* format : {"1", "3", "6"}) {
    const std::string chg = (dir.path() / (std::string("F") + format + ".CHG")).string();
    ASSERT_EQ(test_support::run_program("chesstool", {"db", "import",
                                                      (dir.path() / "in.pgn").string(), "--out",
                                                      chg, "--format", format}).exit_code, 0);
    fuzz_pair(dir, std::string("F") + format, "CHG", "CHI", seconds_per_pair);
  }
  CbfGame foreign;
  foreign.players = "White - Black";
  foreign.source = "Source";
  foreign.moves = cbf_ordinals("e2e4 e7e5 g1f3");
  // Flags the first move as having a comment, so the single comment record belongs to it.
  foreign.moves[0] |= kForeignCommentFlag;
  foreign.comment_records.push_back(cbf_comment_record(1, 2, "text"));
  // Two identical games give the index more than one game entry.
  write_cbf(dir, "FOR", {foreign, foreign});
  fuzz_pair(dir, "FOR", "CBF", "CBI", seconds_per_pair);
  // Huffman decoding of random streams stays inside its buffers.
  std::mt19937 random(7);
  uint8_t in[64], out[32];
  for (int i = 0; i < huffman_rounds; ++i) {
    for (uint8_t& b : in) b = static_cast<uint8_t>(random());
    // Input lengths run from 1 to 64 random bytes.
    const int n = huffman_decode(in, 1 + random() % 64, random() % 6, -1, 255, out, sizeof out);
    EXPECT_LE(n, static_cast<int>(sizeof out));
  }
}
