/*
 * Tests the DOS-style file layer against a temporary game directory: case-blind lookup of every
 * path component, refusal of names that leave the tree or use characters DOS forbids, drive
 * letters mapped onto host directories, 8.3 wildcard matching with find-first and find-next,
 * attribute bits, packed DOS times, CR/LF and Ctrl-Z text mode, and the shared append-and-take
 * pair raced by a second process. Each test makes its own TempGameDir, which the calls then see as
 * the root of drive 2. Two helpers turn a file into one string and a search into one name list, so
 * each assertion compares whole results.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/temp_game_dir.h"

using test_support::TempGameDir;

namespace {

// Reads through dos::File in the given mode, 64 bytes at a time, so text-mode translation is part
// of what is compared. A failed open gives the marker "<no file>", so a missing file never equals
// an empty one.
std::string read_text(const char* name, const char* mode) {
  auto f = dos::File::open(name, mode);
  if (!f) return "<no file>";
  std::string out;
  char buffer[64];
  size_t n;
  while ((n = f->read(buffer, sizeof buffer)) > 0) out.append(buffer, n);
  return out;
}

// Names keep the order find_first and find_next give them, so the expected vectors below also
// check that order.
std::vector<std::string> find_all(const char* pattern, uint8_t attributes) {
  std::vector<std::string> names;
  dos::FindData d;
  // The loop stops at the first false, so a search with no match gives an empty vector.
  for (bool ok = dos::find_first(pattern, attributes, d); ok; ok = dos::find_next(d))
    names.push_back(d.name);
  return names;
}

}  // namespace

TEST(DosNames, MatchEveryComponentWithoutRegardToCase) {
  TempGameDir home;
  // The host names are mixed case. Each lookup below spells them differently, and the third also
  // adds a drive letter and a "." component.
  home.write("DataFile/LastGame.gam", "game");
  EXPECT_EQ(read_text("DATAFILE\\LASTGAME.GAM", "rb"), "game");
  EXPECT_EQ(read_text("datafile\\lastgame.gam", "rb"), "game");
  EXPECT_EQ(read_text("C:\\DataFILE\\.\\LASTGAME.gam", "rb"), "game");
  // A new file goes into the existing directory and keeps the case it was given.
  ASSERT_TRUE(dos::write_all("DATAFILE\\REPORT.TXT", "x", 1));
  // The new file lands in "DataFile", the host spelling of the existing directory. No upper-case
  // DATAFILE appears, so no second directory was made beside it.
  EXPECT_TRUE(home.exists("DataFile/REPORT.TXT"));
  EXPECT_FALSE(home.exists("DATAFILE"));
  // "GAME." is "GAME", as DOS drops trailing dots.
  home.write("GAME", "g");
  EXPECT_TRUE(dos::file_exists("game."));
}

TEST(DosNames, NamesLeavingTheGameDirectoryAreRefused) {
  TempGameDir home;
  home.write("DATABASE/X.CHG", "x");
  // Covers climbing above the root, absolute host paths, an unmapped drive letter, characters DOS
  // forbids, a control byte, a path that climbs out and back in, and the empty name. Each must
  // fail in resolve, in both open modes and in remove.
  const char* refused[] = {"..\\..\\x", "..\\x", "C:\\..\\x", "/etc/passwd", "/tmp",
                           "DATABASE\\..\\..\\x", "Q:\\x", "A<B", "A*B", "A|B", "DATA\x01",
                           "C:\\DATABASE\\..\\..\\DATABASE\\X.CHG", ""};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dos::resolve(name).has_value());
    EXPECT_EQ(dos::File::open(name, "rb"), nullptr);
    EXPECT_EQ(dos::File::open(name, "wb"), nullptr);
    EXPECT_FALSE(dos::remove_file(name));
  }
  // Inside the tree ".." is fine, and from a sub-directory one level up is the root.
  EXPECT_TRUE(dos::file_exists("DATABASE\\..\\DATABASE\\X.CHG"));
  ASSERT_TRUE(dos::change_directory("DATABASE"));
  EXPECT_TRUE(dos::file_exists("..\\DATABASE\\X.CHG"));
  // From DATABASE, two levels up passes the root, so the same file is unreachable by that path.
  EXPECT_FALSE(dos::resolve("..\\..\\DATABASE\\X.CHG").has_value());
}

TEST(DosNames, CurrentDirectoryAndDrives) {
  TempGameDir home;
  home.write("Database/A.CHG", "a");
  // Drives count from 0 for A, so 2 is C, the game directory. The D and E mappings below are
  // drives 3 and 4.
  EXPECT_EQ(dos::current_drive(), 2);
  EXPECT_EQ(dos::current_directory(), "\\");
  ASSERT_TRUE(dos::change_directory("DATABASE"));
  EXPECT_EQ(dos::current_directory(), "\\Database");
  EXPECT_TRUE(dos::file_exists("a.chg"));
  EXPECT_TRUE(dos::file_exists("\\DATABASE\\A.CHG"));
  ASSERT_TRUE(dos::change_directory(".."));
  EXPECT_EQ(dos::current_directory(), "\\");
  // At the root ".." fails rather than staying in place.
  EXPECT_FALSE(dos::change_directory(".."));
  EXPECT_FALSE(dos::change_directory("NOWHERE"));
  EXPECT_FALSE(dos::change_directory("DATABASE\\A.CHG"));

  // Another drive mapped onto a directory; a mapped drive that is missing is "not ready".
  test_support::TempDir cd;
  cd.write("DATAFILE/TITLE1.FLI", "film");
  // set_drive_root maps a letter onto a host directory. Passing an empty path at the end removes
  // the mapping, after which drive_exists is false.
  dos::set_drive_root('D', cd.path());
  EXPECT_TRUE(dos::drive_exists('d'));
  EXPECT_EQ(read_text("D:\\DATAFILE\\title1.fli", "rb"), "film");
  EXPECT_TRUE(dos::set_current_drive(3));
  EXPECT_TRUE(dos::file_exists("DATAFILE\\TITLE1.FLI"));
  EXPECT_TRUE(dos::set_current_drive(2));
  EXPECT_FALSE(dos::set_current_drive(7));

  // Static, so the lambda can write it without a capture.
  static int reported_drive = -1;
  dos::set_critical_error_handler([](int drive) {
    reported_drive = drive;
    return 0;
  });
  // E points at a directory that does not exist. Switching to it calls the critical-error handler
  // with drive 4, the handler returns 0, and the current drive stays 2.
  dos::set_drive_root('E', home.path() / "no-such-dir");
  EXPECT_FALSE(dos::set_current_drive(4));
  EXPECT_EQ(reported_drive, 4);
  EXPECT_EQ(dos::current_drive(), 2);
  dos::set_critical_error_handler(nullptr);
  dos::set_drive_root('D', {});
  dos::set_drive_root('E', {});
  EXPECT_FALSE(dos::drive_exists('D'));
}

TEST(DosWildcards, EightDotThreeSemantics) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The cases show name and extension matched apart. A trailing '?' also matches nothing ("AXC",
  // "LEARN.1"). A name with no dot has an empty extension, so "*.*" takes "README" but a bare "*"
  // refuses "GAME.GAM". Any part longer than its pattern allows fails.
  const Case cases[] = {
      {"*.BOK", "OPENING.BOK", true},  {"*.BOK", "opening.bok", true},
      {"*.BOK", "OPENING.BO", false},  {"*.BOK", "OPENING", false},
      {"*.BOK", "OPENING.BOKX", false}, {"A?C.*", "ABC.TXT", true},
      {"A?C.*", "AXC", true},          {"A?C.*", "AC.TXT", false},
      {"A?C.*", "ABBC.TXT", false},    {"*.*", "README", true},
      {"*.*", "GAME.GAM", true},       {"*", "README", true},
      {"*", "GAME.GAM", false},        {"GAME?.*", "GAME.GAM", true},
      {"GAME?.*", "GAME12.GAM", false}, {"SPLIT*.CH?", "SPLIT001.CHG", true},
      {"SPLIT*.CH?", "SPLIT001.CH", true}, {"SPLIT*.CH?", "SPLIT001.CBI", false},
      {"A*B.TXT", "AXYZ.TXT", true},   // DOS ignores what follows '*' in a part
      {"LEARN.???", "LEARN.001", true}, {"LEARN.???", "LEARN.1", true},
      {"LEARN.???", "LEARN.0001", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match);
  }
}

TEST(DosFind, FindsByPatternAndAttributes) {
  TempGameDir home;
  home.write("BOOKS/OPENING.BOK", "12345");
  home.write("BOOKS/user.bok", "1");
  home.write("BOOKS/Notes.txt", "1");
  home.write("BOOKS/learn.001", "1");
  home.write("BOOKS/a very long name.bok", "1");
  home.write("BOOKS/.hidden.bok", "1");
  home.write("BOOKS/SECRET.BOK", "1");
  // A directory whose name fits the pattern; it is listed only when the search asks for
  // kAttrDirectory.
  home.make_dir("BOOKS/OLD.BOK");
  // SECRET.BOK is hidden by attribute and .hidden.bok by its leading dot. Both show up only when
  // kAttrHidden is in the search.
  ASSERT_TRUE(dos::set_attributes("BOOKS\\SECRET.BOK", dos::kAttrHidden | dos::kAttrArchive));

  // Hidden entries and directories are left out. Names that fit 8.3 come back upper case, while "a
  // very long name.bok" keeps its host spelling. The list is in byte order, so that name comes
  // last.
  EXPECT_EQ(find_all("BOOKS\\*.BOK", 0),
            (std::vector<std::string>{"OPENING.BOK", "USER.BOK", "a very long name.bok"}));
  EXPECT_EQ(find_all("books\\*.bok", dos::kAttrHidden),
            (std::vector<std::string>{".hidden.bok", "OPENING.BOK", "SECRET.BOK", "USER.BOK",
                                      "a very long name.bok"}));
  EXPECT_EQ(find_all("BOOKS\\*.BOK", dos::kAttrDirectory),
            (std::vector<std::string>{"OLD.BOK", "OPENING.BOK", "USER.BOK",
                                      "a very long name.bok"}));
  // A sub-directory lists "." and ".." first for patterns that take any name.
  auto all = find_all("BOOKS\\*.*", dos::kAttrDirectory);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], ".");
  EXPECT_EQ(all[1], "..");
  // Notes.txt appears exactly once, under its upper-case name.
  EXPECT_EQ(std::count(all.begin(), all.end(), "NOTES.TXT"), 1);
  // The root has no "." or "..".
  auto root = find_all("*.*", dos::kAttrDirectory);
  EXPECT_EQ(root, (std::vector<std::string>{"BOOKS"}));

  dos::FindData d;
  ASSERT_TRUE(dos::find_first("BOOKS\\OPENING.BOK", 0, d));
  EXPECT_EQ(d.size, 5u);
  EXPECT_EQ(d.attributes & dos::kAttrArchive, dos::kAttrArchive);
  EXPECT_FALSE(dos::find_next(d));
  EXPECT_FALSE(dos::find_first("BOOKS\\*.XYZ", 0, d));
  EXPECT_FALSE(dos::find_first("NOWHERE\\*.*", 0, d));
  // A search pattern may not leave the root either.
  EXPECT_FALSE(dos::find_first("..\\*.*", 0, d));
}

TEST(DosAttributes, ReadOnlyHiddenAndSystem) {
  TempGameDir home;
  home.write("GAME.GAM", "data");
  home.write(".profile", "x");
  home.make_dir("DATABASE");
  EXPECT_EQ(dos::get_attributes("GAME.GAM"), dos::kAttrArchive);
  EXPECT_EQ(dos::get_attributes("DATABASE"), dos::kAttrDirectory);
  // A leading dot on the host name reads back as the hidden bit, even when looked up in upper
  // case.
  EXPECT_EQ(dos::get_attributes(".PROFILE").value_or(0) & dos::kAttrHidden, dos::kAttrHidden);
  EXPECT_FALSE(dos::get_attributes("MISSING").has_value());

  ASSERT_TRUE(dos::set_attributes("game.gam", dos::kAttrReadOnly | dos::kAttrHidden |
                                                  dos::kAttrSystem));
  EXPECT_EQ(dos::get_attributes("GAME.GAM"),
            dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem);
  // Read-only: no writing, no deleting (as DOS refuses), but reading works.
  EXPECT_EQ(dos::File::open("GAME.GAM", "wb"), nullptr);
  // The update mode "rb+" is refused as well, since it can write.
  EXPECT_EQ(dos::File::open("GAME.GAM", "rb+"), nullptr);
  EXPECT_FALSE(dos::remove_file("GAME.GAM"));
  EXPECT_EQ(read_text("GAME.GAM", "rb"), "data");

  ASSERT_TRUE(dos::set_attributes("GAME.GAM", 0));
  EXPECT_EQ(dos::get_attributes("GAME.GAM"), 0);
  // Writing sets the archive bit again.
  ASSERT_NE(dos::File::open("GAME.GAM", "ab"), nullptr);
  EXPECT_EQ(dos::get_attributes("GAME.GAM"), dos::kAttrArchive);
  EXPECT_TRUE(dos::remove_file("GAME.GAM"));
  EXPECT_FALSE(home.exists("GAME.GAM"));
}

TEST(DosTimes, PackAndUnpack) {
  std::tm tm{};
  tm.tm_year = 95;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 31;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  dos::DosTime d = dos::to_dos_time(t);
  // The date packs (year - 1980) << 9 | month << 5 | day. tm_year 95 gives 15, and tm_mon 5 is
  // month 6.
  EXPECT_EQ(d.date, (15 << 9) | (6 << 5) | 15);  // 15 June 1995
  // Seconds are stored halved, so 31 becomes 15 and unpacks to 30, one second before t.
  EXPECT_EQ(d.time, (13 << 11) | (45 << 5) | 15);  // 13:45:30 (two-second steps)
  EXPECT_EQ(dos::from_dos_time(d), t - 1);

  std::tm early{};
  early.tm_year = 75;
  early.tm_mday = 1;
  early.tm_isdst = -1;
  // 1975 is before the earliest DOS date, so it comes out as 1 January 1980 with a zero time.
  dos::DosTime e = dos::to_dos_time(std::mktime(&early));
  EXPECT_EQ(e.date, (0 << 9) | (1 << 5) | 1);  // 1 January 1980
  EXPECT_EQ(e.time, 0);

  TempGameDir home;
  home.write("A.GAM", "a");
  // Writes the stamp, then reads it back through a lower-case name and through find_first, so the
  // packed values survive a trip through the host file time.
  ASSERT_TRUE(dos::set_file_time("A.GAM", d));
  auto back = dos::get_file_time("a.gam");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->date, d.date);
  EXPECT_EQ(back->time, d.time);
  dos::FindData f;
  ASSERT_TRUE(dos::find_first("A.GAM", 0, f));
  EXPECT_EQ(f.time.date, d.date);
}

TEST(DosTextFiles, CrLfOnWriteAndRead) {
  TempGameDir home;
  {
    auto f = dos::File::open("TEXT.TXT", "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->puts("one\ntwo\n"));
    // printf counts characters before translation: "3\n" gives 2, though three bytes reach the
    // file.
    EXPECT_EQ(f->printf("%d\n", 3), 2);
    EXPECT_TRUE(f->putc('\n'));
  }
  // Every "\n" written in text mode, the lone putc included, becomes "\r\n" on disk.
  EXPECT_EQ(home.read("TEXT.TXT"), "one\r\ntwo\r\n3\r\n\r\n");
  {
    auto f = dos::File::open("TEXT.TXT", "at");
    ASSERT_NE(f, nullptr);
    f->puts("four\n");
  }
  EXPECT_EQ(home.read("TEXT.TXT"), "one\r\ntwo\r\n3\r\n\r\nfour\r\n");
  EXPECT_EQ(read_text("TEXT.TXT", "rt"), "one\ntwo\n3\n\nfour\n");
  EXPECT_EQ(read_text("TEXT.TXT", "r"), "one\ntwo\n3\n\nfour\n");  // no 'b': text
  EXPECT_EQ(read_text("TEXT.TXT", "rb"), "one\r\ntwo\r\n3\r\n\r\nfour\r\n");

  // Binary writing keeps every byte; a lone CR stays a CR in text mode.
  ASSERT_TRUE(dos::write_all("RAW.TXT", "a\rb\r\r\nc\n", 8));
  // On disk this is "a\rb\r\r\nc\n". Only a CR directly before LF is dropped, so "\r\r\n" reads as
  // "\r\n".
  EXPECT_EQ(read_text("RAW.TXT", "rt"), "a\rb\r\nc\n");

  // fgets in text mode.
  auto f = dos::File::open("TEXT.TXT", "rt");
  char line[8];
  // gets stops after a newline or after size - 1 characters. With size 3 it returns "tw", and the
  // next call finishes the line as "o\n".
  ASSERT_NE(f->gets(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "one\n");
  ASSERT_NE(f->gets(line, 3), nullptr);
  EXPECT_STREQ(line, "tw");
  ASSERT_NE(f->gets(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "o\n");
  // These three calls read "3\n", the empty line "\n" and "four\n".
  ASSERT_NE(f->gets(line, sizeof line), nullptr);
  ASSERT_NE(f->gets(line, sizeof line), nullptr);
  ASSERT_NE(f->gets(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "four\n");
  EXPECT_EQ(f->gets(line, sizeof line), nullptr);
  EXPECT_TRUE(f->eof());
}

TEST(DosTextFiles, CtrlZEndsTheText) {
  TempGameDir home;
  home.write("Z.TXT", std::string("ab\r\n\x1A" "cd", 7));
  auto f = dos::File::open("Z.TXT", "rt");
  char buffer[16];
  // Text mode gives 3 bytes, "ab\n" after CR-LF translation, and stops at the Ctrl-Z though "cd"
  // follows. Binary mode still sees all 7 bytes.
  EXPECT_EQ(f->read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "ab\n");
  EXPECT_TRUE(f->eof());
  EXPECT_EQ(f->getc(), EOF);
  EXPECT_EQ(read_text("Z.TXT", "rb").size(), 7u);
  // Seeking back reads the text again.
  ASSERT_TRUE(f->seek(0, SEEK_SET));
  EXPECT_EQ(f->getc(), 'a');
}

TEST(DosTextFiles, UpdateStreamsSwitchBetweenReadingAndWriting) {
  TempGameDir home;
  home.write("D.ION", "A.GAM one\r\n");
  auto f = dos::File::open("D.ION", "rt+");
  ASSERT_NE(f, nullptr);
  char line[32];
  // The first gets takes the only line and the second reaches the end. The puts after them must
  // then write at the end, with its "\n" turned into "\r\n".
  ASSERT_NE(f->gets(line, sizeof line), nullptr);
  EXPECT_EQ(f->gets(line, sizeof line), nullptr);
  EXPECT_TRUE(f->puts("B.GAM two\n"));
  ASSERT_TRUE(f->close());
  EXPECT_EQ(home.read("D.ION"), "A.GAM one\r\nB.GAM two\r\n");
  // A mode that is not a C mode is refused.
  EXPECT_EQ(dos::File::open("D.ION", "x"), nullptr);
  // "rbt" asks for binary and text at once.
  EXPECT_EQ(dos::File::open("D.ION", "rbt"), nullptr);
  EXPECT_EQ(dos::File::open("MISSING", "r"), nullptr);
  // Write modes do not create missing directories.
  EXPECT_EQ(dos::File::open("DATAFILE\\NEW.TXT", "w"), nullptr);  // no such directory
}

TEST(DosFiles, RenameRemoveDirectoriesAndSameFile) {
  TempGameDir home;
  home.write("A.GAM", "a");
  home.write("B.GAM", "b");
  // Lookup ignores case, so "b.gam" finds B.GAM and the rename is refused.
  EXPECT_FALSE(dos::rename_file("A.GAM", "b.gam"));  // the target exists
  EXPECT_TRUE(dos::rename_file("a.gam", "C.GAM"));
  EXPECT_EQ(home.read("C.GAM"), "a");
  // A lower-case relative name and an absolute drive path name the same file. A missing name is
  // never the same as anything.
  EXPECT_TRUE(dos::same_file("c.gam", "C:\\C.GAM"));
  EXPECT_FALSE(dos::same_file("C.GAM", "B.GAM"));
  EXPECT_FALSE(dos::same_file("C.GAM", "MISSING"));
  EXPECT_EQ(dos::file_size("C.GAM"), 1u);

  EXPECT_TRUE(dos::make_directory("NEWDIR"));
  // "newdir" is the directory just made, in another case. file_exists is false for a directory,
  // and remove_file refuses it.
  EXPECT_FALSE(dos::make_directory("newdir"));
  EXPECT_FALSE(dos::file_exists("NEWDIR"));
  EXPECT_FALSE(dos::remove_file("NEWDIR"));
  ASSERT_TRUE(dos::write_all("NEWDIR\\X", "x", 1));
  EXPECT_FALSE(dos::remove_directory("NEWDIR"));  // not empty
  EXPECT_TRUE(dos::remove_file("newdir\\x"));
  EXPECT_TRUE(dos::remove_directory("newdir"));
  // The root directory cannot be removed.
  EXPECT_FALSE(dos::remove_directory("\\"));
}

// "Create new file": only one of two creators of a name gets it, and what stands is kept.
TEST(DosFiles, CreateNewFileRefusesAnExistingName) {
  TempGameDir home;
  home.write("KEEP.TMP", "data");
  EXPECT_FALSE(dos::create_new_file("keep.tmp"));
  EXPECT_EQ(home.read("KEEP.TMP"), "data");
  EXPECT_TRUE(dos::create_new_file("NEW.TMP"));
  EXPECT_EQ(dos::file_size("NEW.TMP"), 0u);
  EXPECT_FALSE(dos::create_new_file("NEW.TMP"));
  // The path rules apply here too: a name outside the tree or in a missing directory fails.
  EXPECT_FALSE(dos::create_new_file("..\\OUT.TMP"));
  EXPECT_FALSE(dos::create_new_file("MISSING\\X.TMP"));
}

TEST(DosFiles, SharedAppendAndTake) {
  TempGameDir home;
  // The first append creates REC.TMP.
  ASSERT_TRUE(dos::append_shared("REC.TMP", "ab", 2));
  ASSERT_TRUE(dos::append_shared("rec.tmp", "cd", 2));
  EXPECT_EQ(home.read("REC.TMP"), "abcd");
  home.write("OLD.RCV", "x");
  // take_shared moves the record file to a new name and refuses an existing target. Once taken, a
  // second take of the old name fails until an append makes it again.
  EXPECT_FALSE(dos::take_shared("REC.TMP", "OLD.RCV")) << "the target exists";
  ASSERT_TRUE(dos::take_shared("REC.TMP", "REC.RCV"));
  EXPECT_EQ(home.read("REC.RCV"), "abcd");
  EXPECT_FALSE(home.exists("REC.TMP"));
  EXPECT_FALSE(dos::take_shared("REC.TMP", "REC2.RCV"));
  // After the take, appends go into a new file of the old name.
  ASSERT_TRUE(dos::append_shared("REC.TMP", "ef", 2));
  EXPECT_EQ(home.read("REC.TMP"), "ef");
  EXPECT_EQ(home.read("REC.RCV"), "abcd");
  ASSERT_TRUE(dos::set_attributes("REC.TMP", dos::kAttrReadOnly));
  // A read-only record file refuses appends.
  EXPECT_FALSE(dos::append_shared("REC.TMP", "gh", 2));
  ASSERT_TRUE(dos::set_attributes("REC.TMP", 0));
}

// One process appends numbered records while another takes the file away and reads it, as fast
// as they can: every record arrives once, whole and in order.
TEST(DosFiles, SharedAppendsAreNeverLostToATake) {
  TempGameDir home;
  constexpr uint32_t kRecords = 10000;
  // The child appends 10000 eight-byte records {i, ~i} and exits with status 1 on any failed
  // append. The parent takes and reads meanwhile.
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (uint32_t i = 0; i < kRecords; ++i) {
      const uint32_t record[2] = {i, ~i};
      if (!dos::append_shared("REC.TMP", record, sizeof record)) _exit(1);
    }
    _exit(0);
  }
  std::vector<uint32_t> seen;
  bool torn = false;
  // Each take moves what has been written so far to REC.RCV and reads it in 8-byte steps. A size
  // that is not a multiple of 8, or a second word that is not the complement of the first, marks a
  // torn record. REC.RCV is removed so the next take has a free target.
  const auto take_all = [&] {
    if (!dos::file_exists("REC.TMP") || !dos::take_shared("REC.TMP", "REC.RCV")) return;
    const auto bytes = dos::read_all("REC.RCV");
    ASSERT_TRUE(bytes.has_value());
    torn = torn || bytes->size() % 8 != 0;
    for (size_t at = 0; at + 8 <= bytes->size(); at += 8) {
      uint32_t record[2];
      std::memcpy(record, bytes->data() + at, 8);
      torn = torn || record[1] != ~record[0];
      seen.push_back(record[0]);
    }
    ASSERT_TRUE(dos::remove_file("REC.RCV"));
  };
  int status = 0;
  while (waitpid(writer, &status, WNOHANG) == 0) take_all();
  take_all();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(torn);
  ASSERT_EQ(seen.size(), kRecords);
  // Indices must be exactly 0 to 9999 in order, so no record was lost, repeated or reordered
  // across takes.
  for (uint32_t i = 0; i < kRecords; ++i) ASSERT_EQ(seen[i], i);
}

TEST(DosFiles, CloseAllFilesClosesEveryOpenStream) {
  TempGameDir home;
  auto a = dos::File::open("A.TXT", "wt");
  auto b = dos::File::open("B.TXT", "wb");
  ASSERT_TRUE(a && b);
  a->puts("line\n");
  b->puts("bin");
  // Streams still held through a and b are flushed and closed. A write after that returns 0 bytes.
  dos::close_all_files();
  EXPECT_FALSE(a->is_open());
  EXPECT_FALSE(b->is_open());
  EXPECT_EQ(home.read("A.TXT"), "line\r\n");
  EXPECT_EQ(home.read("B.TXT"), "bin");
  EXPECT_EQ(a->write("x", 1), 0u);
}

TEST(DosFiles, DeviceNames) {
  TempGameDir home;
  auto nul = dos::File::open("NUL", "wt");
  ASSERT_NE(nul, nullptr);
  EXPECT_TRUE(nul->puts("nothing\n"));
  // NUL takes writes and discards them, CON is refused, and PRN is not a file name even inside a
  // directory path. The empty home directory shows NUL made no file.
  EXPECT_EQ(dos::File::open("CON", "wt"), nullptr);
  EXPECT_FALSE(dos::resolve("DATAFILE\\PRN").has_value());
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}
