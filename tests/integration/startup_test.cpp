// The programs started as they are: the command line, the exit codes, the start-up log and
// the fatal-error path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

using test_support::run_program;
using test_support::TempDir;

namespace {

const char* const kFullListing =
    "Chess options:\n"
    "\t/nohash         /nofade         /vesa           /saitek         \n"
    "\t/c232           /searchdump     /psnldump       /sendinfo       \n"
    "\t/autot          /no_titles      /safety         /no_3d          \n";

const char* const kReleaseListing =
    "Chess options:\n"
    "\t/nohash         /nofade         /vesa           /saitek         \n"
    "\t/c232           /sendinfo       /autot          /cd_drive=      \n"
    "\t/no_titles      /safety         /no_3d          \n";

// A file of the game directory as the build made it.
std::string built_file(const char* name) {
  // Binary mode keeps the built files byte for byte, so the copies a test writes equal what the
  // build made.
  std::ifstream in(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The English resource file is used both by Home and, under another name, by the test where a
// different HARDWARE.CFG makes the program look for ger.rsc.
std::string built_resource_file() { return built_file("eng.rsc"); }

// Without DATAFILE\CHESS.STY start-up tells so (message 76 with the path) on the console.
constexpr const char* kNoStyle = "\nCannot write the file\nDATAFILE\\CHESS.STY\n";

// English; for chess-cd also drive A: (no disc there) and installed locally, so that it starts
// without asking for the disc.
const std::string kLocalInstallConfig("\x00\x01\x00", 3);

// A game directory with DATAFILE, the default style and the resource file but nothing for the
// graphics: start-up runs to the graphics start, which ends it for want of the font.
struct Home : TempDir {
  // Gives start-up everything it needs before the graphics: the default style, the code tree, the
  // resource file and a configuration. The first missing file is then the font, which ends each
  // run with exit code 100 and kNoFont.
  Home() {
    make_dir("DATAFILE");
    write("DATAFILE/CHESS.STY", built_file("CHESS.STY"));
    write("DATAFILE/CHESS.HUF", built_file("CHESS.HUF"));
    write("DATAFILE/eng.rsc", built_resource_file());
    // Written last, so a test can overwrite only this file to change what the program looks for.
    write("DATAFILE/HARDWARE.CFG", kLocalInstallConfig);
  }
  // CHESS_HOME points the child at this directory. The two memory variables are listed without a
  // value, so a test can set either one by key and leave the rest as they are.
  std::map<std::string, std::optional<std::string>> env() const {
    return {{"CHESS_HOME", path().string()},
            {"CHESS_HEAP_KB", std::nullopt},
            {"CHESS_VIRTUAL_MEMORY", std::nullopt}};
  }
};

}  // namespace

// "chess" and "chess-black" print the same twelve options. "chess-cd" has no /searchdump or
// /psnldump but adds /cd_drive=. All three exit 0 after printing.
TEST(CommandLine, QuestionMarkListsTheOptions) {
  for (const char* program : {"chess", "chess-black"}) {
    SCOPED_TRACE(program);
    auto r = run_program(program, {"/?"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kFullListing);
  }
  auto cd = run_program("chess-cd", {"/?"});
  EXPECT_EQ(cd.exit_code, 0);
  EXPECT_EQ(cd.out, kReleaseListing);
}

// The complaint repeats every argument, each followed by one blank. The cases show the rules:
// "/no" is too short to match any option. "/?" is accepted only alone. "chess-cd" rejects
// /searchdump, and /cd_drive= with no drive letter after it.
TEST(CommandLine, InvalidArgumentsAreEchoedWithExitCode10) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {"chess", {"/bogus"}, "Invalid command line:/bogus \n"},
      {"chess", {"/nohash", "/bogus", "x"}, "Invalid command line:/nohash /bogus x \n"},
      {"chess", {"/no"}, "Invalid command line:/no \n"},
      {"chess", {"/?", "x"}, "Invalid command line:/? x \n"},
      {"chess-cd", {"/searchdump"}, "Invalid command line:/searchdump \n"},
      {"chess-cd", {"/cd_drive="}, "Invalid command line:/cd_drive= \n"},
  };
  // A full Home makes sure the rejection comes from the arguments alone and not from a missing
  // file.
  Home home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    auto r = run_program(c.program, c.args, home.env());
    EXPECT_EQ(r.exit_code, 10);
    EXPECT_EQ(r.out, c.out);
  }
  // Neither the listing nor the complaint empties the start-up log: the exit routine and the
  // log come later.
  EXPECT_FALSE(home.exists("DATAFILE/REPORT.TXT"));
}

