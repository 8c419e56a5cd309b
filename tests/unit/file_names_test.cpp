/*
 * Tests the path and file helpers: splitting a path into drive, directory, name and extension,
 * building an upper-case full name from a relative path and the current drive and directory,
 * packing an extension into a number, bounded string copies, date text, and file time and
 * writability queries. The tests that change the current directory or TZ put them back before they
 * end, so later tests see the root and the old zone.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <string>

#include "games/file_names.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"

// Each part keeps its separators: the directory ends in a backslash and the extension starts with
// its dot, which is the first dot of the last component, so "a.b.c" gives name "a" and extension
// ".b.c".
TEST(FileNames, SplitPath) {
  const struct {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"c:\\database\\games.chg", "c:", "\\database\\", "games", ".chg"},
      {"games.chg", "", "", "games", ".chg"},
      {"d:games", "d:", "", "games", ""},
      {"\\dir.x\\name", "", "\\dir.x\\", "name", ""},
      {"a.b.c", "", "", "a", ".b.c"},
      {"sub\\", "", "sub\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

TEST(FileNames, BuildFileName) {
  test_support::TempGameDir dir;
  dir.make_dir("DATABASE/SUB");
  EXPECT_EQ(build_file_name("games", "CHG"), "C:\\GAMES.CHG");
  ASSERT_TRUE(dos::change_directory("\\DATABASE"));
  // Relative paths now resolve under \DATABASE, the given extension replaces the path's own, and a
  // long name is cut to eight characters ("averylongname" becomes "AVERYLON").
  const struct {
    const char* path;
    const char* extension;
    const char* out;
  } cases[] = {
      {"games", "CHG", "C:\\DATABASE\\GAMES.CHG"},
      {"games.cbf", "cbi", "C:\\DATABASE\\GAMES.CBI"},
      {"sub\\masters", "chi", "C:\\DATABASE\\SUB\\MASTERS.CHI"},
      {"\\other\\averylongname", "CHG", "C:\\OTHER\\AVERYLON.CHG"},
      {"e:\\x\\y.chg", "CHI", "E:\\X\\Y.CHI"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_file_name(c.path, c.extension), c.out) << c.path;
  // Going back to the root keeps \DATABASE from being the current directory in later tests.
  ASSERT_TRUE(dos::change_directory("\\"));
}

TEST(FileNames, FileExtension) {
  // Unlike split_path, the extension here follows the last dot of the last component, case is
  // ignored and at most three characters count, so ".cbfx" packs like ".cbf"; no dot in the last
  // component gives 0.
  EXPECT_EQ(file_extension("C:\\DATABASE\\GAMES.CBF"), kForeignCollectionExtension);
  EXPECT_EQ(file_extension("games.cbf"), pack_extension(".cbf"));
  EXPECT_EQ(file_extension("a.b.Chg"), pack_extension(".chg"));
  EXPECT_EQ(file_extension("name.cbfx"), pack_extension(".cbf"));
  EXPECT_EQ(file_extension("name.c"), pack_extension(".c"));
  EXPECT_EQ(file_extension("name."), pack_extension("."));
  EXPECT_EQ(file_extension("\\dir.cbf\\name"), 0u);  // the only dot is in a directory
  EXPECT_EQ(file_extension("c:name"), 0u);
  EXPECT_EQ(file_extension(""), 0u);
}

TEST(FileNames, CopyStringBounded) {
  const struct {
    const char* text;
    size_t n;
    const char* out;
    size_t written;
  } cases[] = {
      {"hello", 1, "", 1}, {"hello", 3, "he", 3}, {"hello", 6, "hello", 6},
      {"hello", 50, "hello", 6}, {"", 4, "", 1},
  };
  for (const auto& c : cases) {
    char out[64];
    // The '#' fill shows that no byte past the returned count is touched.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(copy_string_bounded(out, c.text, c.n), c.written) << c.text << " " << c.n;
    EXPECT_STREQ(out, c.out);
    EXPECT_EQ(out[c.written], '#');  // nothing beyond
  }
  char untouched = '#';
  EXPECT_EQ(copy_string_bounded(&untouched, "x", 0), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST(FileNames, DateTextAndFileTimes) {
  const char* old_tz = getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  // With TZ fixed to UTC the text for a given second count is the same on every machine;
  // date_text(0) gives empty text.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(date_text(0), "");
  EXPECT_EQ(date_text(741484148), "Wed Jun 30 23:49:08 1993");
  EXPECT_EQ(date_text(739238400), "Sat Jun  5 00:00:00 1993");

  test_support::TempGameDir dir;
  dir.write("GAMES.CHG", "x");
  dos::DosTime t;
  // DOS packing: years since 1980 from bit 9, the month from bit 5, the day in the low five bits;
  // the time keeps hours from bit 11, minutes from bit 5 and seconds halved, so only even seconds
  // can be set.
  t.date = static_cast<uint16_t>((1995 - 1980) << 9 | 3 << 5 | 17);
  t.time = static_cast<uint16_t>(14 << 11 | 30 << 5 | 10 / 2);
  ASSERT_TRUE(dos::set_file_time("GAMES.CHG", t));
  EXPECT_EQ(date_text(file_time("GAMES.CHG")), "Fri Mar 17 14:30:10 1995");
  EXPECT_EQ(file_time("MISSING.CHG"), 0);

  // file_not_writable gives 1 for a missing file and for a read-only one, 0 for a normal one.
  EXPECT_EQ(file_not_writable("GAMES.CHG"), 0);
  EXPECT_EQ(file_not_writable("MISSING.CHG"), 1);
  ASSERT_TRUE(dos::set_attributes("GAMES.CHG", dos::kAttrReadOnly));
  EXPECT_EQ(file_not_writable("GAMES.CHG"), 1);

  if (old_tz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
