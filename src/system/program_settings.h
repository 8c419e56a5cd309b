// Program-wide settings every layer reads: the options of the parsed command line and the
// low-memory mode. Game control parses the command line and judges the memory; it writes these.
#pragma once

#include <cstdint>
#include <memory>

namespace dos {
class File;
}

// The option bits; options with an action of their own set their flag instead of their bit.
using CommandLineOptions = uint32_t;
constexpr CommandLineOptions kOptionNoHash = 0x1;
constexpr CommandLineOptions kOptionNoFade = 0x2;
constexpr CommandLineOptions kOptionVesa = 0x4;
constexpr CommandLineOptions kOptionSaitek = 0x8;
constexpr CommandLineOptions kOptionC232 = 0x10;
constexpr CommandLineOptions kOptionSearchDump = 0x20;
constexpr CommandLineOptions kOptionPsnlDump = 0x40;
constexpr CommandLineOptions kOptionSendInfo = 0x80;
constexpr CommandLineOptions kOptionAutoT = 0x100;
constexpr CommandLineOptions kOptionCdDrive = 0x200;
constexpr CommandLineOptions kOptionNoTitles = 0x400;
constexpr CommandLineOptions kOptionSafety = 0x800;
constexpr CommandLineOptions kOptionNo3d = 0x1000;

// "nohash", "nofade", "vesa", "no_titles" and "safety".
extern CommandLineOptions command_line_options;

// The flags the options with an action set. Their readers own their meaning:
extern uint8_t sensory_board_option;  // "saitek": the sensory board on the parallel port
extern uint8_t extlink_mode;          // "c232": 1 = the printed link
extern uint8_t search_dump;           // "searchdump": controller flag, search dump file
extern uint8_t personality_dump;      // "psnldump": controller flag, personality dumps
extern std::unique_ptr<dos::File> sendinfo_file;  // "sendinfo": sendinfo.dat opened "wt"
extern uint8_t automatic_match;       // "autot": automatic-test mode of the outside links
extern uint8_t no_3d_sets;            // "no_3d" (also set by the memory check): no 3D pieces
constexpr uint8_t kNoCdDrive = 0xFF;
extern uint8_t cd_drive;              // chess-cd "cd_drive=X": 0 = A:, kNoCdDrive = none

// Set by the memory check when the free heap is short: no 3D piece sets.
extern uint8_t low_memory;
