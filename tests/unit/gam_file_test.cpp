/*
 * Tests the program's own saved-game format. gam_save and gam_encode write a game, and gam_load
 * and gam_load_bytes read it back; the tests check the byte layout, byte-for-byte round trips, the
 * optional settings block, version-1 files, and the refusal of cut or damaged input. The fixture
 * installs a settings link: collect copies g_in_force into the file, and apply records what a load
 * hands back in g_applied and g_apply_count. Before each test it builds the sample game. Tests
 * that expect a refusal compare game_snapshot() before and after, so a rejected file must leave
 * the game in memory exactly as it was. Return codes seen here are 0 for loaded, 1 for refused
 * content and -1 for a file that cannot be opened or written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/db_board.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "games/game_links.h"
#include "games/le_bytes.h"
#include "games/notation.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "system/random.h"

namespace {

// Offsets of a version-2 file without a settings block.
constexpr size_t kRecord = 8 + kGamDescriptionSize;
// The three 128-byte text fields (white, black, event) fill the first 384 bytes of the record, so
// the result byte follows them. The move words start at 393.
constexpr size_t kResult = kRecord + 384;
constexpr size_t kMoves = kRecord + 393;
// These offsets hold for a file saved without settings. With settings, the block sits at kRecord
// and moves every later offset on by kGamSettingsSize, as rec and fixed_end do below.
constexpr size_t kPlyInfo = kRecord + kGamRecordSize;
constexpr size_t kAfterPlyInfo = kPlyInfo + kGamPlyInfoSize;

// Saved files are read as strings, so these two helpers convert to and from bytes for indexing.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
std::string text_of(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }


// g_applied keeps the last settings a load passed to apply, and g_apply_count counts those calls,
// so a test can prove apply was never reached.
GamSettings g_applied;
int g_apply_count = 0;
// g_in_force is what the collect callback reports to a save. Tests change it before saving to
// control the settings block.
GamSettings g_in_force;

class GamFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_engine_board();
    // Paired with install_headless_game_links in TearDown, so the notation links are only in place
    // while these tests run.
    notation_install_game_links();
    odds_pieces = 0;
    // The layout and description tests expect this text in the header.
    gam_set_description("Immortal game");
    g_apply_count = 0;
    g_in_force = GamSettings{};
    GamSettingsLink link;
    // The callbacks capture nothing, so they reach the test only through the globals above.
    link.collect = [](GamSettings* s) { *s = g_in_force; };
    link.apply = [](const GamSettings& s) {
      g_applied = s;
      ++g_apply_count;
    };
    set_gam_settings_link(link);
    build_sample_game();
  }
  void TearDown() override {
    set_gam_settings_link(GamSettingsLink{});
    game_clear();
    install_headless_game_links();
  }

  test_support::TempGameDir dir;
};

}  // namespace

TEST_F(GamFileTest, LayoutOfASavedGame) {
  ASSERT_EQ(gam_save("GAME.GAM", false), 0);
  const std::vector<uint8_t> f = bytes_of(dir.read("GAME.GAM"));
  // Header: magic "sehC", current entry 7, no set-up, version 2, then the description.
  ASSERT_GT(f.size(), kAfterPlyInfo);
  EXPECT_EQ(text_of({f.begin(), f.begin() + 4}), "sehC");
  // The current entry is a little-endian 16-bit value; 7 is b8c6, the last move of the sample
  // list.
  EXPECT_EQ(f[4] | f[5] << 8, 7);
  EXPECT_EQ(f[6], 0);
  EXPECT_EQ(f[7], 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[8]), "Immortal game");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[kRecord]), "Anderssen");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[kRecord + 128]), "Kieseritzky");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[kRecord + 256]), "London 1851");
  EXPECT_EQ(f[kResult], 2);
  // Moves as 32-bit little-endian words; the variation markers 1 and 2 at entries 2 and 5.
  LeReader moves(&f[kMoves], 4096);
  std::vector<uint32_t> words;
  // Nine words cover the sample list: moves at entries 0, 1, 3, 4, 6 and 7, markers at 2 and 5,
  // and the zero terminator at 8.
  for (int i = 0; i < 9; ++i) words.push_back(moves.u32());
  EXPECT_EQ(words[0], current_game.moves[0]);
  EXPECT_EQ(words[2], 1u);
  EXPECT_EQ(words[5], 2u);
  EXPECT_EQ(words[8], 0u);
  // The first PlyInfo: mover a white pawn.
  EXPECT_EQ(f[kPlyInfo + 21], 0);
  // No position block: the comments follow the PlyInfo records, in entry order.
  std::vector<uint8_t> comments(f.begin() + kAfterPlyInfo, f.end());
  // Each comment record is a 16-bit little-endian entry, six zero bytes, then the text and its
  // NUL. Entry 0 comes first, then entry 6.
  std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0};
  for (char c : std::string("King's pawn")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(0);
  expected.insert(expected.end(), {6, 0, 0, 0, 0, 0, 0, 0});
  for (char c : std::string("Back to the main line")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(0);
  EXPECT_EQ(comments, expected);
}

TEST_F(GamFileTest, RoundTripsByteForByte) {
  struct Case {
    const char* name;
    bool with_settings;
    bool setup;
  };
  const Case cases[] = {
      {"plain game", false, false},
      {"with settings", true, false},
      {"from a set-up position with Black to move", false, true},
  };
  for (const Case& c : cases) {
    if (c.setup) {
      PositionRecord start;
      std::string error;
      // The trailing b makes Black the side to move, which should come back as setup_record.side
      // 1.
      ASSERT_TRUE(fen_placement_to_record("4k3/8/8/8/8/8/4P3/4K2R b", &start, &error));
      game_start(&start);
      ASSERT_TRUE(game_play_line("e8d7 h1h7 d7c6"));
      // Six characters on entry 1 give a comment record of 8 + 7 bytes, the figure used in the
      // size check below.
      comment_set(&current_game.comments, "set up", 6, 1);
    } else {
      build_sample_game();
    }
    g_in_force.clock_side_human = true;
    g_in_force.strength_rating = 2150;
    g_in_force.playing_mode = 0;
    ASSERT_EQ(gam_save("FIRST.GAM", c.with_settings), 0) << c.name;
    const std::string first = dir.read("FIRST.GAM");
    const std::string list = game_list_text();
    game_clear();
    // Clearing the start position means the set-up case can only pass if the load itself restores
    // setup_record.
    game_set_start_position(nullptr);
    ASSERT_EQ(gam_load("FIRST.GAM", c.with_settings), 0) << c.name;
    EXPECT_EQ(game_list_text(), list) << c.name;
    // The texts are written afresh: Nf3 with the knight's placeholder byte 2.
    EXPECT_STREQ(ply_info[c.setup ? 1 : 6].short_text, c.setup ? "\x04h7+" : "\x02" "f3")
        << c.name;
    EXPECT_EQ(setup_flag, c.setup ? 1 : 0) << c.name;
    if (c.setup) {
      EXPECT_EQ(setup_record.side, 1) << c.name;
      EXPECT_EQ(current_game.position, &setup_record) << c.name;
    }
    ASSERT_EQ(gam_save("SECOND.GAM", c.with_settings), 0) << c.name;
    // The second save must match the first exactly, so nothing is lost or changed in a
    // save-load-save cycle.
    EXPECT_EQ(dir.read("SECOND.GAM"), first) << c.name;
    // The block costs 39 bytes; a set-up game 69 for its position.
    const size_t comments = c.setup ? 8 + 7 : 8 + 12 + 8 + 22;
    EXPECT_EQ(first.size(), kAfterPlyInfo + (c.with_settings ? kGamSettingsSize : 0) +
                                (c.setup ? 69 : 0) + comments)
        << c.name;
  }
}

TEST_F(GamFileTest, SettingsBlockOnlyWhenAskedFor) {
  g_in_force.clock_side_human = true;
  g_in_force.strength_rating = 1800;
  g_in_force.full_strength = 0;
  g_in_force.playing_mode = 3;
  g_in_force.control_seconds[1] = 900;
  g_in_force.control_moves[2] = 15;
  g_in_force.clock_option = 2;
  g_in_force.bonus_seconds = 7;
  ASSERT_EQ(gam_save(kAdjournedGameFile, true), -1);  // no DATAFILE directory yet
  dir.make_dir("DATAFILE");
  ASSERT_EQ(gam_save(kAdjournedGameFile, true), 0);
  ASSERT_EQ(gam_save(kLastGameFile, false), 0);
  // The adjourned game was saved with settings, so its first two bytes at kRecord are the settings
  // tag, not the white name.
  const std::vector<uint8_t> f = bytes_of(dir.read("DATAFILE/CHESS1.BIN"));
  // With clock_side_human set the tag reads 0xFDE2; the default settings below give 0xD938.
  EXPECT_EQ(f[kRecord] | f[kRecord + 1] << 8, 0xFDE2);

  ASSERT_EQ(gam_load(kLastGameFile, false), 0);
  // The last-game file was saved without settings, so loading it must not call apply.
  EXPECT_EQ(g_apply_count, 0);
  ASSERT_EQ(gam_load(kAdjournedGameFile, true), 0);
  ASSERT_EQ(g_apply_count, 1);
  EXPECT_TRUE(g_applied.clock_side_human);
  EXPECT_EQ(g_applied.strength_rating, 1800);
  EXPECT_EQ(g_applied.full_strength, 0);
  EXPECT_EQ(g_applied.control_seconds[1], 900);
  EXPECT_EQ(g_applied.control_moves[2], 15);
  EXPECT_EQ(g_applied.clock_option, 2);
  EXPECT_EQ(g_applied.bonus_seconds, 7);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3 b8c6");

  // The computer's tag, and without a collecting routine the defaults.
  set_gam_settings_link(GamSettingsLink{});
  std::vector<uint8_t> block;
  gam_encode_settings(GamSettings{}, block);
  ASSERT_EQ(block.size(), kGamSettingsSize);
  EXPECT_EQ(block[0] | block[1] << 8, 0xD938);
  std::vector<uint8_t> whole = gam_encode(true);
  // gam_encode(true) still writes a block with no collect routine installed, and it equals the
  // block for default settings.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin() + kRecord));
}

TEST_F(GamFileTest, VersionOneAndDescriptions) {
  ASSERT_EQ(gam_save("TWO.GAM", false), 0);
  EXPECT_STREQ(gam_read_description("TWO.GAM"), "Immortal game");
  // A version-1 file is the same without the description.
  std::string two = dir.read("TWO.GAM");
  // A version-1 file is the version-2 file with the description bytes cut out and version byte 7
  // set to 1.
  std::string one = two.substr(0, 8) + two.substr(8 + kGamDescriptionSize);
  one[7] = 1;
  write_new_file(dir, "ONE.GAM", one);
  // A version-1 file has no description, and a missing file also gives nullptr.
  EXPECT_EQ(gam_read_description("ONE.GAM"), nullptr);
  EXPECT_EQ(gam_read_description("NONE.GAM"), nullptr);
  game_clear();
  ASSERT_EQ(gam_load("ONE.GAM", false), 0);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3 b8c6");
  EXPECT_STREQ(current_game.white, "Anderssen");
  EXPECT_EQ(current_entry, 7);
  ASSERT_NE(comment_at(6), nullptr);
  EXPECT_EQ(comment_at(6)->text, "Back to the main line");

  // gam_is_own accepts the version-1 file but not a dot-directive text file.
  EXPECT_EQ(gam_is_own("ONE.GAM"), 1);
  write_new_file(dir, "OTHER.GAM", ".White\nSomebody\n");
  EXPECT_EQ(gam_is_own("OTHER.GAM"), 0);
  EXPECT_EQ(gam_is_own("MISSING.GAM"), 0);
  // A missing file gives -1, not the 1 of refused content, and the loaded game stays in place.
  EXPECT_EQ(gam_load("MISSING.GAM", false), -1);
  EXPECT_EQ(game_list_text(), "e2e4 e7e5 ( c7c5 g1f3 ) g1f3 b8c6");
}

TEST_F(GamFileTest, LongCommentsAreCutAndTheNextRecordStillRead) {
  const std::string long_text(700, 'x');
  // 700 characters on entry 3; the load gives back only the first 512.
  comment_set(&current_game.comments, long_text.c_str(), 700, 3);
  ASSERT_EQ(gam_save("LONG.GAM", false), 0);
  game_clear();
  ASSERT_EQ(gam_load("LONG.GAM", false), 0);
  ASSERT_NE(comment_at(3), nullptr);
  EXPECT_EQ(comment_at(3)->text, std::string(512, 'x'));
  // The entry-6 record still reads, so the cut does not misalign the records that follow.
  ASSERT_NE(comment_at(6), nullptr);
  EXPECT_EQ(comment_at(6)->text, "Back to the main line");
}

TEST_F(GamFileTest, RefusedFilesLeaveTheGameAlone) {
  const std::vector<uint8_t> good = gam_encode(true);
  struct Case {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;  // written at `at`
    const char* reason;          // in gam_load_error()
  };
  // With settings saved, every record offset moves by kGamSettingsSize.
  const size_t rec = kRecord + kGamSettingsSize;  // with the settings block
  const Case cases[] = {
      {"wrong magic", 0, {'x'}, "not a .GAM file"},
      {"version 0", 7, {0}, "version 0 (only 1 and 2"},
      {"version 3", 7, {3}, "version 3 (only 1 and 2"},
      {"set-up flag 2", 6, {2}, "set-up flag 2"},
      {"current entry beyond the list", 4, {9, 0}, "current entry 9 lies outside"},
      {"current entry far beyond the list", 4, {0x00, 0x10}, "current entry 4096"},
      {"unknown settings tag", kRecord, {0x12, 0x34}, "settings block is refused"},
      {"unknown playing mode", kRecord + 7, {6}, "settings block is refused"},
      {"a time control of no moves", kRecord + 28, {0, 0}, "settings block is refused"},
      {"unknown clock option", kRecord + 34, {3}, "settings block is refused"},
      {"result 7", rec + 384, {7}, "result 7 is not a result"},
      {"a move that is not legal", rec + 393, {0x10, 0x09, 0x10, 0x0D}, "the move at entry 0 is not legal"},  // b2b6
      {"variation opening at the start", rec + 393, {1, 0, 0, 0}, "variations are not well formed"},
      {"closing marker without opening", rec + 393 + 4 * 2, {2, 0, 0, 0}, "variations are not well formed"},
      {"variation never closed", rec + 393 + 4 * 5, {0x10, 0x09, 0x10, 0x0B}, "variations are not well formed"},  // b2b4
  };
  for (const Case& c : cases) {
    build_sample_game();
    const std::vector<uint8_t> before = game_snapshot();
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
    write_new_file(dir, "BAD.GAM", text_of(bad));
    g_apply_count = 0;
    // Every case must be refused without apply being called, even where the settings block itself
    // is intact.
    EXPECT_EQ(gam_load("BAD.GAM", true), 1) << c.name;
    EXPECT_NE(gam_load_error().find(c.reason), std::string::npos)
        << c.name << ": " << gam_load_error();
    EXPECT_EQ(game_snapshot(), before) << c.name;
    EXPECT_EQ(g_apply_count, 0) << c.name;
  }
}

TEST_F(GamFileTest, RefusedStartPositions) {
  struct Case {
    const char* name;
    const char* fen;
  };
  const Case cases[] = {
      {"two white kings", "4k3/8/8/8/8/8/8/K3K3 w"},
      {"a pawn on the last rank", "P3k3/8/8/8/8/8/8/4K3 w"},
      {"the side not to move in check", "4k3/4R3/8/8/8/8/8/4K3 w"},
      {"a third knight beside eight pawns", "4k3/8/8/8/8/NNN5/PPPPPPPP/4K3 w"},
  };
  for (const Case& c : cases) {
    PositionRecord start;
    std::string error;
    ASSERT_TRUE(fen_placement_to_record(c.fen, &start, &error)) << c.name;
    build_sample_game();
    std::vector<uint8_t> bytes = gam_encode(false);
    const std::vector<uint8_t> before = game_snapshot();
    // The same file with that start position and no moves.
    bytes[4] = bytes[5] = 0;
    bytes[6] = 1;
    // The move area is 4096 bytes; zeroing it leaves an empty list.
    std::fill(bytes.begin() + kMoves, bytes.begin() + kMoves + 4096, 0);
    // Dropping the comment records lets the position block follow the PlyInfo records directly.
    bytes.resize(kAfterPlyInfo);
    bytes.insert(bytes.end(), start.squares, start.squares + 64);
    bytes.insert(bytes.end(), {start.side, 0, 0, 0, 0});
    // gam_load_bytes reads the file from memory, so these cases need no file on disk.
    EXPECT_EQ(gam_load_bytes(bytes, false), 1) << c.name;
    EXPECT_EQ(game_snapshot(), before) << c.name;
  }
}

TEST_F(GamFileTest, TextsWithoutTerminatorAndStrayCommentsAreTamed) {
  std::vector<uint8_t> bytes = gam_encode(false);
  // All three 128-byte text fields lose their NUL; each comes back cut to 127 characters.
  std::fill(bytes.begin() + kRecord, bytes.begin() + kRecord + 384, 'A');
  // Texts of a move without a terminator: written afresh on loading.
  std::fill(bytes.begin() + kPlyInfo, bytes.begin() + kPlyInfo + 21, 'B');
  // A comment for an entry the list cannot hold, and one for a negative entry.
  for (int16_t entry : {int16_t{1500}, int16_t{-3}}) {
    // Entry numbers are little-endian 16-bit, so -3 is stored as 0xFD 0xFF.
    bytes.insert(bytes.end(), {static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8)});
    bytes.insert(bytes.end(), 6, 0);
    bytes.insert(bytes.end(), {'h', 'i', 0});
  }
  ASSERT_EQ(gam_load_bytes(bytes, false), 0);
  EXPECT_EQ(std::strlen(current_game.white), 127u);
  EXPECT_EQ(std::strlen(current_game.black), 127u);
  EXPECT_EQ(std::strlen(current_game.event), 127u);
  EXPECT_STREQ(ply_info[0].short_text, "e4");
  int count = 0;
  for (const CommentNode* c = current_game.comments; c; c = c->next) ++count;
  // The count stays at the sample game's two comments.
  EXPECT_EQ(count, 2);
}

TEST_F(GamFileTest, PendingOddsStayForTheNextNewGame) {
  const std::vector<uint8_t> bytes = gam_encode(false);
  odds_pieces = 1u << 14;  // the white queen
  // Loading a game with no set-up neither uses up nor clears pending odds.
  ASSERT_EQ(gam_load_bytes(bytes, false), 0);
  EXPECT_EQ(setup_flag, 0);
  EXPECT_EQ(current_game.position, nullptr);
  EXPECT_EQ(odds_pieces, 1u << 14);
  odds_pieces = 0;
}

// Every truncation of a saved game and a few thousand random byte changes: each load either
// succeeds or is refused with the game in memory unchanged; nothing crashes.
TEST_F(GamFileTest, TruncatedAndCorruptedFiles) {
  g_in_force.clock_side_human = true;
  // A third comment, "last" on entry 7, adds a third record of 8 + 5 bytes.
  comment_set(&current_game.comments, "last", 4, 7);
  const std::vector<uint8_t> good = gam_encode(true);
  const std::vector<uint8_t> reference = game_snapshot();
  const size_t fixed_end = kAfterPlyInfo + kGamSettingsSize;
  // Ends of the comment records: the only lengths short of the whole file that load.
  const std::vector<size_t> record_ends = {fixed_end, fixed_end + 20, fixed_end + 50};
  for (size_t n = 0; n < good.size(); ++n) {
    const int r = gam_load_bytes(std::span(good.data(), n), true);
    const bool at_record_end =
        std::find(record_ends.begin(), record_ends.end(), n) != record_ends.end();
    ASSERT_EQ(r, at_record_end ? 0 : 1) << "length " << n;
    if (r == 0) {
      // A successful load replaces the game, so the reference game is rebuilt before the next
      // length.
      build_sample_game();
      comment_set(&current_game.comments, "last", 4, 7);
    }
    // The game in memory, at the interesting lengths and every so often between them.
    if (n < 100 || n + 100 > fixed_end || n % 61 == 0) {
      ASSERT_EQ(game_snapshot(), reference) << "length " << n;
    }
  }
  // Through the file layer too, at a few lengths.
  for (size_t n : {size_t{0}, size_t{7}, size_t{48}, fixed_end - 1, good.size() - 1}) {
    write_new_file(dir, "CUT.GAM", std::string(good.begin(), good.begin() + n));
    EXPECT_EQ(gam_load("CUT.GAM", true), 1) << "length " << n;
    EXPECT_EQ(game_snapshot(), reference);
  }

  // Byte changes, most of them where the file carries something.
  const size_t hot[][2] = {{0, kRecord + kGamSettingsSize + 400},
                           {kMoves + kGamSettingsSize, kMoves + kGamSettingsSize + 40},
                           {kPlyInfo + kGamSettingsSize, kPlyInfo + kGamSettingsSize + 26 * 9},
                           {fixed_end, good.size()}};
  RandomGenerator random(20240611);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bad = good;
    const int changes = 1 + random.next() % 4;
    for (int k = 0; k < changes; ++k) {
      size_t at;
      // One change in four lands anywhere in the file; the rest land in a hot range.
      if (random.next() % 4 == 0) {
        at = static_cast<size_t>(random.next() * 32768 + random.next()) % bad.size();
      } else {
        const auto& range = hot[random.next() % 4];
        at = range[0] + static_cast<size_t>(random.next()) % (range[1] - range[0]);
      }
      // XOR with a value from 1 to 255 always changes the byte.
      bad[at] ^= static_cast<uint8_t>(1 + random.next() % 255);
    }
    const int r = gam_load_bytes(bad, true);
    if (r == 0) {
      ++loaded;
      // Whatever loaded is a consistent game: it saves and loads again, and can be walked.
      const std::vector<uint8_t> again = gam_encode(false);
      ASSERT_EQ(gam_load_bytes(again, false), 0) << "round " << round;
      game_line_end();
      game_ply_count_at(-1);
      for (int e = game_entry_after(kNoEntry); e >= 0; e = game_entry_after(e)) {
      }
      build_sample_game();
      comment_set(&current_game.comments, "last", 4, 7);
    } else {
      ++refused;
    }
    // After each round the game must match the reference, whether it was rebuilt after a load or
    // left alone after a refusal.
    ASSERT_EQ(game_snapshot(), reference) << "round " << round;
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}
