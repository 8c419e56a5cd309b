/*
 * Storage for the settings; each starts at zero or empty except cd_drive, which starts as
 * kNoCdDrive.
 */
#include "system/program_settings.h"

#include "platform/dos_files.h"

CommandLineOptions command_line_options = 0;
uint8_t sensory_board_option = 0;
uint8_t extlink_mode = 0;
uint8_t search_dump = 0;
uint8_t personality_dump = 0;
std::unique_ptr<dos::File> sendinfo_file;
uint8_t automatic_match = 0;
uint8_t no_3d_sets = 0;
uint8_t cd_drive = 0xFF;
uint8_t low_memory = 0;
