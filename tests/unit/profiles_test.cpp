// The preferences file DATAFILE\CHESS.INI: the record layout, reading and writing profiles,
// damaged files (kept as CHESS.BAK, the user told), start-up, the profile list and the forms.
#include "control/profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/profile_settings.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"
#include "ui/layout.h"

namespace {

using test_support::TempGameDir;

// Starts from the default profile, so every setting except the name keeps its default; snprintf
// cuts a longer name to fit the buffer and always terminates it.
PlayerProfile named(const char* name) {
  PlayerProfile p = default_profile();
  std::snprintf(p.name, sizeof p.name, "%s", name);
  return p;
}

// Assembles a 32-bit value from four bytes of the record, lowest byte first, so the checks do not
// depend on the host's byte order; bytes FB FF FF FF give uint32_t(-5).
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
  return v;
}
// The same for a 16-bit value: 581 (0x0245) is stored as 0x45 then 0x02.
uint16_t le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

class ProfilesTest : public testing::Test {
 protected:
  // Each test starts with an empty DATAFILE directory, a cleared UI record (alerts, form exits,
  // views), profile 0 as current and nothing loaded.
  void SetUp() override {
    dir.make_dir("DATAFILE");
    reset_control_ui();
    current_profile = 0;
    profile_loaded = 0;
  }
  // Tests change the global settings through apply_profile and load_profiles_at_startup, and later
  // tests read those globals, so the default profile is applied again here.
  void TearDown() override {
    reset_control_ui();
    apply_profile(default_profile());
    current_profile = 0;
    profile_loaded = 0;
  }
  std::string file() const { return dir.read("DATAFILE/CHESS.INI"); }
  TempGameDir dir;
};

