// The language from DATAFILE\HARDWARE.CFG and the names of the data files built from it.
//
// HARDWARE.CFG: in chess and chess-black one byte, the language (0 English, 1 German,
// 2 French, 3 Spanish; a missing or empty file or another value gives English). In chess-cd
// three bytes: the CD-ROM drive (0 = A:, taken unless "cd_drive=" gave one), the local-install
// flag and the language; a missing byte at the end leaves its value as it was, and without
// the file the drive is D:, the data are on the CD-ROM and the language English.
#pragma once

#include <cstdint>

inline constexpr const char* kHardwareConfigPath = "DATAFILE\\HARDWARE.CFG";
inline constexpr const char* kLanguageCodes[4] = {"eng", "ger", "fre", "spa"};

extern uint8_t language;        // 0-3
extern uint8_t local_install;   // chess-cd: 0 = the data are on the CD-ROM; 0xFF before it is read

constexpr int kDataFileNameSize = 32;
extern char resource_file_path[kDataFileNameSize];      // DATAFILE\lang.rsc
extern char menu_file_path[kDataFileNameSize];          // DATAFILE\lang.mnu
extern char database_menu_path[kDataFileNameSize];      // DATAFILE\langdb.mnu
extern char help_file_path[kDataFileNameSize];          // DATAFILE\langhelp.txt
extern char opening_names_path[kDataFileNameSize];      // DATAFILE\langopen.txt
extern char presentation_text_path[kDataFileNameSize];  // DATAFILE\langpres.txt
extern char piece_list_paths[2][kDataFileNameSize];     // lang2d.lst, lang3d.lst
extern char piece_set_folder[kDataFileNameSize];        // "PIECES" (chess-cd: "D:\PIECES" from the CD)

// Reads the hardware configuration and builds the names above.
void build_data_file_names();
