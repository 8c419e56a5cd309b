/*
 * Tests the command-line parser and the hardware-configuration reader, which together set the
 * program's global option bits, flags, CD drive, install mode and language. The fixture resets
 * those globals before and after each test, so every case starts from the same state. The build
 * type, read at compile time through kBuild.release, decides which options exist and how many
 * bytes HARDWARE.CFG holds. The last two tests write DATAFILE/HARDWARE.CFG into a temporary home
 * directory and check the state and data file paths that build_data_file_names derives from it.
 */
#include <gtest/gtest.h>

#include "ui/piece_set.h"

#include <cstring>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/data_file_names.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"
#include "system/build_config.h"

using test_support::TempGameDir;

namespace {

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Puts back every global the parser or config reader writes. cd_drive and local_install return
  // to 0xFF, the value the later tests expect when neither an option nor a config byte has set
  // them.
  static void reset() {
    command_line_options = 0;
    sensory_board_option = extlink_mode = search_dump = personality_dump = 0;
    automatic_match = no_3d_sets = 0;
    sendinfo_file.reset();
    cd_drive = 0xFF;
    local_install = 0xFF;
    language = 0;
  }
  // The vector is taken by value, so adding the program name as argv[0] leaves the caller's list
  // untouched; real arguments then start at index 1.
  static CommandLineVerdict apply(std::vector<const char*> args) {
    args.insert(args.begin(), "chess");
    return apply_command_line(static_cast<int>(args.size()), args.data());
  }
  // The tests write DATAFILE/HARDWARE.CFG here and read back sendinfo.dat from it.
  TempGameDir home_;
};

}  // namespace

TEST_F(CommandLineTest, TheOptionTableOfThisProgram) {
  std::vector<std::string> names;
  for (const auto& o : option_table()) names.push_back(o.name);
  // The vectors are compared in order, so this also checks the table order. Only the release build
  // has cd_drive=, and only the other build has searchdump and psnldump.
  if constexpr (kBuild.release) {
    EXPECT_EQ(names, (std::vector<std::string>{"nohash", "nofade", "vesa", "saitek", "c232",
                                               "sendinfo", "autot", "cd_drive=", "no_titles",
                                               "safety", "no_3d"}));
  } else {
    EXPECT_EQ(names, (std::vector<std::string>{"nohash", "nofade", "vesa", "saitek", "c232",
                                               "searchdump", "psnldump", "sendinfo", "autot",
                                               "no_titles", "safety", "no_3d"}));
  }
}

TEST_F(CommandLineTest, ArgumentsMustBeginWithAnOptionName) {
  struct Case {
    std::vector<const char*> args;
    CommandLineVerdict verdict;
  };
  // Names match without regard to case and by prefix: "/nohashes" runs because it begins with
  // nohash, while "/no" matches no name. "/?" is only valid as the sole argument, and text may
  // follow it. A missing slash or an unknown name makes the whole line invalid.
  const Case cases[] = {
      {{}, CommandLineVerdict::Run},
      {{"/?"}, CommandLineVerdict::ListOptions},
      {{"/?help"}, CommandLineVerdict::ListOptions},
      {{"/?", "x"}, CommandLineVerdict::Invalid},
      {{"/nohash", "/?"}, CommandLineVerdict::Invalid},
      {{"/NOHASH"}, CommandLineVerdict::Run},
      {{"/nohashes"}, CommandLineVerdict::Run},
      {{"/NoFade", "/VESA", "/safety"}, CommandLineVerdict::Run},
      {{"/no"}, CommandLineVerdict::Invalid},
      {{"/"}, CommandLineVerdict::Invalid},
      {{"nohash"}, CommandLineVerdict::Invalid},
      {{"-nohash"}, CommandLineVerdict::Invalid},
      {{"/bogus"}, CommandLineVerdict::Invalid},
      {{"/nohash", "/bogus"}, CommandLineVerdict::Invalid},
  };
  for (const Case& c : cases) {
    // Keeps bits set by an earlier case out of this one; shown names the failing arguments.
    reset();
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(apply(c.args), c.verdict) << shown;
  }
}