// Every field gets its own value, so a field written at the wrong offset or width shows up as a
// mismatch; the record has no padding, so 32-bit fields sit at odd offsets such as 79 and 105.
TEST(ProfileRecord, FieldsSitAtTheirOffsets) {
  PlayerProfile p{};
  std::snprintf(p.name, sizeof p.name, "Anna");
  p.performance_sum = -5;
  p.rated_games = 7;
  for (int i = 0; i < 6; ++i) p.results[i] = 100 + i;
  p.strength_rating = 2345;
  p.full_strength = 1;
  p.animate_moves = 2;
  p.view_mode = 3;
  p.plain_board = 4;
  p.board_orientation = 5;
  p.show_coordinates = 6;
  p.notation_type = 7;
  p.carry_until_target = 8;
  p.playing_mode = 5;
  p.game_seconds = 601;
  p.average_seconds = 21;
  p.control_seconds[0] = 2401;
  p.control_seconds[1] = 1201;
  p.control_seconds[2] = 1202;
  p.control_moves[0] = 41;
  p.control_moves[1] = 21;
  p.control_moves[2] = 22;
  p.exact_seconds = 23;
  p.analog_clocks = 9;
  p.book_mode = 0x3F;
  p.books_used = 10;
  p.book_order = 11;
  std::snprintf(p.user_book, sizeof p.user_book, "BOOKS\\MY.BOK");
  p.book_variety = 12;
  p.draw_setting = 0x8010;
  p.sound_on = 13;
  std::snprintf(p.piece_set_2d, sizeof p.piece_set_2d, "PIECES\\a.2ds");
  std::snprintf(p.piece_set_3d, sizeof p.piece_set_3d, "PIECES\\b.3ds");
  p.play_to_the_end = 14;
  p.threat_warning_on = 15;
  p.no_background_texture = 16;
  p.search_view_kind = 17;
  p.graph_kind = 18;
  p.palette_gain = 300;
  p.palette_saturation = 200;
  p.menu_help_on = 19;
  p.show_move_targets = 20;
  p.rating_scale = 3;
  p.blink_moves = 21;
  p.bonus_seconds = 16;
  p.clock_option = 2;
  const auto a = encode_profile(p);
  const std::string r(a.begin(), a.end());
  // All later checks read by absolute offset, so the size is asserted first to keep them in range.
  ASSERT_EQ(r.size(), 581u);
  EXPECT_EQ(r.substr(0, 5), std::string("Anna\0", 5));
  // performance_sum is signed: -5 is stored as its 32-bit two's complement.
  EXPECT_EQ(le32(r, 26), uint32_t(-5));
  EXPECT_EQ(le32(r, 30), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(le32(r, 34 + 4 * i), 100u + i);
  EXPECT_EQ(le32(r, 58), 2345u);
  // One-byte settings as offset and expected value; the wider fields are checked one by one below.
  const struct {
    size_t at;
    uint8_t v;
  } bytes[] = {{62, 1},   {63, 2},   {66, 4},   {67, 5},   {68, 6},   {69, 7},   {73, 8},
               {75, 5},   {109, 9},  {110, 0x3F}, {111, 10}, {112, 11}, {259, 12}, {262, 13},
               {553, 14}, {554, 15}, {555, 16}, {556, 17}, {560, 18}, {569, 19}, {570, 20},
               {575, 21}, {580, 2}};
  for (const auto& b : bytes) EXPECT_EQ(uint8_t(r[b.at]), b.v) << b.at;
  // The 32-bit stores leave nothing in the bytes after their setting.
  for (size_t at : {70u, 71u, 72u, 74u, 76u, 77u, 78u, 113u, 557u, 558u, 559u})
    EXPECT_EQ(r[at], 0) << at;
  // view_mode, draw_setting and the three control_moves are 16-bit; the seconds, gain, saturation,
  // rating_scale and bonus_seconds fields are 32-bit.
  EXPECT_EQ(le16(r, 64), 3);
  EXPECT_EQ(le32(r, 79), 601u);
  EXPECT_EQ(le32(r, 83), 21u);
  EXPECT_EQ(le32(r, 87), 2401u);
  EXPECT_EQ(le32(r, 91), 1201u);
  EXPECT_EQ(le32(r, 95), 1202u);
  EXPECT_EQ(le16(r, 99), 41);
  EXPECT_EQ(le16(r, 101), 21);
  EXPECT_EQ(le16(r, 103), 22);
  EXPECT_EQ(le32(r, 105), 23u);
  // Each text is compared with its terminator: 12 characters plus the zero byte.
  EXPECT_EQ(r.substr(114, 13), std::string("BOOKS\\MY.BOK\0", 13));
  EXPECT_EQ(le16(r, 260), 0x8010);
  EXPECT_EQ(r.substr(263, 13), std::string("PIECES\\a.2ds\0", 13));
  EXPECT_EQ(r.substr(408, 13), std::string("PIECES\\b.3ds\0", 13));
  EXPECT_EQ(le32(r, 561), 300u);
  EXPECT_EQ(le32(r, 565), 200u);
  EXPECT_EQ(le32(r, 571), 3u);
  EXPECT_EQ(le32(r, 576), 16u);

  // Decoding and encoding again must give the same 581 bytes, so decode_profile reads back every
  // field that encode_profile wrote.
  const PlayerProfile back = decode_profile(a.data());
  EXPECT_EQ(encode_profile(back), a);
}

TEST(ProfileRecord, LongTextsAreCutAndTerminated) {
  PlayerProfile p{};
  // The name field is 26 bytes: encoding writes at most 25 characters and forces byte 25 to zero,
  // and decoding 26 non-zero bytes gives a 25-character name.
  std::memset(p.name, 'x', sizeof p.name);  // no terminator
  const auto a = encode_profile(p);
  EXPECT_EQ(a[25], 0);
  std::array<uint8_t, kProfileRecordSize> raw{};
  std::memset(raw.data(), 'y', 26);
  const PlayerProfile q = decode_profile(raw.data());
  EXPECT_EQ(std::strlen(q.name), 25u);
}

// apply_profile spreads one profile over the globals (controller flags, time control, view, draw
// setting, both human player names, results) and collect_profile gathers them back; equal
// encodings show that no setting, results[4] included, is lost on the way.
TEST_F(ProfilesTest, ApplyAndCollectCarryEverySetting) {
  PlayerProfile p = named("Bea");
  p.strength_rating = 1777;
  p.playing_mode = kModeExact;
  p.exact_seconds = 9;
  p.draw_setting = 0x7FF0;
  p.play_to_the_end = 0;
  p.view_mode = 2;
  p.clock_option = 1;
  p.results[4] = 3;
  apply_profile(p);
  EXPECT_EQ(controller_flags.playing_mode, kModeExact);
  EXPECT_EQ(time_control.exact_seconds, 9);
  EXPECT_EQ(draw_setting, 0x7FF0);
  EXPECT_EQ(controller_flags.play_to_the_end, 0);
  EXPECT_EQ(view_mode, 2);
  EXPECT_STREQ(human_player_name[0], "Bea");
  EXPECT_STREQ(human_player_name[1], "Bea");
  EXPECT_EQ(encode_profile(collect_profile()), encode_profile(p));
}

TEST_F(ProfilesTest, WriteAndReadRecords) {
  // read_profile returns 0 for a null output and while CHESS.INI does not yet exist.
  EXPECT_EQ(read_profile(0, nullptr), 0);
  PlayerProfile out;
  EXPECT_EQ(read_profile(0, &out), 0) << "no file";
  // write_profile stores current_profile in the header, so current_profile is set before the first
  // write.
  current_profile = 2;
  ASSERT_EQ(write_profile(2, named("Carl")), 1);
  std::string f = file();
  // A 4-byte header (16-bit record size, 16-bit current number) and ten 581-byte slots, 5814 bytes
  // in all, created whole by the first write.
  ASSERT_EQ(f.size(), 4u + 10 * 581);
  EXPECT_EQ(le16(f, 0), 581);
  EXPECT_EQ(le16(f, 2), 2);
  // Byte 4 is the first name byte of slot 0; a zero there marks an empty slot.
  EXPECT_EQ(f[4], 0) << "other slots empty";
  ASSERT_EQ(write_profile(5, named("Dora")), 1);
  ASSERT_EQ(read_profile(5, &out), 1);
  EXPECT_STREQ(out.name, "Dora");
  // -1 reads the slot that the header names as current, here 2.
  ASSERT_EQ(read_profile(-1, &out), 1);
  EXPECT_STREQ(out.name, "Carl");
  EXPECT_TRUE(control_ui_record().alerts.empty());
}

TEST_F(ProfilesTest, ADamagedFileIsKeptAndTheOtherProfilesSurvive) {
  ASSERT_EQ(write_profile(0, named("Carl")), 1);
  ASSERT_EQ(write_profile(3, named("Dora")), 1);
  const std::string good = file();

  // Cut short: the records that are still whole are carried over.
  dir.write("DATAFILE/CHESS.INI", good.substr(0, 4 + 4 * 581 + 100));
  ASSERT_EQ(write_profile(6, named("Emil")), 1);
  EXPECT_EQ(dir.read("DATAFILE/CHESS.BAK"), good.substr(0, 4 + 4 * 581 + 100));
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].kind, 4);
  PlayerProfile out;
  for (auto [i, name] : {std::pair{0, "Carl"}, {3, "Dora"}, {6, "Emil"}}) {
    ASSERT_EQ(read_profile(i, &out), 1) << i;
    EXPECT_STREQ(out.name, name);
  }

  // A wrong record size: nothing can be read from it, but it is kept whole.
  std::string bad = file();
  // 581 is 0x0245; a low byte of 0x40 makes the header say 576, so no slot is read from it: the
  // whole file goes to CHESS.BAK and the new file holds the freshly written slot 1.
  bad[0] = 0x40;
  dir.write("DATAFILE/CHESS.INI", bad);
  ASSERT_EQ(write_profile(1, named("Fred")), 1);
  EXPECT_EQ(dir.read("DATAFILE/CHESS.BAK"), bad);
  EXPECT_EQ(control_ui_record().alerts.size(), 2u);
  ASSERT_EQ(read_profile(1, &out), 1);
  EXPECT_STREQ(out.name, "Fred");
}

