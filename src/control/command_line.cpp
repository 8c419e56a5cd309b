/*
 * Reads the program's slash options. apply_command_line lowercases each argument and takes the
 * first entry of the build's option table that begins it; perform then sets that option's global
 * flag, opens a file, or ORs its bit into command_line_options. parse_command_line turns the
 * verdict into action: listing the options or rejecting the line ends the program through exit
 * with its own code, and a valid line lets startup go on.
 */
#include "control/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/program_exit.h"

namespace {

constexpr CommandLineOption kFullOptions[] = {
    {"nohash", kOptionNoHash},       {"nofade", kOptionNoFade},     {"vesa", kOptionVesa},
    {"saitek", kOptionSaitek},       {"c232", kOptionC232},         {"searchdump", kOptionSearchDump},
    {"psnldump", kOptionPsnlDump},   {"sendinfo", kOptionSendInfo}, {"autot", kOptionAutoT},
    {"no_titles", kOptionNoTitles},  {"safety", kOptionSafety},     {"no_3d", kOptionNo3d},
};

// Release builds drop searchdump and psnldump and add cd_drive=.
constexpr CommandLineOption kReleaseOptions[] = {
    {"nohash", kOptionNoHash},       {"nofade", kOptionNoFade},     {"vesa", kOptionVesa},
    {"saitek", kOptionSaitek},       {"c232", kOptionC232},         {"sendinfo", kOptionSendInfo},
    {"autot", kOptionAutoT},         {"cd_drive=", kOptionCdDrive}, {"no_titles", kOptionNoTitles},
    {"safety", kOptionSafety},       {"no_3d", kOptionNo3d},
};

// Performs one option; false when its argument is unusable ("cd_drive=" without a letter).
bool perform(const CommandLineOption& option, const std::string& rest) {
  switch (option.bit) {
    case kOptionSaitek: sensory_board_option = 1; return true;
    case kOptionC232: extlink_mode = 1; return true;
    case kOptionSearchDump: search_dump = 1; return true;
    case kOptionPsnlDump: personality_dump = 1; return true;
    case kOptionSendInfo: sendinfo_file = dos::File::open("sendinfo.dat", "wt"); return true;
    case kOptionAutoT: automatic_match = 1; return true;
    case kOptionNo3d: no_3d_sets = 1; return true;
    case kOptionCdDrive: {
      // The drive letter right after the '='.
      size_t at = std::strlen(option.name);
      // `at` is the length of "cd_drive=", 9, so "/cd_drive=e" has rest "cd_drive=e" and letter
      // 'e', which becomes 'E' and gives cd_drive 4; with nothing after the '=' the option is
      // invalid.
      if (rest.size() <= at) return false;
      char letter = rest[at];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
      if (letter < 'A' || letter > 'Z') return false;
      cd_drive = static_cast<uint8_t>(letter - 'A');
      return true;
    }
    default: command_line_options |= option.bit; return true;
  }
}

}  // namespace

std::span<const CommandLineOption> option_table() {
  if constexpr (kBuild.release) return kReleaseOptions;
  else return kFullOptions;
}

CommandLineVerdict apply_command_line(int argc, const char* const* argv) {
  // Any sole argument beginning "/?" lists the options; the same argument among others matches no
  // option and makes the line invalid.
  if (argc == 2 && argv[1][0] == '/' && argv[1][1] == '?') return CommandLineVerdict::ListOptions;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '/') return CommandLineVerdict::Invalid;
    std::string rest(arg + 1);
    for (char& c : rest)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const CommandLineOption* match = nullptr;
    for (const CommandLineOption& option : option_table()) {
      // A prefix is enough, so "/nohashx" counts as nohash, and the first matching entry in table
      // order wins.
      if (rest.compare(0, std::strlen(option.name), option.name) == 0 &&
          rest.size() >= std::strlen(option.name)) {
        match = &option;
        break;
      }
    }
    // The first bad argument stops the loop; options before it have already been applied.
    if (!match || !perform(*match, rest)) return CommandLineVerdict::Invalid;
  }
  return CommandLineVerdict::Run;
}

void print_option_list() {
  std::printf("Chess options:\n");
  auto table = option_table();
  for (size_t i = 0; i < table.size(); ++i) {
    // Four names to a line, tab-indented, each padded or cut to 15 characters after its slash.
    if (i % 4 == 0) std::printf("\t");
    std::printf("/%-15.15s", table[i].name);
    if (i % 4 == 3 || i + 1 == table.size()) std::printf("\n");
  }
}

void parse_command_line(int argc, const char* const* argv) {
  switch (apply_command_line(argc, argv)) {
    case CommandLineVerdict::Run: return;
    case CommandLineVerdict::ListOptions:
      print_option_list();
      std::fflush(stdout);
      std::exit(kExitNormal);
    case CommandLineVerdict::Invalid:
      std::printf("Invalid command line:");
      for (int i = 1; i < argc; ++i) std::printf("%s ", argv[i]);
      std::printf("\n");
      std::fflush(stdout);
      std::exit(kExitBadCommandLine);
  }
}