TEST_F(CommandLineTest, OptionsSetTheirBitsOrFlags) {
  ASSERT_EQ(apply({"/nohash", "/NOFADE", "/vesa", "/no_titles", "/safety"}),
            CommandLineVerdict::Run);
  EXPECT_EQ(command_line_options, kOptionNoHash | kOptionNoFade | kOptionVesa |
                                      kOptionNoTitles | kOptionSafety);
  // There is no reset between the two calls, so the bits from the first call remain. The action
  // options change their own flags or open the file instead of adding bits.
  ASSERT_EQ(apply({"/saitek", "/c232", "/autot", "/no_3d", "/sendinfo"}), CommandLineVerdict::Run);
  EXPECT_EQ(command_line_options, kOptionNoHash | kOptionNoFade | kOptionVesa |
                                      kOptionNoTitles | kOptionSafety);  // actions set no bit
  EXPECT_EQ(sensory_board_option, 1);
  EXPECT_EQ(extlink_mode, 1);
  EXPECT_EQ(automatic_match, 1);
  EXPECT_EQ(no_3d_sets, 1);
  ASSERT_NE(sendinfo_file, nullptr);
  sendinfo_file->puts("x\n");
  sendinfo_file->close();
  // The file is written with DOS line endings, so "\n" becomes "\r\n".
  EXPECT_EQ(home_.read("sendinfo.dat"), "x\r\n");

  if constexpr (kBuild.release) {
    EXPECT_EQ(apply({"/searchdump"}), CommandLineVerdict::Invalid);
    EXPECT_EQ(apply({"/psnldump"}), CommandLineVerdict::Invalid);
  } else {
    ASSERT_EQ(apply({"/SearchDump", "/psnldump"}), CommandLineVerdict::Run);
    EXPECT_EQ(search_dump, 1);
    EXPECT_EQ(personality_dump, 1);
    // Outside the release build cd_drive= is not in the table, so it is rejected.
    EXPECT_EQ(apply({"/cd_drive=e"}), CommandLineVerdict::Invalid);
  }
}

TEST_F(CommandLineTest, CdDriveOption) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "chess-cd only";
  ASSERT_EQ(apply({"/cd_drive=e"}), CommandLineVerdict::Run);
  // Drive letters count from A as 0, so e gives 4 and F gives 5, whatever the case of the letter.
  EXPECT_EQ(cd_drive, 4);
  ASSERT_EQ(apply({"/CD_DRIVE=F"}), CommandLineVerdict::Run);
  EXPECT_EQ(cd_drive, 5);
  EXPECT_EQ(command_line_options & kOptionCdDrive, 0u);
  // An empty value, a digit and a missing '=' are all rejected.
  EXPECT_EQ(apply({"/cd_drive="}), CommandLineVerdict::Invalid);
  EXPECT_EQ(apply({"/cd_drive=1"}), CommandLineVerdict::Invalid);
  EXPECT_EQ(apply({"/cd_drive"}), CommandLineVerdict::Invalid);
}

TEST_F(CommandLineTest, HardwareConfigurationAndDataFileNames) {
  struct Case {
    bool present;
    std::string bytes;
    uint8_t language;
  };
  // In the non-release build the first byte is the language. Empty or missing files, 0x04 and 0xFF
  // all fall back to 0, and a second byte is ignored. sprite_font is 1 only when the language is
  // 0.
  const Case full_cases[] = {
      {false, "", 0}, {true, "", 0}, {true, "\x04", 0}, {true, "\x01", 1},
      {true, "\x02", 2}, {true, "\x03\x01", 3}, {true, "\xFF", 0},
  };
  if constexpr (!kBuild.release) {
    for (const Case& c : full_cases) {
      reset();
      // Clears the config left by the previous case, because every case shares home_.
      dos::remove_file(kHardwareConfigPath);
      if (c.present) home_.write("DATAFILE/HARDWARE.CFG", c.bytes);
      build_data_file_names();
      EXPECT_EQ(language, c.language) << c.bytes.size() << " bytes";
      EXPECT_EQ(sprite_font, c.language == 0 ? 1 : 0) << c.bytes.size() << " bytes";
    }
  }
  reset();
  // Both builds give language 2, whose prefix is fre: the release file holds it as the third of
  // three bytes, the other build as its only byte.
  home_.write("DATAFILE/HARDWARE.CFG", kBuild.release ? std::string("\x03\x01\x02", 3)
                                                      : std::string("\x02", 1));
  build_data_file_names();
  EXPECT_STREQ(resource_file_path, "DATAFILE\\fre.rsc");
  EXPECT_STREQ(menu_file_path, "DATAFILE\\fre.mnu");
  EXPECT_STREQ(database_menu_path, "DATAFILE\\fredb.mnu");
  EXPECT_STREQ(help_file_path, "DATAFILE\\frehelp.txt");
  EXPECT_STREQ(opening_names_path, "DATAFILE\\freopen.txt");
  EXPECT_STREQ(presentation_text_path, "DATAFILE\\frepres.txt");
  EXPECT_STREQ(piece_list_paths[0], "fre2d.lst");
  EXPECT_STREQ(piece_list_paths[1], "fre3d.lst");
  EXPECT_STREQ(piece_set_folder, "PIECES");
  EXPECT_EQ(sprite_font, 0);
  // reset does not touch sprite_font, so it is restored here for later tests.
  sprite_font = 1;
}