TEST_F(ProfilesTest, AReadOnlyFileIsLeftAlone) {
  ASSERT_EQ(write_profile(0, named("Carl")), 1);
  const std::string before = file();
  // On a read-only file write_profile returns 0, raises no alert and makes no CHESS.BAK, unlike on
  // a damaged one.
  ASSERT_TRUE(dos::set_attributes(kProfileFile, dos::kAttrReadOnly));
  EXPECT_EQ(write_profile(0, named("Dora")), 0);
  EXPECT_TRUE(control_ui_record().alerts.empty());
  EXPECT_FALSE(dir.exists("DATAFILE/CHESS.BAK"));
  dos::set_attributes(kProfileFile, 0);
  EXPECT_EQ(file(), before);
}

TEST_F(ProfilesTest, StartupCreatesTheDefaultsAndLoadsTheCurrentProfile) {
  // Without CHESS.INI, startup writes a full default file and applies the default profile: name
  // Player1, strength 3000.
  load_profiles_at_startup();
  EXPECT_EQ(profile_loaded, 1);
  EXPECT_EQ(file().size(), 4u + 10 * 581);
  EXPECT_TRUE(control_ui_record().alerts.empty());
  EXPECT_STREQ(human_player_name[0], "Player1");
  EXPECT_EQ(strength_rating, 3000);

  // The current number from the file.
  current_profile = 4;
  ASSERT_EQ(write_profile(4, named("Gina")), 1);
  current_profile = 0;
  profile_loaded = 0;
  load_profiles_at_startup();
  EXPECT_EQ(current_profile, 4);
  EXPECT_STREQ(profile_name, "Gina");

  // A damaged header once: defaults again, the old file kept, the user told.
  std::string bad = file();
  // Byte 1 is the high byte of the record size: 0x0945 = 2373 no longer matches 581, so startup
  // keeps the file as CHESS.BAK, raises one alert and falls back to the defaults.
  bad[1] = 9;
  dir.write("DATAFILE/CHESS.INI", bad);
  load_profiles_at_startup();
  EXPECT_EQ(dir.read("DATAFILE/CHESS.BAK"), bad);
  EXPECT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_STREQ(profile_name, "Player1");
}

