/*
 * Tests the game-collection code in a temporary directory: the Huffman tree that codes records,
 * writing PGN games into .CHG/.CHI pairs in formats 1, 3 and 6 and reading them back, damaged
 * bytes, an interrupted replace, the CollectionBrowser that edits, searches, sorts and saves, the
 * database tools and foreign .CBF collections. The Collections fixture copies the built CHESS.HUF
 * into the directory and calls huffman_init before any test codes a record. games_of parses PGN
 * into GameRecords the fixture owns and frees; write hands them one at a time to
 * write_collection_pair; pgn_of reads one game back as PGN text or as "error N".
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/collection_browser.h"
#include "games/collection_file.h"
#include "games/collection_save.h"
#include "games/database_tools.h"
#include "games/db_errors.h"
#include "games/database_ui.h"
#include "games/foreign_collection.h"
#include "games/huffman.h"
#include "games/pgn.h"
#include "games/record_codecs.h"
#include "platform/dos_files.h"
#include "support/cbf_writer.h"
#include "support/temp_game_dir.h"

namespace {

constexpr auto host_file = test_support::ReadBytes;

// A temporary game directory with the built Huffman tree loaded.
class Collections : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree comes from the build's data directory; huffman_init is called only once the copy is
    // in place.
    const auto tree = host_file(std::filesystem::path(CHESS_HOME_DIR) / "DATAFILE" / "CHESS.HUF");
    dir.make_dir("DATAFILE");
    dir.write("DATAFILE/CHESS.HUF", std::string(tree.begin(), tree.end()));
    huffman_init();
  }
  // Games of a PGN text.
  std::vector<GameRecord*> games_of(const std::string& pgn) {
    MemoryLines lines(pgn);
    PgnReader reader(lines);
    std::vector<GameRecord*> out;
    for (;;) {
      // Each game gets a fresh record; the one left over when read_game fails is deleted, not
      // returned.
      auto* g = new GameRecord{};
      if (!reader.read_game(g)) {
        delete g;
        break;
      }
      // A set-up position is copied into the deque and the record repointed at the copy; push_back
      // on a deque keeps earlier elements in place, so pointers from earlier games stay valid.
      if (g->position) {
        positions.push_back(*g->position);
        g->position = &positions.back();
      }
      out.push_back(g);
    }
    // Kept in owned so the destructor frees their comments and deletes them.
    owned.insert(owned.end(), out.begin(), out.end());
    return out;
  }
  ~Collections() override {
    for (GameRecord* g : owned) {
      comments_free(&g->comments);
      delete g;
    }
  }
  // Writes games into a new pair: the write result.
  CollectionWriteResult write(const std::string& path, const std::vector<GameRecord*>& games,
                              int format) {
    CollectionWriteOptions o;
    o.format = format;
    o.allow_format3 = true;
    size_t next = 0;
    // Returns 1 while games remain and 0 after the last; next is captured by reference so it
    // advances across calls.
    o.next_game = [&](GameRecord* g) {
      if (next >= games.size()) return 0;
      const GameRecord& src = *games[next++];
      // Comments already on the writer's record are freed first so the copies below do not add to
      // them.
      comments_free(&g->comments);
      std::memcpy(g->white, src.white, sizeof g->white);
      std::memcpy(g->black, src.black, sizeof g->black);
      std::memcpy(g->event, src.event, sizeof g->event);
      g->result = src.result;
      // The position pointer is shared, not copied: it points into the fixture's deque, which
      // outlives the write.
      g->position = src.position;
      std::memcpy(g->moves, src.moves, sizeof g->moves);
      for (const CommentNode* c = src.comments; c; c = c->next)
        comment_set(&g->comments, c->text.c_str(), static_cast<int>(c->text.size()), c->entry);
      return 1;
    };
    return write_collection_pair(path, o);
  }
  // A failed read gives "error N" with the read's code, so tests can compare a failure with a
  // plain string.
  std::string pgn_of(CollectionHandle& h, int n) {
    GameRecord* g = new GameRecord{};
    const int e = read_collection_game(h, n, g, kRequestAll);
    std::string text = e ? "error " + std::to_string(e) : pgn_game_text(*g);
    comments_free(&g->comments);
    delete g;
    return text;
  }

  test_support::TempGameDir dir;
  std::vector<GameRecord*> owned;
  std::deque<PositionRecord> positions;
};

// Three games: one with comments and nested variations, a study from a set-up position at move 40
// with a promotion, and a short draw.
const char* const kRichPgn =
    "[Event \"Club 1985\"]\n[White \"Smith, John\"]\n[Black \"Jones\"]\n[Result \"1-0\"]\n\n"
    "1. e4 {King's pawn} e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 Nc6 3. Bb5 a6 "
    "{A long comment} 4. Ba4 Nf6 1-0\n\n"
    "[Event \"Study\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
    "[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 40\"]\n\n40. a8=Q+ Kd7 41. Qb7+ *\n\n"
    "[Event \"Draw\"]\n[White \"C\"]\n[Black \"D\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. d4 d5 2. c4 e6 1/2-1/2\n\n";

}  // namespace

// ---------------------------------------------------------------- Huffman
TEST_F(Collections, HuffmanFileHasRootAndACodeForEveryByte) {
  const auto bytes = host_file(std::filesystem::path(CHESS_HOME_DIR) / "DATAFILE" / "CHESS.HUF");
  ASSERT_EQ(bytes.size(), kHuffmanFileSize);
  HuffmanTree tree;
  ASSERT_EQ(huffman_load(tree, bytes.data(), bytes.size()), 0);
  int longest = 0;
  for (const HuffmanCode& c : tree.codes) {
    EXPECT_GT(c.length, 0);
    longest = std::max<int>(longest, c.length);
  }
  EXPECT_LE(longest, 20);
  // The root's children are inner nodes or leaves; the first 1,024 bytes carry nothing.
  EXPECT_GE(tree.child[kHuffmanRoot][0], 256);
  for (size_t i = 0; i < 1024; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(Collections, HuffmanFlagsBoundariesAndTerminator) {
  // Four bytes ending in 255, which the decode call below uses as its terminator.
  const uint8_t stream[] = {0, 1, 2, 255};
  uint8_t coded[64], decoded[64];
  // Flags 13 go into a 5-bit field ahead of the codes; decoding skips those 5 bits and stops at
  // the 255, giving back all four bytes, terminator included.
  const int n = huffman_encode(stream, 4, 13, 5, coded, sizeof coded);
  ASSERT_GT(n, 0);
  EXPECT_EQ(coded[0] >> 3, 13);  // flags in bits 7-3, bit 7 clear for flags up to 15
  EXPECT_EQ(huffman_decode(coded, n, 5, -1, 255, decoded, sizeof decoded), 4);
  EXPECT_EQ(std::memcmp(decoded, stream, 4), 0);
  // The byte count is exactly the bits used, rounded up.
  int bits = 5;
  for (uint8_t b : stream) bits += huffman_tree().codes[b].length;
  EXPECT_EQ(n, (bits + 7) / 8);
  // Bounded: too little room out, or input that ends before the terminator.
  EXPECT_EQ(huffman_decode(coded, n, 5, -1, 255, decoded, 2), -1);
  EXPECT_EQ(huffman_decode(coded, 1, 5, -1, 255, decoded, sizeof decoded), -1);
  // Encoding also gives -1 when one output byte cannot hold the codes.
  EXPECT_EQ(huffman_encode(stream, 4, 0, 0, coded, 1), -1);
}

TEST_F(Collections, HuffmanLoadRefusesBrokenTrees) {
  std::vector<uint8_t> bytes(kHuffmanFileSize, 0);
  HuffmanTree tree;
  EXPECT_EQ(huffman_load(tree, bytes.data(), bytes.size()), -1);  // leaves without codes
  // A buffer shorter than the file size is refused before anything is read.
  EXPECT_EQ(huffman_load(tree, bytes.data(), 100), -1);
  bytes[4 * 256] = 0x01;  // root's bit-0 child is the root itself: a cycle
  bytes[4 * 256 + 1] = 0x00;
  EXPECT_EQ(huffman_load(tree, bytes.data(), bytes.size()), -1);
}

// ---------------------------------------------------------------- files and dictionary
TEST_F(Collections, HeaderBytesAndFirstRecord) {
  auto games = games_of(kRichPgn);
  // All three games in format 6.
  ASSERT_EQ(write("TEST", games, 6).error, 0);
  const std::string data = dir.read("TEST.CHG");
  ASSERT_GT(data.size(), static_cast<size_t>(kFirstRecordOffset));
  EXPECT_EQ(static_cast<uint8_t>(data[0]), 0x12);
  EXPECT_EQ(static_cast<uint8_t>(data[3]), 0x78);
  EXPECT_EQ(data[9], 6);   // format
  EXPECT_EQ(data[11], 2);  // version
  // Bytes 356-357 hold a big-endian 16-bit value that must be 1000.
  EXPECT_EQ(static_cast<uint8_t>(data[356]) << 8 | static_cast<uint8_t>(data[357]), 1000);
  const std::string index = dir.read("TEST.CHI");
  // Four index bytes per game for three games; the corrupt-record test reads the offset at 4n+2.
  ASSERT_EQ(index.size(), 12u);
  // The first game's record offset, big-endian in bytes 2-3, must be 1358.
  EXPECT_EQ(static_cast<uint8_t>(index[2]) << 8 | static_cast<uint8_t>(index[3]), 1358);
}

TEST_F(Collections, NameBecomesACodeTheSixthTimeAndSurvivesReopening) {
  const std::string game = "[White \"Kasparov\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n";
  std::string pgn;
  for (int i = 0; i < 7; ++i) pgn += game;
  ASSERT_EQ(write("NAMES", games_of(pgn), 6).error, 0);
  const std::string data = dir.read("NAMES.CHG");
  // Nine bytes from 358 must be the name followed by a zero byte.
  EXPECT_EQ(data.substr(358, 9), std::string("Kasparov\0", 9));
  int error = 0;
  CollectionPtr h = open_collection("NAMES", -1, &error);
  ASSERT_TRUE(h) << error;
  // Records 1-5 spell the name, 6 and 7 code it: the 6th record is shorter.
  for (int n : {4, 5, 6}) {
    ASSERT_EQ(seek_game(*h, n), 0);
    uint16_t length;
    // Each record begins with a 16-bit length, then its first byte.
    ASSERT_EQ(h->data.read_u16(&length), 0);
    uint8_t first;
    ASSERT_EQ(h->data.read_u8(&first), 0);
    // n counts from 0, so n 4 is the fifth record and still starts with the length 8 of
    // "Kasparov", while n 5, the sixth, starts with 0x80.
    EXPECT_EQ(first, n < 5 ? 8 : 0x80) << n;
  }
  for (int n = 0; n < 7; ++n) EXPECT_NE(pgn_of(*h, n).find("Kasparov"), std::string::npos);
}

TEST_F(Collections, LongNamesAndSharedPrefixesAreNeverMerged) {
  const std::string a = "Abcdefghijklmnopqrstuvwxy Senior";  // 25-character prefix shared
  const std::string b = "Abcdefghijklmnopqrstuvwxy Junior";
  const std::string c = "Abcdefghijklmnopqrstuvwxy";
  std::string pgn;
  // Eight rounds of three names, so each name is used more than six times.
  for (int i = 0; i < 8; ++i)
    for (const std::string& name : {a, b, c})
      pgn += "[White \"" + name + "\"]\n[Result \"*\"]\n\n1. e4 *\n\n";
  ASSERT_EQ(write("LONG", games_of(pgn), 6).error, 0);
  int error = 0;
  CollectionPtr h = open_collection("LONG", -1, &error);
  ASSERT_TRUE(h);
  for (int n = 0; n < 24; ++n) {
    GameRecord* g = new GameRecord{};
    ASSERT_EQ(read_collection_game(*h, n, g, kRequestAll), 0);
    // n % 3 picks the name in the order written: the Senior one, the Junior one, then the bare
    // prefix.
    EXPECT_EQ(std::string(g->white), n % 3 == 0 ? a : n % 3 == 1 ? b : c) << n;
    delete g;
  }
}

// ---------------------------------------------------------------- round trips
TEST_F(Collections, RoundTripThroughEveryFormat) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(games.size(), 3u);
  for (int format : {1, 3, 6}) {
    const std::string name = "RT" + std::to_string(format);
    ASSERT_EQ(write(name, games, format).error, 0) << format;
    int error = 0;
    CollectionPtr h = open_collection(name, -1, &error);
    ASSERT_TRUE(h) << error;
    ASSERT_EQ(h->game_count, 3);
    for (int n = 0; n < 3; ++n) {
      // The expected text is the source record printed the same way, so any field the format loses
      // shows as a difference.
      const std::string expected = pgn_game_text(*games[n]);
      const std::string got = pgn_of(*h, n);
      if (format == 1 && n == 1) {
        // Format 1 keeps no move number with a position: the moves count from 1.
        EXPECT_NE(got.find("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::string::npos) << got;
        EXPECT_NE(got.find("1. a8=Q+ Kd7 2. Qb7+"), std::string::npos) << got;
        continue;
      }
      EXPECT_EQ(got, expected) << "format " << format << " game " << n;
    }
  }
}

TEST_F(Collections, RequestWithoutVariationsGivesTheMainLine) {
  auto games = games_of(kRichPgn);
  for (int format : {1, 3, 6}) {
    const std::string name = "MAIN" + std::to_string(format);
    ASSERT_EQ(write(name, games, format).error, 0);
    CollectionPtr h = open_collection(name, -1, nullptr);
    ASSERT_TRUE(h);
    GameRecord* g = new GameRecord{};
    // Without kRequestVariations only the main line remains: the first game's eight half-moves, e4
    // to Nf6, with no markers.
    ASSERT_EQ(read_collection_game(*h, 0, g, kRequestAll & ~kRequestVariations), 0);
    EXPECT_EQ(move_list_length(g->moves), 8) << format;
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(is_marker(g->moves[i]));
    comments_free(&g->comments);
    delete g;
  }
}

// ---------------------------------------------------------------- faults
TEST_F(Collections, CorruptMoveCodeIsError17ForThatGameOnly) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("BAD", games, 6).error, 0);
  std::string data = dir.read("BAD.CHG");
  const std::string index = dir.read("BAD.CHI");
  // Index entry n is four bytes; bytes 2-3 give the big-endian record offset in the data file.
  const auto offset = [&](int n) {
    return static_cast<uint8_t>(index[4 * n + 2]) << 8 | static_cast<uint8_t>(index[4 * n + 3]);
  };
  // Garble the coded bytes of game 2 (the third) behind its names.
  for (int i = offset(2) + 10; i < offset(2) + 14; ++i) data[i] = static_cast<char>(0xFF);
  dir.write("BAD.CHG", data);
  CollectionPtr h = open_collection("BAD", -1, nullptr);
  ASSERT_TRUE(h);
  // The garbled game reads as error 17 while game 0 still reads exactly as written.
  EXPECT_EQ(pgn_of(*h, 2), "error 17");
  EXPECT_EQ(pgn_of(*h, 0), pgn_game_text(*games[0]));
}

TEST_F(Collections, Format1MovesAreCheckedOnRead) {
  auto games = games_of("[Result \"*\"]\n\n1. e4 e5 *\n\n");
  ASSERT_EQ(write("F1", games, 1).error, 0);
  std::string data = dir.read("F1.CHG");
  // Codes start behind frame (3), texts (3), flags (1), count (2): e2e4 = 12 + 64 x 28.
  const size_t codes = kFirstRecordOffset + 9;
  // The byte before the codes counts code bytes: three 12-bit codes are 36 bits, and 36 / 8 + 1 =
  // 5.
  ASSERT_EQ(static_cast<uint8_t>(data[codes - 2]), 3 * 12 / 8 + 1);
  // The second byte's low nibble holds the first code's top four bits; putting in those of 12 + 64
  // x 36 = 2316, which is 9, turns e2e4 into e2e5.
  data[codes + 1] = static_cast<char>((data[codes + 1] & 0xF0) | ((12 + 64 * 36) >> 8));  // e2e5
  dir.write("F1.CHG", data);
  CollectionPtr h = open_collection("F1", -1, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(pgn_of(*h, 0), "error 17");
}

TEST_F(Collections, Format1PromotionCodeFollowsTheMove) {
  auto games = games_of(kRichPgn);
  std::vector<GameRecord*> one = {games[1]};
  ASSERT_EQ(write("PROMO", one, 1).error, 0);
  const std::string data = dir.read("PROMO.CHG");
  const size_t codes = kFirstRecordOffset + 3 + 2 + 2 + 6 + 1 + 65 + 2;  // texts "Study", "A", "B"
  // Reads code k, packed low bits first from bit 12k: code 1 starts at bit 12, the second byte's
  // high nibble.
  const auto code = [&](int k) {
    const int bit = 12 * k;
    const int v = static_cast<uint8_t>(data[codes + bit / 8]) |
                  static_cast<uint8_t>(data[codes + bit / 8 + 1]) << 8;
    return (v >> (bit % 8)) & 0xFFF;
  };
  // a7 is 48 and a8 is 56, from plus 64 times to, as e2e4 is 12 + 64 x 28.
  EXPECT_EQ(code(0), 48 + 64 * 56);  // a7a8
  EXPECT_EQ(code(1), 390);           // to a queen
}

TEST_F(Collections, UnsupportedFormatsAreRefusedWithAnError) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("FMT", games, 6).error, 0);
  std::string data = dir.read("FMT.CHG");
  for (int format : {2, 4, 5}) {
    // Byte 9 holds the format, as the header test shows; 2, 4 and 5 fail as bad records.
    data[9] = static_cast<char>(format);
    dir.write("FMT.CHG", data);
    int error = 0;
    EXPECT_FALSE(open_collection("FMT", -1, &error));
    EXPECT_EQ(error, kDbBadRecord) << format;
  }
  // A zero first byte fails earlier, as kDbNotCollection instead of a bad record.
  data[0] = 0;
  dir.write("FMT.CHG", data);
  int error = 0;
  EXPECT_FALSE(open_collection("FMT", -1, &error));
  EXPECT_EQ(error, kDbNotCollection);
}

TEST_F(Collections, ResultZeroSurvivesFormat6) {
  auto games = games_of("[White \"W\"]\n\n1. e4 e5\n\n");
  // Result 0 and a comment on entry 1 must both come back from format 6.
  games[0]->result = 0;
  comment_set(&games[0]->comments, "note", 4, 1);
  ASSERT_EQ(write("R0", games, 6).error, 0);
  CollectionPtr h = open_collection("R0", -1, nullptr);
  GameRecord* g = new GameRecord{};
  ASSERT_EQ(read_collection_game(*h, 0, g, kRequestAll), 0);
  EXPECT_EQ(g->result, 0);
  ASSERT_TRUE(g->comments);
  EXPECT_EQ(g->comments->text, "note");
  EXPECT_EQ(move_list_length(g->moves), 2);
  comments_free(&g->comments);
  delete g;
}

TEST_F(Collections, TooDeepOrUnbalancedVariationsAreRefused) {
  auto games = games_of("[Result \"*\"]\n\n1. e4 e5 *\n\n");
  GameRecord& g = *games[0];
  // 100 nested openings after e4: refused by every writer.
  g.moves[1] = 0;
  for (int i = 0; i < 100; ++i) g.moves[1 + i] = 1;
  std::vector<GameRecord*> one = {&g};
  // Formats 1 and 6 both refuse the nesting with kDbBadRecord.
  for (int format : {1, 6}) {
    CollectionWriteOptions o;
    EXPECT_EQ(write("DEEP" + std::to_string(format), one, format).error, kDbBadRecord) << format;
  }
  std::memset(g.moves, 0, sizeof g.moves);
  // A fresh parse supplies just the e4 move before the lone closing marker.
  g.moves[0] = games_of("[Result \"*\"]\n\n1. e4 *\n\n")[0]->moves[0];
  g.moves[1] = 2;  // a closing marker without an opening one
  for (int format : {1, 6})
    EXPECT_EQ(write("UNBAL" + std::to_string(format), one, format).error, kDbBadRecord);
  EXPECT_FALSE(dir.exists("UNBAL6.CHG"));  // nothing replaced, no scratch left
}

TEST_F(Collections, LongCommentsAreCutWithAMark) {
  auto games = games_of("[Result \"*\"]\n\n1. e4 e5 *\n\n");
  const std::string text(300, 'x');
  comment_set(&games[0]->comments, text.c_str(), 300, 0);
  for (int format : {1, 6}) {
    const std::string name = "CUT" + std::to_string(format);
    ASSERT_EQ(write(name, games, format).error, 0);
    CollectionPtr h = open_collection(name, -1, nullptr);
    GameRecord* g = new GameRecord{};
    ASSERT_EQ(read_collection_game(*h, 0, g, kRequestAll), 0);
    ASSERT_TRUE(g->comments);
    // A 300-byte comment comes back as 255 bytes ending in "...", so 252 bytes of text survive.
    EXPECT_EQ(g->comments->text.size(), 255u);
    EXPECT_EQ(g->comments->text.substr(252), "...");
    comments_free(&g->comments);
    delete g;
  }
}

TEST_F(Collections, FailedSaveLeavesTheOldCollectionAndNoScratch) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("KEEP", games, 6).error, 0);
  const std::string before = dir.read("KEEP.CHG");
  auto bad = games_of("[Result \"*\"]\n\n1. e4 *\n\n");
  // Entry 1 set to 2 is the unmatched closing marker seen above, so this write fails.
  bad[0]->moves[1] = 2;
  EXPECT_EQ(write("KEEP", bad, 6).error, kDbBadRecord);
  // The old data file must be the same byte for byte.
  EXPECT_EQ(dir.read("KEEP.CHG"), before);
  // No file whose name begins with DK may remain in the directory.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("DK", 0), std::string::npos) << e.path();
}

TEST_F(Collections, InterruptedReplaceIsFinishedOrUndoneAtOpen) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("OLD", games, 6).error, 0);
  std::vector<GameRecord*> two = {games[0], games[2]};
  ASSERT_EQ(write("NEW", two, 6).error, 0);
  // Only the data staged: the old pair stays.
  dir.write("OLD.$DG", dir.read("NEW.CHG"));
  CollectionPtr h = open_collection("OLD", -1, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->game_count, 3);
  h.reset();
  // Once the handle is closed, the lone staged data file must be gone.
  EXPECT_FALSE(dir.exists("OLD.$DG"));
  // Both staged: the new pair takes over.
  dir.write("OLD.$DG", dir.read("NEW.CHG"));
  dir.write("OLD.$DI", dir.read("NEW.CHI"));
  h = open_collection("OLD", -1, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->game_count, 2);
  // The new pair held games 0 and 2, so entry 1 reads as the old third game.
  EXPECT_EQ(pgn_of(*h, 1), pgn_game_text(*games[2]));
}

// ---------------------------------------------------------------- browser
TEST_F(Collections, BrowserAddsSavesAndDropsMarkedGames) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("BROWSE", games, 6).error, 0);
  CollectionBrowser b;
  ASSERT_EQ(b.load("BROWSE"), 0);
  ASSERT_EQ(b.count(), 3);
  int error = 0;
  // add_game returns the new entry's index: 3 after three loaded games.
  EXPECT_EQ(b.add_game(*games[0], &error), 3);
  EXPECT_TRUE(b.has_unsaved_changes());
  b.set_mark(1, true);
  // Saving this way drops marked game 1, so the count is 3 again, the added game at index 2 and
  // the old third game at 1.
  ASSERT_EQ(b.save("", false, true, nullptr), 0);
  EXPECT_FALSE(b.has_unsaved_changes());
  ASSERT_EQ(b.count(), 3);
  PositionRecord store;
  GameRecord* g = new GameRecord{};
  ASSERT_EQ(b.game_record(2, g, &store), 0);
  EXPECT_EQ(pgn_game_text(*g), pgn_game_text(*games[0]));
  ASSERT_EQ(b.game_record(1, g, &store), 0);
  EXPECT_EQ(pgn_game_text(*g), pgn_game_text(*games[2]));
  comments_free(&g->comments);
  delete g;
}

TEST_F(Collections, BrowserSearchSortAndVerify) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("FIND", games, 1).error, 0);
  CollectionBrowser b;
  ASSERT_EQ(b.load("FIND"), 0);
  SearchFilter f;
  // Games 1 and 2, White "A" and "C", do not match the pattern and end up marked; game 0 matches
  // and stays unmarked.
  f.names[0] = {"SM*H", true, true};
  EXPECT_EQ(b.search(f, nullptr), 0);
  EXPECT_FALSE(b.marked(0));
  EXPECT_TRUE(b.marked(1));
  EXPECT_TRUE(b.marked(2));
  b.unmark_all();
  ASSERT_EQ(b.sort(CollectionSortKey::White, true, nullptr), 0);
  EXPECT_TRUE(b.has_unsaved_changes());  // a sorted list asks to be saved
  int error = 0;
  // Ascending by White: "A", "C", then "Smith, John".
  EXPECT_STREQ(b.game(0, &error)->white, "A");
  EXPECT_STREQ(b.game(2, &error)->white, "Smith, John");
  int reports = 0;
  // verify reports each problem through the callback, which must never be called here.
  EXPECT_EQ(b.verify([&](int, int) { ++reports; }, nullptr), 0);
  EXPECT_EQ(reports, 0);
}

// ---------------------------------------------------------------- tools
TEST(DatabaseTools, WildcardsYearsAndErrors) {
  EXPECT_TRUE(wildcard_match("SM*H", "Smith"));
  // Text after the pattern's last character still matches, as "Smithson" shows.
  EXPECT_TRUE(wildcard_match("SM*H", "Smithson"));
  EXPECT_TRUE(wildcard_match("Sm?th", "Smith"));
  // '?' takes exactly one character, so "Smth" is one short.
  EXPECT_FALSE(wildcard_match("Sm?th", "Smth"));
  EXPECT_EQ(event_text_year("Open 1985"), 1985);
  EXPECT_EQ(event_text_year("Open 85"), -1);
  int code = 22;
  // db_error_message returns a message number, 68 for code 22, and clears 22 while leaving 17 set.
  EXPECT_EQ(db_error_message(&code), 68);
  EXPECT_EQ(code, 0);
  code = 17;
  EXPECT_EQ(db_error_message(&code), 65);
  EXPECT_EQ(code, 17);
}

TEST_F(Collections, SplitMakesPartsAndDeletesNothingElse) {
  std::string pgn;
  for (int i = 0; i < 10; ++i)
    pgn += "[White \"P" + std::to_string(i) + "\"]\n[Result \"*\"]\n\n1. e4 *\n\n";
  ASSERT_EQ(write("TEN", games_of(pgn), 6).error, 0);
  dir.make_dir("DATABASE");
  // Files in the target folder that are not parts of this split must survive: a text file and an
  // old part 9.
  dir.write("DATABASE/SPLIT123.TXT", "mine");
  dir.write("DATABASE/SPLIT009.CHG", "an old part");
  CollectionPtr h = open_collection("TEN", -1, nullptr);
  // Ten games into three parts of 3, 3 and 4, the remainder going to the last.
  ASSERT_EQ(split_collection_file(*h, 3, "DATABASE", 6, nullptr), 0);
  const int sizes[3] = {3, 3, 4};
  for (int i = 0; i < 3; ++i) {
    CollectionPtr part = open_collection("DATABASE\\SPLIT00" + std::to_string(i), -1, nullptr);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->game_count, sizes[i]);
  }
  EXPECT_EQ(dir.read("DATABASE/SPLIT123.TXT"), "mine");
  EXPECT_TRUE(dir.exists("DATABASE/SPLIT009.CHG"));
  // Asking for 11 parts from 10 games is refused.
  EXPECT_EQ(split_collection_file(*h, 11, "DATABASE", 6, nullptr), kDbPositionRefused);
}

TEST_F(Collections, BookLinesAndWeights) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("BOOK", games, 6).error, 0);
  CollectionPtr h = open_collection("BOOK", -1, nullptr);
  std::vector<std::pair<int, int>> weights;
  std::vector<int> lengths;
  auto add = [&](const Move*, int count, int w, int b) {
    weights.push_back({w, b});
    lengths.push_back(count);
    return true;
  };
  BookBuildResult r = book_from_collection(*h, {}, nullptr, 250, add, nullptr);
  EXPECT_EQ(r.games_added, 2);  // the set-up game gives nothing
  // The first game, won by White, gives weights 3 and 0 over its first two moves; the draw gives 1
  // and 1.
  EXPECT_EQ(weights[0], std::make_pair(3, 0));
  EXPECT_EQ(lengths[0], 2);  // up to the first variation marker
  EXPECT_EQ(weights[1], std::make_pair(1, 1));
  weights.clear();
  // Filtered to Smith* with 3 in place of 250, only the first game is added, with weight 6 for
  // White.
  r = book_from_collection(*h, {}, "Smith*", 3, add, nullptr);
  EXPECT_EQ(r.games_added, 1);
  EXPECT_EQ(weights[0], std::make_pair(6, 0));
  // 0 in that place adds no game.
  EXPECT_EQ(book_from_collection(*h, {}, nullptr, 0, add, nullptr).games_added, 0);
}

// ---------------------------------------------------------------- foreign collections
TEST_F(Collections, ForeignCollectionReadsNamesMovesCommentsAndPosition) {
  CbfGame a;
  a.players = "Smith - Jones";
  a.source = "Open";
  a.year = 1985;
  a.result = 0;
  a.moves = cbf_ordinals("e2e4 e7e5 g1f3");
  // The comment flag goes on e7e5, the move the comment record below belongs to.
  a.moves[1] |= kForeignCommentFlag;
  // e7e5 replaced by c7c5 in a variation after it.
  const std::vector<uint8_t> alt = cbf_ordinals("e2e4 c7c5");
  // Behind e5: an open marker, c7c5 (the second ordinal of the other line) and a close marker.
  a.moves.insert(a.moves.begin() + 2, {kForeignOpen, alt[1], kForeignClose});
  a.comment_records.push_back(cbf_comment_record(1, 4, std::string("good\xC2" "cut", 8)));
  CbfGame b;
  b.players = "Lone";
  b.source = "Study";
  b.result = 3;
  b.setup = true;
  b.squares[2] = 0x10;   // e1: white king (a1 b1 | c1 d1 | e1 f1): high nibble of byte 2
  b.squares[30] = 0x09;  // f8: black king (e8 f8): low nibble of byte 30
  b.move_number = 30;
  // The ordinal of e1e2 comes from the moves generated in the two-king position, plus one.
  db_start_position();
  PositionRecord p{};
  std::memset(p.squares, kNoPiece, 64);
  p.squares[4] = 5;
  p.squares[61] = 11;
  db_set_position(&p);
  Move m;
  parse_coordinate_move("e1e2", &m);
  b.moves = {static_cast<uint8_t>(generated_index(m) + 1)};
  write_cbf(dir, "FOREIGN", {a, b});

  int error = 0;
  // Opened by its .cbf file name, the handle is read-only and in the foreign format.
  CollectionPtr h = open_collection("foreign.cbf", -1, &error);
  ASSERT_TRUE(h) << error;
  EXPECT_TRUE(h->read_only);
  EXPECT_EQ(h->format, kForeignFormat);
  ASSERT_EQ(h->game_count, 2);
  GameRecord* g = new GameRecord{};
  ASSERT_EQ(read_collection_game(*h, 0, g, kRequestAll), 0);
  // "Smith - Jones" splits at the dash into White and Black, and the year is added to the source
  // to give the event.
  EXPECT_STREQ(g->white, "Smith");
  EXPECT_STREQ(g->black, "Jones");
  EXPECT_STREQ(g->event, "Open 1985");
  // Foreign result 0 reads as 3 here, and 3 reads as 4 for the second game.
  EXPECT_EQ(g->result, 3);
  EXPECT_EQ(move_list_length(g->moves), 6);  // e4 e5 ( c5 ) Nf3
  ASSERT_TRUE(g->comments);
  EXPECT_EQ(g->comments->entry, 1);
  EXPECT_EQ(g->comments->text, "!= good");  // the mapped 194 ends the text
  ASSERT_EQ(read_collection_game(*h, 1, g, kRequestAll), 0);
  ASSERT_TRUE(g->position);
  EXPECT_EQ(g->position->squares[4], 5);
  EXPECT_EQ(g->position->squares[61], 11);
  const uint16_t counter = g->position->move_counter;  // a packed field: copied first
  // Move number 30 reads as a counter of 60.
  EXPECT_EQ(counter, 60);
  EXPECT_EQ(g->result, 4);
  EXPECT_EQ(move_list_length(g->moves), 1);
  comments_free(&g->comments);
  delete g;
}

TEST_F(Collections, ForeignMoveOrdinalOutOfRangeIsError17) {
  // Ordinals 0 and 21 both make the read fail with error 17.
  for (uint8_t ordinal : {uint8_t{0}, uint8_t{21}}) {
    CbfGame a;
    a.players = "A-B";
    a.moves = {ordinal};
    write_cbf(dir, "FBAD", {a});
    CollectionPtr h = open_collection("FBAD.CBF", -1, nullptr);
    ASSERT_TRUE(h);
    EXPECT_EQ(pgn_of(*h, 0), "error 17") << int(ordinal);
  }
}

// ---------------------------------------------------------------- more edge cases
TEST_F(Collections, Format6StreamEscapes) {
  // A set-up position costs two bytes per empty square (255 becomes 254, 1).
  PositionRecord p{};
  std::memset(p.squares, kNoPiece, 64);
  p.squares[4] = 5;
  p.squares[60] = 11;
  p.move_counter = 2;
  GameRecord* g = new GameRecord{};
  g->position = &p;
  std::vector<uint8_t> stream;
  ASSERT_EQ(format6_byte_stream(*g, stream), 0);
  EXPECT_EQ(stream.size(), 62u * 2 + 2 + 1 + 2 + 2 + 1);
  // a1 is empty, so the stream opens with the two-byte escape 254, 1.
  EXPECT_EQ(stream[0], 254);
  EXPECT_EQ(stream[1], 1);
  delete g;
}

TEST_F(Collections, Format1CodeByteCounts) {
  // Two moves and the end code: 5 bytes; three moves and the end code: 7.
  for (auto [pgn, count] : {std::pair{"1. e4 e5 *", 5}, std::pair{"1. e4 e5 2. Nf3 *", 7}}) {
    auto games = games_of(std::string("[Result \"*\"]\n\n") + pgn + "\n\n");
    ASSERT_EQ(write("COUNT", games, 1).error, 0);
    const std::string data = dir.read("COUNT.CHG");
    // The count byte sits 7 bytes into the record, just before the codes: 36 bits give 36 / 8 + 1
    // = 5, and 48 bits give 7.
    EXPECT_EQ(static_cast<uint8_t>(data[kFirstRecordOffset + 7]), count) << pgn;
  }
}

TEST_F(Collections, WriteProtectedPairOpensReadOnly) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("RO", games, 6).error, 0);
  // Removing the owner's write permission on the data file is enough for the open to report
  // read-only.
  std::filesystem::permissions(dir.path() / "RO.CHG", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  CollectionPtr h = open_collection("RO", -1, nullptr);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->read_only);
  CollectionBrowser b;
  ASSERT_EQ(b.load("RO"), 0);
  int error = 0;
  // Adding then fails with kDbNoWriter, and saving with kDbLocked.
  EXPECT_EQ(b.add_game(*games[0], &error), -1);
  EXPECT_EQ(error, kDbNoWriter);
  EXPECT_EQ(b.save("", false, false, nullptr), kDbLocked);
}

TEST_F(Collections, UnknownNameCodeShowsItself) {
  auto games = games_of("[White \"W\"]\n[Result \"*\"]\n\n1. e4 *\n\n");
  ASSERT_EQ(write("CODE", games, 6).error, 0);
  std::string data = dir.read("CODE.CHG");
  data[kFirstRecordOffset + 2] = static_cast<char>(0x85);  // White's name field: a code never made
  data[kFirstRecordOffset + 3] = 0;                        // Black's field in place of the "W"
  dir.write("CODE.CHG", data);
  CollectionPtr h = open_collection("CODE", -1, nullptr);
  GameRecord* g = new GameRecord{};
  ASSERT_EQ(read_collection_game(*h, 0, g, kRequestNames), 0);
  // The unknown code shows as its decimal value between question marks: 0x85 is 133.
  EXPECT_EQ(std::string(g->white).substr(0, 7), "??133??");
  delete g;
}

TEST_F(Collections, BrowserCacheWrapsAndEditBufferAsksToSave) {
  std::string pgn;
  for (int i = 0; i < 40; ++i)
    pgn += "[White \"P" + std::to_string(i) + "\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n";
  auto games = games_of(pgn);
  ASSERT_EQ(write("WRAP", games, 6).error, 0);
  CollectionBrowser b(8 * 1024);  // room for a few games only
  ASSERT_EQ(b.load("WRAP"), 0);
  // Two passes over forty games through a cache that holds only a few, so games must be read again
  // after it fills.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40; ++i) {
      int error = 0;
      const PackedGame* g = b.game(i, &error);
      ASSERT_TRUE(g) << error;
      EXPECT_EQ(std::string(g->white), "P" + std::to_string(i));
    }
  // Filling the edit buffer: the UI is asked once, the collection saved, the game added.
  int asked = 0;
  b.ui.save_before_adding = [&] { return ++asked, true; };
  int added = 0, error = 0;
  // Add until the UI is first asked, capped at 1000 adds.
  while (asked == 0 && added < 1000) {
    ASSERT_GE(b.add_game(*games[0], &error), 0) << error;
    ++added;
  }
  EXPECT_EQ(asked, 1);
  // Every add succeeded, the one that triggered the save included.
  EXPECT_EQ(b.count(), 40 + added);
  // Answering no: adds go on until one fails with kDbNoMemory.
  b.ui.save_before_adding = [] { return false; };
  while (b.add_game(*games[0], &error) >= 0) {
  }
  EXPECT_EQ(error, kDbNoMemory);
}

TEST_F(Collections, BrowserExportsUnmarkedGamesAndImportsPgn) {
  // A fourth game with the illegal second move e4 after e4 is appended.
  const std::string pgn = std::string(kRichPgn) + "[White \"broken\"]\n\n1. e4 e4 *\n\n";
  MemoryLines lines(pgn);
  CollectionBrowser b;
  std::vector<int> bad_lines;
  // Imported as a new format-1 collection IMP; the broken game is left out and one bad line is
  // reported.
  ASSERT_EQ(b.import_pgn(lines, 0, "IMP", 1, [&](int line) { bad_lines.push_back(line); }, nullptr), 0);
  EXPECT_EQ(b.count(), 3);
  EXPECT_EQ(bad_lines.size(), 1u);
  EXPECT_EQ(b.handle()->format, 1);
  // Game 0 is marked and only unmarked games are exported: no Smith, but the Study is there.
  b.set_mark(0, true);
  auto out = dos::File::open("OUT.PGN", "wt");
  ASSERT_EQ(b.export_pgn(*out, nullptr), 0);
  out->close();
  const std::string text = dir.read("OUT.PGN");
  EXPECT_EQ(text.find("Smith"), std::string::npos);
  EXPECT_NE(text.find("Study"), std::string::npos);
}

TEST_F(Collections, DatabaseUiSeams) {
  std::vector<int> shown;
  database_ui().show_message = [&](int m) { shown.push_back(m); };
  int code = 21;
  // Code 21 shows nothing and is cleared; 27 shows message 73.
  show_db_error(&code);  // no message, cleared
  EXPECT_EQ(code, 0);
  code = 27;
  show_db_error(&code);
  EXPECT_EQ(shown, std::vector<int>{73});
  // The default UI is put back so the recording hook does not reach later tests.
  database_ui() = DatabaseUi{};
}

TEST_F(Collections, RefusedHeaderFlagAndUnbalancedForeignMarkers) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("REF", games, 6).error, 0);
  std::string data = dir.read("REF.CHG");
  // A nonzero byte 17 makes the open fail with kDbRefused.
  data[17] = 1;
  dir.write("REF.CHG", data);
  int error = 0;
  EXPECT_FALSE(open_collection("REF", -1, &error));
  EXPECT_EQ(error, kDbRefused);

  const uint8_t e4 = cbf_ordinals("e2e4")[0];
  const std::vector<std::vector<uint8_t>> broken = {
      {e4, kForeignClose},                         // closing without opening
      {e4, kForeignOpen, e4},                      // never closed
      std::vector<uint8_t>(101, kForeignOpen)};    // nested beyond 99
  for (size_t k = 0; k < broken.size(); ++k) {
    CbfGame a;
    a.players = "A-B";
    a.moves = broken[k];
    // The deep case gets a real move ahead of its 101 openings.
    if (k == 2) a.moves.insert(a.moves.begin(), e4);
    write_cbf(dir, "FNEST", {a});
    CollectionPtr h = open_collection("FNEST.CBF", -1, nullptr);
    ASSERT_TRUE(h);
    EXPECT_EQ(pgn_of(*h, 0), "error 17") << k;
  }
}

TEST_F(Collections, IndexHoldsAHundredNewGamesBeforeASave) {
  auto games = games_of(kRichPgn);
  ASSERT_EQ(write("HUNDRED", games, 6).error, 0);
  CollectionBrowser b;
  ASSERT_EQ(b.load("HUNDRED"), 0);
  int error = 0;
  for (int i = 0; i < 100; ++i) ASSERT_GE(b.add_game(*games[2], &error), 0) << i;
  EXPECT_EQ(b.add_game(*games[2], &error), -1);  // no answer from the user: cancelled
  EXPECT_EQ(error, kDbNoMemory);
  b.ui.save_before_adding = [] { return true; };
  // With the save allowed, the pending 103 games are saved, so count_when_opened becomes 103, and
  // the new game takes index 103.
  EXPECT_EQ(b.add_game(*games[2], &error), 103);
  EXPECT_EQ(b.handle()->count_when_opened, 103);
}

TEST_F(Collections, Format6Version1RecordsReadWithTheirOwnFlags) {
  auto games = games_of("[Result \"0-1\"]\n\n1. e4 e5 2. Nf3 0-1\n\n");
  int error = 0;
  // A name not yet written, opened with format 6, gives the handle that the header, a record and
  // the name table are written through.
  CollectionPtr h = open_collection("OLDV", 6, &error);
  ASSERT_TRUE(h) << error;
  h->version = 1;
  ASSERT_TRUE(write_collection_header(*h, &error));
  std::vector<uint8_t> stream;
  ASSERT_EQ(format6_byte_stream(*games[0], stream), 0);
  uint8_t coded[256];
  // Version 1: result - 1 in bits 5-6, comments in bit 7, the code from bit 4.
  const int n = huffman_encode(stream.data(), static_cast<int>(stream.size()), 2, 3, coded,
                               sizeof coded);
  ASSERT_GT(n, 0);
  // A 16-bit big-endian length, 3 + n, covers three zero bytes and the n coded bytes.
  std::vector<uint8_t> record = {0, static_cast<uint8_t>(3 + n), 0, 0, 0};
  record.insert(record.end(), coded, coded + n);
  ASSERT_EQ(append_record_frame(*h), 0);
  ASSERT_EQ(h->data.write(record.data(), record.size()), 0);
  ASSERT_TRUE(write_name_table(*h, &error));
  h.reset();
  h = open_collection("OLDV", -1, &error);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->version, 1);
  GameRecord* g = new GameRecord{};
  ASSERT_EQ(read_collection_game(*h, 0, g, kRequestAll), 0);
  // Flags 2 hold result - 1, so the result reads as 3.
  EXPECT_EQ(g->result, 3);
  EXPECT_EQ(move_list_length(g->moves), 3);
  delete g;
}

TEST_F(Collections, Format6FlagsOfAllOnesReadAsNoResult) {
  // A record whose result 0 was written as result - 1 = -1 has every flag bit set.
  auto games = games_of("[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n");
  ASSERT_EQ(write("ONES", games, 6).error, 0);
  std::string data = dir.read("ONES.CHG");
  const size_t first_coded = kFirstRecordOffset + 2 + 3;
  // Setting the top five bits of the first coded byte makes every flag bit one.
  data[first_coded] = static_cast<char>(data[first_coded] | 0xF8);
  dir.write("ONES.CHG", data);
  CollectionPtr h = open_collection("ONES", -1, nullptr);
  GameRecord* g = new GameRecord{};
  ASSERT_EQ(read_collection_game(*h, 0, g, kRequestAll), 0);
  // All-ones flags read as result 0 with no set-up position, and the two moves are unchanged.
  EXPECT_EQ(g->result, 0);
  EXPECT_FALSE(g->position);
  EXPECT_EQ(move_list_length(g->moves), 2);
  delete g;
}