// How far a Home directory gets: the graphics start cannot find its font.
constexpr const char* kNoFont = "\nError: DATAFILE\\8X16.FON ?\n";

// Options are matched without regard to case and by their start. "/nohashes" is taken as /nohash,
// and "/CD_DRIVE=F" carries its drive letter. Each accepted line runs on to the font error rather
// than exiting with 10.
TEST(Startup, AcceptedOptionsStartUp) {
  Home home;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/NOHASH"}, {"/nohashes"}, {"/nofade", "/VESA", "/safety"}}) {
    auto r = run_program("chess", args, home.env());
    EXPECT_EQ(r.exit_code, 100) << args[0] << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, kNoFont);
  }
  auto cd = run_program("chess-cd", {"/CD_DRIVE=F", "/no_titles"}, home.env());
  EXPECT_EQ(cd.exit_code, 100) << cd.out << cd.err;
  EXPECT_EQ(cd.out, kNoFont);
}

// The log always begins with the interrupt line and the heap report. CHESS_VIRTUAL_MEMORY chooses
// which of the two memory lines appears. Each run starts a new log, so the earlier line is gone.
TEST(Startup, TheStartupLogRecordsTheSteps) {
  Home home;
  auto r = run_program("chess", {}, home.env());
  ASSERT_EQ(r.exit_code, 100) << r.out << r.err;
  std::string log = home.read("DATAFILE/REPORT.TXT");
  EXPECT_EQ(log.rfind("Interupts hooked\r\nexpand heap reports ", 0), 0u) << log;
  EXPECT_NE(log.find(" bytes free, currently "), std::string::npos) << log;
  EXPECT_NE(log.find("DPMI - no virtual memory\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Low memory"), std::string::npos) << log;

  auto env = home.env();
  env["CHESS_VIRTUAL_MEMORY"] = "1";
  ASSERT_EQ(run_program("chess", {}, env).exit_code, 100);
  log = home.read("DATAFILE/REPORT.TXT");
  EXPECT_NE(log.find("DPMI - with virtual memory - probably windows\r\n"), std::string::npos);
  EXPECT_EQ(log.find("DPMI - no virtual memory"), std::string::npos) << "the log is emptied";

  env = home.env();
  // 1000 KB is reported as 1000 * 1024 = 1024000 bytes. That is enough to go on to the font error
  // but low enough to log "Low memory". With the variable unset, no such line appears.
  env["CHESS_HEAP_KB"] = "1000";
  ASSERT_EQ(run_program("chess", {}, env).exit_code, 100);
  log = home.read("DATAFILE/REPORT.TXT");
  EXPECT_NE(log.find("expand heap reports 1024000 bytes free"), std::string::npos) << log;
  EXPECT_NE(log.find("Low memory\r\n"), std::string::npos) << log;
}

// At 700 KB start-up stops with its own message, still with exit code 100. So the lowest heap that
// starts lies between 700 and 1000 KB.
TEST(Startup, TooLittleMemoryStops) {
  Home home;
  auto env = home.env();
  env["CHESS_HEAP_KB"] = "700";
  auto r = run_program("chess", {}, env);
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "\nError: Not enough memory to run the program.\n");
}

// Without CHESS.STY and eng.rsc, every program first prints the style notice and then fails on the
// resource file. The log ends right after the path, followed by the heap line, and has nothing
// from later steps.
TEST(FatalError, MissingResourceFileIsLoggedPrintedAndExits100) {
  for (const char* program : {"chess", "chess-black", "chess-cd"}) {
    SCOPED_TRACE(program);
    TempDir home;
    home.make_dir("DATAFILE");
    home.write("DATAFILE/CHESS.HUF", built_file("CHESS.HUF"));
    home.write("DATAFILE/HARDWARE.CFG", kLocalInstallConfig);
    auto r = run_program(program, {}, {{"CHESS_HOME", home.path().string()}});
    EXPECT_EQ(r.exit_code, 100) << r.err;
    EXPECT_EQ(r.out, std::string(kNoStyle) + "\nError: DATAFILE\\eng.rsc\n");
    EXPECT_EQ(home.read("DATAFILE/REPORT.TXT"),
              "Interupts hooked\r\nDATAFILE\\eng.rscHeap enabled=1\r\n");
  }
}

