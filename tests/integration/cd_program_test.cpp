// chess-cd run as it is, headless, in a copy of build/home-cd: start-up, a short game and quit;
// the disc found in the CD-ROM drive; the insert-disc prompt left with Escape; drive bytes and
// options that name no drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

using test_support::run_program;
using test_support::TempDir;

namespace {

const std::string kHomeCd = std::string(CHESS_HOME_DIR) + "-cd";

// A copy of build/home-cd: the locally installed game directory, which also holds the disc's
// files. A fresh installation: no log, last game or profiles that other runs may have left in
// the built folders (the cd tree copies build/home).
struct CdHome : TempDir {
  CdHome() {
    std::filesystem::copy(kHomeCd, path(), std::filesystem::copy_options::recursive);
    for (const char* name : {"REPORT.TXT", "LASTGAME.GAM", "CHESS.INI"})
      std::filesystem::remove(path() / "DATAFILE" / name);
  }
  // The run's input script and the environment of a headless run with it.
  std::map<std::string, std::optional<std::string>> env(const std::string& script) const {
    write("script.txt", script);
    return {{"CHESS_HOME", path().string()},
            {"CHESS_SCRIPT", (path() / "script.txt").string()},
            {"CHESS_CDROM", std::nullopt},
            {"CHESS_HEAP_KB", std::nullopt},
            {"CHESS_VIRTUAL_MEMORY", std::nullopt}};
  }
};

// Two moves of White typed on the keyboard (the computer answers each), then quit.
constexpr const char* kShortGame =
    "wait 500\n"
    "text e2e4\n"
    "key Enter\n"
    "wait 3000\n"
    "text g1f3\n"
    "key Enter\n"
    "wait 3000\n"
    "quit\n";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(CdProgram, TheCdTreeIsALocalInstallWithTheDiscsFiles) {
  const auto cfg = test_support::ReadBytes(kHomeCd + "/DATAFILE/HARDWARE.CFG");
  EXPECT_EQ(cfg, (std::vector<uint8_t>{3, 1, 0})) << "drive D:, installed locally, English";
  EXPECT_TRUE(std::filesystem::exists(kHomeCd + "/DATAFILE/CHESS.EXE"));
  EXPECT_TRUE(std::filesystem::exists(kHomeCd + "/DATAFILE/eng.rsc"));
  // The disc's book is larger than the one of the game directory.
  EXPECT_GT(std::filesystem::file_size(kHomeCd + "/BOOKS/LARGE.BOK"),
            std::filesystem::file_size(kHomeCd + "/DATAFILE/OPENING.BOK"));
}

TEST(CdProgram, StartsWithoutADiscPlaysAndQuits) {
  CdHome home;
  const auto r = run_program("chess-cd", {}, home.env(kShortGame), 120);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string log = home.read("DATAFILE/REPORT.TXT");
  EXPECT_EQ(log.rfind("Interupts hooked\r\nexpand heap reports ", 0), 0u) << "no disc asked for:\n" << log;
  for (const char* line : {"Graphics started\r\n", "Mouse started\r\n"})
    EXPECT_TRUE(has(log, line)) << line << "\n" << log;
  EXPECT_FALSE(has(log, "fopen")) << log;
  EXPECT_FALSE(has(r.out, "Veldran")) << r.out;
  EXPECT_TRUE(home.exists("DATAFILE/LASTGAME.GAM")) << "the game in progress is kept at exit";
}

TEST(CdProgram, FindsTheDiscInItsDrive) {
  CdHome home;
  home.write("DATAFILE/HARDWARE.CFG", std::string("\x03\x00\x00", 3));  // data on the disc
  auto env = home.env("wait 500\nquit\n");
  env["CHESS_CDROM"] = kHomeCd;
  const auto r = run_program("chess-cd", {}, env, 120);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(home.read("DATAFILE/REPORT.TXT").rfind("Before fopen\r\nAfter fopen\r\nInterupts hooked\r\n", 0), 0u)
      << home.read("DATAFILE/REPORT.TXT");
  EXPECT_FALSE(has(r.out, "Veldran")) << r.out;
}

// The frame hashes `chesstool films` prints for the disc's title or closing sequence.
std::set<std::string> film_frame_hashes(bool closing) {
  std::vector<std::string> args = {"films", kHomeCd};
  if (closing) args.push_back("--closing");
  const auto r = run_program("chesstool", args);
  std::set<std::string> hashes;
  std::istringstream in(r.out);
  std::string word, hash;
  while (in >> word) {
    if (word == "hash" && in >> hash) hashes.insert(hash);
  }
  return hashes;
}

// With the disc in its drive the whole run is title film, start-up, a game, quit, closing film:
// the screen shows a title frame early, the board after the film, and a closing frame after the
// quit (the script's hash steps take the screen's hash at those times).
TEST(CdProgram, PlaysTheTitleAndClosingFilmsAroundAGame) {
  CdHome home;
  home.write("DATAFILE/HARDWARE.CFG", std::string("\x03\x00\x00", 3));  // data on the disc
  const std::string hashes = (home.path() / "hashes.txt").string();
  auto env = home.env("wait 1500\nhash " + hashes + "\nwait 9000\nhash " + hashes +
                      "\ntext e2e4\nkey Enter\nwait 3000\nquit\nwait 1500\nhash " + hashes + "\n");
  env["CHESS_CDROM"] = kHomeCd;
  const auto r = run_program("chess-cd", {}, env, 120);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const auto shots = test_support::TextLines(home.read("hashes.txt"));
  ASSERT_EQ(shots.size(), 3u) << home.read("hashes.txt");
  EXPECT_TRUE(film_frame_hashes(false).count(shots[0])) << "a frame of the title film: " << shots[0];
  EXPECT_FALSE(film_frame_hashes(false).count(shots[1])) << "the board after the title film";
  EXPECT_TRUE(film_frame_hashes(true).count(shots[2])) << "a frame of the closing film: " << shots[2];
  const std::string log = home.read("DATAFILE/REPORT.TXT");
  for (const char* line : {"Interupts hooked\r\n", "Graphics started\r\n", "Startup sequence completed\r\n"})
    EXPECT_TRUE(has(log, line)) << line << "\n" << log;
  EXPECT_TRUE(home.exists("DATAFILE/LASTGAME.GAM"));
}

TEST(CdProgram, TheInsertDiscPromptIsLeftWithEscape) {
  CdHome home;
  home.write("DATAFILE/HARDWARE.CFG", std::string("\x03\x00\x02", 3));  // on the disc, French
  const auto r = run_program("chess-cd", {}, home.env("key Space\nkey Esc\n"), 120);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string prompt = "Veuillez ins\x82rer le CD-ROM Veldran.";
  const size_t first = r.out.find(prompt);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(prompt, first + 1), std::string::npos) << "asked again after Space";
  EXPECT_EQ(home.read("DATAFILE/REPORT.TXT"), "Before fopen\r\n");
}

TEST(CdProgram, NoDriveLetterIsRefusedWithAMessage) {
  CdHome home;
  home.write("DATAFILE/HARDWARE.CFG", std::string("\x40\x00\x00", 3));
  const auto r = run_program("chess-cd", {}, home.env("wait 500\nquit\n"), 120);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "DATAFILE\\HARDWARE.CFG: CD-ROM drive 64 is not a drive letter; no CD-ROM"))
      << r.out;
  EXPECT_FALSE(has(r.out, "Veldran")) << "never prompted";
  const auto bad = run_program("chess-cd", {"/cd_drive=7"}, home.env(""));
  EXPECT_EQ(bad.exit_code, 10);
  EXPECT_EQ(bad.out, "Invalid command line:/cd_drive=7 \n");
}

TEST(CdProgram, TheResultsFileRunDoesNotExistInChessCd) {
  const auto r = run_program("chesstool-cd", {"suiteres"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "chess-cd has no results-file suite run")) << r.err;
}
