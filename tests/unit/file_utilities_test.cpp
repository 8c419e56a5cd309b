/*
 * Tests the system file helpers against a temporary game directory: reading and rewriting lines of
 * a DESCRIPT.ION file, length-prefixed and zero-terminated strings in binary files, line trimming,
 * copying in pieces, moving, deleting by wildcard and changing directory. Each test builds its own
 * TempGameDir, and the description-reading test builds one per case, so files from one case never
 * reach the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_files.h"
#include "support/temp_game_dir.h"
#include "system/file_descriptions.h"
#include "system/file_utils.h"
#include "system/string_io.h"

using test_support::TempGameDir;

namespace {

std::string pattern_bytes(size_t size) {
  std::string s(size, '\0');
  // The i / 251 term shifts the repeating byte pattern every 251 bytes, so a block copied to the
  // wrong offset would not match by chance.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST(FileDescriptions, ReadFindsTheNamedLine) {
  struct Case {
    const char* contents;
    const char* path;
    int length;
    int found;
    const char* description;
  };
  // A line matches when its name equals the path's file name in any case and is followed by a
  // space; everything after that one space is the description.
  const Case cases[] = {
      // The name in any case, then one space: the rest (a second space included) is read.
      {"GAME1.GAM  old\r\n", "game1.gam", 80, 1, " old"},
      {"other.gam x\r\nGame1.Gam new one\r\n", "GAME1.GAM", 80, 1, "new one"},
      // Tabs and characters above 126 are removed; CR LF is gone.
      {"A.GAM a\tb\xE9" "c\r\n", "A.GAM", 80, 1, "abc"},
      // At most length - 1 characters are taken.
      {"A.GAM abcdef\r\n", "A.GAM", 4, 1, "abc"},
      // A longer name that begins like the file's is another file.
      {"A.GAMX no\r\nA.GA no\r\n", "A.GAM", 80, 0, ""},
      {"A.GAM\r\n", "A.GAM", 80, 0, ""},
      {"", "A.GAM", 80, 0, ""},
      {"A.GAM yes\r\n", "A.GAM", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    TempGameDir home;
    home.write("DESCRIPT.ION", c.contents);
    // "junk" is there so a case that finds nothing must still leave an empty string.
    char buffer[100] = "junk";
    EXPECT_EQ(read_file_description(c.path, buffer, c.length), c.found);
    // With length below 2 nothing is checked in the buffer, since at most length - 1 characters
    // fit.
    if (c.length >= 2) {
      EXPECT_STREQ(buffer, c.description);
    }
  }
}

TEST(FileDescriptions, ReadUsesTheDirectoryOfThePathAndClearsAttributes) {
  TempGameDir home;
  home.write("books/descript.ion", "MAIN.BOK the main book\r\n");
  // The description file is looked for in the path's own directory, and reading it leaves only the
  // archive attribute set.
  ASSERT_TRUE(dos::set_attributes("BOOKS\\DESCRIPT.ION", dos::kAttrReadOnly | dos::kAttrHidden));
  char buffer[40];
  EXPECT_EQ(read_file_description("BOOKS\\main.bok", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "the main book");
  EXPECT_EQ(dos::get_attributes("BOOKS\\DESCRIPT.ION"), dos::kAttrArchive);
  EXPECT_EQ(read_file_description("MAIN.BOK", buffer, sizeof buffer), 0);  // no root file
  EXPECT_STREQ(buffer, "");
}

TEST(FileDescriptions, WriteAppendsOrMovesTheLineToTheEnd) {
  TempGameDir home;
  // No file yet: it is created.
  write_file_description("GAME1.GAM", "first");
  // Each line is the name as given, one space, the description and CR LF.
  EXPECT_EQ(home.read("DESCRIPT.ION"), "GAME1.GAM first\r\n");
  // Another file: appended.
  write_file_description("GAME2.GAM", "second");
  EXPECT_EQ(home.read("DESCRIPT.ION"), "GAME1.GAM first\r\nGAME2.GAM second\r\n");
  // A described file: its line moves to the end with the new text; the rest stays.
  write_file_description("game1.gam", "changed");
  EXPECT_EQ(home.read("DESCRIPT.ION"), "GAME2.GAM second\r\ngame1.gam changed\r\n");
  // No DESCRIPT.bON file may remain beside the rewritten file.
  EXPECT_FALSE(home.exists("DESCRIPT.bON"));
  char buffer[40];
  EXPECT_EQ(read_file_description("GAME1.GAM", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "changed");
}

TEST(FileDescriptions, WriteKeepsALastLineWithoutNewlineApart) {
  TempGameDir home;
  home.make_dir("DATABASE");
  home.write("DATABASE/DESCRIPT.ION", "X.CHG x");
  // A last line without CR LF gets one before a line is appended, and when the rewritten line
  // stood before it, it is still terminated and kept.
  write_file_description("DATABASE\\Y.CHG", "y");
  EXPECT_EQ(home.read("DATABASE/DESCRIPT.ION"), "X.CHG x\r\nY.CHG y\r\n");
  home.write("DATABASE/DESCRIPT.ION", "Y.CHG old\r\nX.CHG x");
  write_file_description("DATABASE\\Y.CHG", "new");
  EXPECT_EQ(home.read("DATABASE/DESCRIPT.ION"), "X.CHG x\r\nY.CHG new\r\n");
}

TEST(CountedStrings, ReadAndWrite) {
  TempGameDir home;
  {
    auto f = dos::File::open("S.BIN", "wb");
    // A counted string is one length byte and the text with no terminator; the return is 1 +
    // length, and text over 255 characters is cut to 255, so 300 x's write 256 bytes.
    EXPECT_EQ(write_counted_string("", f.get()), 1u);
    EXPECT_EQ(write_counted_string("abc", f.get()), 4u);
    EXPECT_EQ(write_counted_string(std::string(300, 'x').c_str(), f.get()), 256u);
  }
  std::string raw = home.read("S.BIN");
  ASSERT_EQ(raw.size(), 1u + 4u + 256u);
  EXPECT_EQ(raw.substr(0, 5), std::string("\0\3abc", 5));
  EXPECT_EQ(static_cast<unsigned char>(raw[5]), 255);

  auto f = dos::File::open("S.BIN", "rb");
  char buffer[256];
  EXPECT_EQ(read_counted_string(buffer, f.get()), 1u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(read_counted_string(buffer, f.get()), 4u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(read_counted_string(buffer, f.get()), 256u);
  EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
  // Reading returns the same count, 0 at end of file, and 0 with an empty buffer when fewer bytes
  // follow than the length byte promises.
  EXPECT_EQ(read_counted_string(buffer, f.get()), 0u);  // end of file

  home.write("SHORT.BIN", "\5ab");
  auto s = dos::File::open("SHORT.BIN", "rb");
  EXPECT_EQ(read_counted_string(buffer, s.get()), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST(ZeroTerminatedStrings, StopAtZeroEndOrSize) {
  TempGameDir home;
  home.write("Z.BIN", std::string("white\0black\0", 12) + "tail");
  auto f = dos::File::open("Z.BIN", "rb");
  char buffer[8];
  // At most size - 1 characters are taken; a string cut short continues on the next call ("bla",
  // then "ck"), and the zero is consumed but not counted.
  EXPECT_EQ(read_zstring(buffer, f.get(), sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "white");
  EXPECT_EQ(read_zstring(buffer, f.get(), 4), 3u);
  EXPECT_STREQ(buffer, "bla");
  EXPECT_EQ(read_zstring(buffer, f.get(), sizeof buffer), 2u);
  EXPECT_STREQ(buffer, "ck");
  EXPECT_EQ(read_zstring(buffer, f.get(), sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "tail");
  EXPECT_EQ(read_zstring(buffer, f.get(), sizeof buffer), 0u);
}

TEST(TrimLine, LeadingSpacesAndTheNewline) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"  abc\n", "abc"}, {"abc", "abc"}, {"\n", ""},
                        {"   ", ""},        {" a b\nc\n", "a b"}, {"\tx\n", "\tx"}};
  for (const Case& c : cases) {
    char line[32];
    std::snprintf(line, sizeof line, "%s", c.in);
    // Only leading spaces go (a tab stays), and the line ends at its first newline.
    trim_line(line);
    EXPECT_STREQ(line, c.out) << "from \"" << c.in << "\"";
  }
}

TEST(CopyFile, CopiesEveryByteAcrossPieceBoundaries) {
  TempGameDir home;
  // Sizes just below, at and just above 102400 and twice it, plus empty and one byte, cover each
  // way a copy in pieces can end; the source is named in lower case and still found.
  for (size_t size : {size_t{0}, size_t{1}, size_t{102399}, size_t{102400}, size_t{102401},
                      size_t{204800}, size_t{250000}}) {
    SCOPED_TRACE(size);
    std::string data = pattern_bytes(size);
    home.write("SRC.BIN", data);
    EXPECT_EQ(copy_file("DST.BIN", "src.bin"), kFileOpDone);
    EXPECT_EQ(home.read("DST.BIN"), data);
  }
}

TEST(CopyFile, FailuresGive15) {
  TempGameDir home;
  home.write("SRC.BIN", "data");
  // A missing source leaves no destination behind.
  EXPECT_EQ(copy_file("DST.BIN", "MISSING.BIN"), kFileOpFailed);
  EXPECT_FALSE(home.exists("DST.BIN"));
  EXPECT_EQ(copy_file("NODIR\\DST.BIN", "SRC.BIN"), kFileOpFailed);
  // Onto itself: refused, and the file is intact.
  EXPECT_EQ(copy_file("src.bin", "SRC.BIN"), kFileOpFailed);
  EXPECT_EQ(home.read("SRC.BIN"), "data");
}

TEST(MoveFile, DeletesTheSourceOnlyAfterACopy) {
  TempGameDir home;
  home.write("A.GAM", "aaa");
  home.write("B.GAM", "old");
  // The target is overwritten, and the source goes only after the copy succeeded.
  EXPECT_EQ(move_file("B.GAM", "A.GAM"), kFileOpDone);
  EXPECT_EQ(home.read("B.GAM"), "aaa");
  EXPECT_FALSE(home.exists("A.GAM"));
  // A failed copy keeps the source.
  EXPECT_EQ(move_file("NODIR\\C.GAM", "B.GAM"), kFileOpFailed);
  EXPECT_EQ(home.read("B.GAM"), "aaa");
  EXPECT_EQ(move_file("b.gam", "B.GAM"), kFileOpFailed);
  EXPECT_EQ(home.read("B.GAM"), "aaa");
}

TEST(DeleteMatchingFiles, OnlyNormalMatchingFiles) {
  TempGameDir home;
  for (const char* name : {"SPLIT001.CHG", "SPLIT001.CHI", "split002.chg", "SPLIT003.CBF",
                           "OTHER.CHG", "SPLIT004.CHG", "SPLIT005.CHG"})
    home.write(std::string("DATABASE/") + name, "x");
  home.make_dir("DATABASE/SPLIT009.CHG");
  ASSERT_TRUE(dos::set_attributes("DATABASE\\SPLIT004.CHG", dos::kAttrReadOnly));
  ASSERT_TRUE(dos::set_attributes("DATABASE\\SPLIT005.CHG", dos::kAttrHidden));
  // Names match the wildcard in any case; read-only and hidden files, a matching directory and
  // other extensions stay.
  delete_matching_files("DATABASE\\SPLIT*.CH?");
  EXPECT_FALSE(home.exists("DATABASE/SPLIT001.CHG"));
  EXPECT_FALSE(home.exists("DATABASE/SPLIT001.CHI"));
  EXPECT_FALSE(home.exists("DATABASE/split002.chg"));
  EXPECT_TRUE(home.exists("DATABASE/SPLIT003.CBF"));
  EXPECT_TRUE(home.exists("DATABASE/OTHER.CHG"));
  EXPECT_TRUE(home.exists("DATABASE/SPLIT004.CHG"));
  EXPECT_TRUE(home.exists("DATABASE/SPLIT005.CHG"));
  EXPECT_TRUE(home.exists("DATABASE/SPLIT009.CHG"));
}

TEST(ChangeDirectory, DriveThenDirectory) {
  TempGameDir home;
  home.make_dir("DATABASE");
  // A path with a drive letter switches the drive as well; drives count from 0, so C is 2, and a
  // missing directory gives -1 and leaves the current one.
  EXPECT_EQ(change_directory("c:\\database"), 0);
  EXPECT_EQ(dos::current_drive(), 2);
  EXPECT_EQ(dos::current_directory(), "\\DATABASE");
  EXPECT_EQ(change_directory("\\"), 0);
  EXPECT_EQ(dos::current_directory(), "\\");
  EXPECT_EQ(change_directory("MISSING"), -1);
  EXPECT_EQ(dos::current_directory(), "\\");
}