TEST_F(ProfilesTest, NoPreferencesFileCanBeMade) {
  // DATAFILE is a file here: nothing can be created.
  TempGameDir other;
  other.write("DATAFILE", "x");
  // A value other than the default shows whether startup applied the default profile.
  strength_rating = 1234;
  load_profiles_at_startup();
  EXPECT_EQ(profile_loaded, 0);
  ASSERT_FALSE(control_ui_record().alerts.empty());
  EXPECT_EQ(control_ui_record().alerts.back().text1, "Can't create prefs file");
  EXPECT_EQ(strength_rating, 1234) << "the settings in force stay";
}

TEST_F(ProfilesTest, ListCurrentFirstThenByName) {
  std::array<ProfileListEntry, kProfileCount> names{};
  EXPECT_EQ(list_profiles(names), 0) << "no file";
  current_profile = 4;
  for (auto [i, name] : {std::pair{1, "zed"}, {4, "Mia"}, {7, "Al"}, {8, "bob"}})
    ASSERT_EQ(write_profile(i, named(name)), 1);
  // The current slot 4 comes first; the other names follow in sorted order (Al, bob, zed), and
  // each entry carries its slot number.
  ASSERT_EQ(list_profiles(names), 4);
  const char* order[] = {"Mia", "Al", "bob", "zed"};
  const int index[] = {4, 7, 8, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(names[i].name, order[i]);
    EXPECT_EQ(names[i].index, index[i]);
  }
  // An empty current slot passes the turn to the next used one, cyclically.
  current_profile = 9;
  ASSERT_EQ(list_profiles(names), 4);
  EXPECT_EQ(current_profile, 1);
  EXPECT_STREQ(names[0].name, "zed");
}

TEST_F(ProfilesTest, ListEndsWhenEverySlotIsEmpty) {
  current_profile = 3;
  // An empty name marks a slot as unused, so this write leaves all ten slots empty; list_profiles
  // returns 0 and the wrap-around search ends with current_profile still 3.
  ASSERT_EQ(write_profile(3, named("")), 1);
  std::array<ProfileListEntry, kProfileCount> names{};
  EXPECT_EQ(list_profiles(names), 0);
  EXPECT_EQ(current_profile, 3);
}

TEST_F(ProfilesTest, EditAndDelete) {
  // Startup fills slot 0 with Player1, so the new profile goes to slot 1.
  load_profiles_at_startup();
  // A new profile becomes the current one with zero results.
  profile_results[0] = 5;
  // show_form is replaced to answer the form: it checks what is shown for a new profile (form 68,
  // eight fields, the name Player and 0 in field 1), types a name and returns 1 to accept.
  control_ui().show_form = [](int form, FormField* fields, int count) {
    EXPECT_EQ(form, 68);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(fields[0].text, "Player");
    EXPECT_EQ(fields[1].text, "0");
    fields[0].text = "Hanna with a very long name";
    return 1;
  };
  ASSERT_EQ(edit_profile(-1), 1);
  EXPECT_EQ(current_profile, 1);
  // The name is cut to 19 characters. The new profile becomes current and human_player_name[1],
  // its results are zeroed and the header's current number becomes 1.
  EXPECT_STREQ(profile_name, "Hanna with a very l");
  EXPECT_STREQ(human_player_name[1], "Hanna with a very l");
  EXPECT_EQ(profile_results[0], 0);
  PlayerProfile out;
  ASSERT_EQ(read_profile(1, &out), 1);
  EXPECT_STREQ(out.name, "Hanna with a very l");
  EXPECT_EQ(le16(file(), 2), 1);

  // Another profile: only its name changes.
  control_ui().show_form = [](int, FormField* fields, int) {
    fields[0].text = "Ida";
    return 1;
  };
  // Editing another slot renames it and leaves current_profile at 1.
  ASSERT_EQ(edit_profile(0), 1);
  EXPECT_EQ(current_profile, 1);
  ASSERT_EQ(read_profile(0, &out), 1);
  EXPECT_STREQ(out.name, "Ida");

  // Cancel and an empty name change nothing.
  control_ui().show_form = [](int, FormField* fields, int) {
    fields[0].text = "Jan";
    return 10;
  };
  EXPECT_EQ(edit_profile(0), 0);
  control_ui().show_form = [](int, FormField* fields, int) {
    fields[0].text = "";
    return 1;
  };
  EXPECT_EQ(edit_profile(0), 0);
  ASSERT_EQ(read_profile(0, &out), 1);
  EXPECT_STREQ(out.name, "Ida");

  EXPECT_EQ(delete_profile(0), 0);
  // Deleting slot 1 leaves its name byte at zero, so the slot reads as empty.
  EXPECT_EQ(delete_profile(1), 27);
  ASSERT_EQ(read_profile(1, &out), 1);
  EXPECT_EQ(out.name[0], 0);
}

}  // namespace
