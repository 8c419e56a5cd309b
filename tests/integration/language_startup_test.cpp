// `chess` started with each language byte in DATAFILE\HARDWARE.CFG: its first words come from
// that language's resource file, and with the built game directory it starts up completely on
// the language's menus, help and opening names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_game_dir.h"
#include "ui/resources.h"

using test_support::run_program;
using test_support::TempDir;

namespace {

struct Language {
  char byte;
  const char* code;
};
constexpr Language kLanguages[] = {{0, "eng"}, {1, "ger"}, {2, "fre"}, {3, "spa"}};

std::string built_file(const std::string& name) {
  std::ifstream in(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<Language> built_languages() {
  std::vector<Language> out;
  for (const Language& l : kLanguages)
    if (std::filesystem::exists(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + l.code + ".rsc")) out.push_back(l);
  return out;
}

// Message n of a language's resource file, as its bytes.
std::string message_of(const char* code, int n) {
  const std::string bytes = built_file(std::string(code) + ".rsc");
  std::string error;
  EXPECT_EQ(load_resources_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error), 0)
      << error;
  const std::string text = get_message(n);
  unload_resources();
  return text;
}

// A copy of the built game directory.
struct BuiltHomeCopy : TempDir {
  BuiltHomeCopy() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CHESS_HOME_DIR)) {
      if (!entry.is_regular_file()) continue;
      const auto relative = std::filesystem::relative(entry.path(), CHESS_HOME_DIR);
      if (relative.filename() == "REPORT.TXT" || relative.filename() == "HARDWARE.CFG") continue;
      std::filesystem::create_directories(path() / relative.parent_path());
      std::filesystem::copy_file(entry.path(), path() / relative);
    }
  }
};

constexpr int kMsgNoMemory = 78;

TEST(LanguageStartup, TheFirstWordsAreInTheChosenLanguage) {
  BuiltHomeCopy home;
  for (const Language& l : built_languages()) {
    SCOPED_TRACE(l.code);
    home.write("DATAFILE/HARDWARE.CFG", std::string(1, l.byte));
    // Too little memory: start-up stops with message 78 of the loaded resource file.
    auto r = run_program("chess", {}, {{"CHESS_HOME", home.path().string()}, {"CHESS_HEAP_KB", "700"}});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    EXPECT_EQ(r.out, "\nError: " + message_of(l.code, kMsgNoMemory) + "\n");
    if (l.byte != 0) {
      EXPECT_NE(message_of(l.code, kMsgNoMemory), message_of("eng", kMsgNoMemory));
    }
  }
}

TEST(LanguageStartup, EveryBuiltLanguageStartsUpCompletely) {
  BuiltHomeCopy home;
  for (const Language& l : built_languages()) {
    SCOPED_TRACE(l.code);
    home.write("DATAFILE/HARDWARE.CFG", std::string(1, l.byte));
    // SDL without a display; the program then waits for the user and is stopped.
    auto r = run_program("chess", {},
                         {{"CHESS_HOME", home.path().string()},
                          {"CHESS_PLATFORM", "sdl"},
                          {"SDL_VIDEODRIVER", "dummy"},
                          {"SDL_AUDIODRIVER", "dummy"}},
                         6);
    EXPECT_NE(r.signal, 0) << "ended: " << r.out;
    const std::string log = home.read("DATAFILE/REPORT.TXT");
    EXPECT_NE(log.find("Startup sequence completed\r\n"), std::string::npos) << log;
  }
}

}  // namespace