TEST_F(CommandLineTest, ReleaseHardwareConfigurationHasThreeBytes) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "chess-cd only";
  // The disc's files, in drives D: and E:.
  test_support::TempDir disc;
  disc.make_dir("DATAFILE");
  disc.write("DATAFILE/CHESS.EXE", "disc");
  dos::set_drive_root('D', disc.path());
  dos::set_drive_root('E', disc.path());

  // No file: drive D:, on the CD-ROM, English.
  build_data_file_names();
  // With no file, the first drive found holding the disc is D: (3). local_install 0 means running
  // from the disc, so the piece folder gets the drive prefix.
  EXPECT_EQ(cd_drive, 3);
  EXPECT_EQ(local_install, 0);
  EXPECT_EQ(language, 0);
  EXPECT_STREQ(piece_set_folder, "D:\\PIECES");
  EXPECT_STREQ(resource_file_path, "DATAFILE\\eng.rsc");

  // One byte: only the drive; local install stays 0xFF (installed) and the language English.
  // The one try finds no disc in F:: no CD-ROM then.
  reset();
  // Byte 5 names F:, which has no root mapped, so no disc is found.
  home_.write("DATAFILE/HARDWARE.CFG", std::string("\x05", 1));
  build_data_file_names();
  EXPECT_EQ(cd_drive, 0xFF);
  EXPECT_EQ(local_install, 0xFF);
  EXPECT_EQ(language, 0);
  EXPECT_STREQ(piece_set_folder, "PIECES");

  // The option's drive wins over the file's; local flag and language still apply.
  reset();
  ASSERT_EQ(apply({"/cd_drive=e"}), CommandLineVerdict::Run);
  // The bytes are drive, local flag and language. The file's C: is overridden by the option, and
  // language 1 selects ger.
  home_.write("DATAFILE/HARDWARE.CFG", std::string("\x02\x00\x01", 3));
  build_data_file_names();
  EXPECT_EQ(cd_drive, 4);
  EXPECT_EQ(local_install, 0);
  EXPECT_EQ(language, 1);
  EXPECT_STREQ(piece_set_folder, "E:\\PIECES");
  EXPECT_STREQ(resource_file_path, "DATAFILE\\ger.rsc");

  // A language byte outside 0-3 keeps English.
  reset();
  home_.write("DATAFILE/HARDWARE.CFG", std::string("\x02\x01\x07", 3));
  build_data_file_names();
  EXPECT_EQ(language, 0);
  EXPECT_EQ(cd_drive, 0xFF) << "installed locally, no disc in C:";
  EXPECT_EQ(local_install, 1);

  // Installed locally with the disc in D:.
  reset();
  // Installed locally (1) with the disc in D:, so the piece folder stays relative.
  home_.write("DATAFILE/HARDWARE.CFG", std::string("\x03\x01\x00", 3));
  build_data_file_names();
  EXPECT_EQ(cd_drive, 3);
  EXPECT_STREQ(piece_set_folder, "PIECES");
  // Unmaps the fake drives so later tests don't find the disc.
  dos::set_drive_root('D', {});
  dos::set_drive_root('E', {});
}