// A single byte 1 in HARDWARE.CFG, where Home writes byte 0 first, makes the program ask for
// ger.rsc. The file is found under an upper-case name, and the run goes on to the font.
TEST(FatalError, TheLanguageChoosesTheResourceFile) {
  Home home;
  home.write("DATAFILE/HARDWARE.CFG", std::string("\x01", 1));
  auto r = run_program("chess", {}, home.env());
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "\nError: DATAFILE\\ger.rsc\n");
  home.write("DATAFILE/GER.RSC", built_resource_file());  // found without regard to case
  r = run_program("chess", {}, home.env());
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, kNoFont) << "past the resource file";
}

// CHESS.HUF is looked for before the resource file. No DATAFILE directory is made, so no
// REPORT.TXT can be written either.
TEST(FatalError, AnEmptyGameDirectoryWithoutDatafile) {
  TempDir home;
  auto r = run_program("chess", {}, {{"CHESS_HOME", home.path().string()}});
  EXPECT_EQ(r.exit_code, 100);
  // The Huffman code tree is the first file start-up cannot do without.
  EXPECT_EQ(r.out, std::string(kNoStyle) + "\nError: DATAFILE\\CHESS.HUF\n");
  EXPECT_FALSE(home.exists("DATAFILE"));
}

// A 9-byte file cannot hold one object record. The error names the file, what is wrong with it and
// the byte offset, here 0.
TEST(FatalError, ADamagedResourceFileIsNamedWithWhatIsWrong) {
  Home home;
  home.write("DATAFILE/eng.rsc", "resources");  // shorter than one object record
  auto r = run_program("chess", {}, home.env());
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "\nError: DATAFILE\\eng.rsc: truncated object record at byte 0\n");
}

// The built game directory runs every start-up step; the program then waits for the user
// (it is stopped here after a few seconds).
TEST(Startup, TheBuiltGameDirectoryStartsUpCompletely) {
  // The five directories are made up front because the copy loop below creates only the parents of
  // files it copies.
  TempDir home;
  for (const char* dir : {"DATAFILE", "PIECES", "STYLES", "BOOKS", "DATABASE"}) home.make_dir(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHESS_HOME_DIR)) {
    if (!entry.is_regular_file()) continue;
    const auto relative = std::filesystem::relative(entry.path(), CHESS_HOME_DIR);
    // The old REPORT.TXT is skipped, so the log read afterwards comes from this run alone.
    if (relative.filename() == "REPORT.TXT") continue;
    std::filesystem::create_directories(home.path() / relative.parent_path());
    std::filesystem::copy_file(entry.path(), home.path() / relative);
  }
  // SDL without a display (its dummy video driver): the real clock measures the engine's speed.
  auto r = run_program("chess", {},
                       {{"CHESS_HOME", home.path().string()},
                        {"CHESS_PLATFORM", "sdl"},
                        {"SDL_VIDEODRIVER", "dummy"},
                        {"SDL_AUDIODRIVER", "dummy"}},
                       8);
  // The run is given 8 as its limit. A nonzero signal means it had to be stopped, so it was still
  // waiting for the user and had not exited on an error.
  EXPECT_NE(r.signal, 0) << "still running: " << r.out;
  const std::string log = home.read("DATAFILE/REPORT.TXT");
  for (const char* line : {"Graphics mode initialised\r\n", "Pieces loaded\r\nGraphics started\r\n",
                           "Mouse started\r\n", "Startup sequence completed\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// The same copy without any .mnu file. Graphics come up first, and then the missing English menu
// file ends the run. Its error goes to the console and to the log.
TEST(Startup, TheBuiltGameDirectoryWithoutItsMenuFilesStopsAtTheMissingOne) {
  TempDir home;
  for (const char* dir : {"DATAFILE", "PIECES", "STYLES", "BOOKS", "DATABASE"}) home.make_dir(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHESS_HOME_DIR)) {
    if (!entry.is_regular_file()) continue;
    const auto relative = std::filesystem::relative(entry.path(), CHESS_HOME_DIR);
    if (relative.filename() == "REPORT.TXT" || relative.extension() == ".mnu") continue;
    std::filesystem::create_directories(home.path() / relative.parent_path());
    std::filesystem::copy_file(entry.path(), home.path() / relative);
  }
  auto r = run_program("chess", {}, {{"CHESS_HOME", home.path().string()}});
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "\nError: Menu file error in DATAFILE\\eng.mnu :Can't find menu file at line 0\n\n");
  const std::string log = home.read("DATAFILE/REPORT.TXT");
  EXPECT_NE(log.find("Graphics mode initialised\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Menu file error in DATAFILE\\eng.mnu"), std::string::npos) << log;
}
