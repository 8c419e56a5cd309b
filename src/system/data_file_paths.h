// The language and the names of the data files built from it at start-up (game control reads
// DATAFILE\HARDWARE.CFG and writes them); every layer reads them here.
#pragma once

#include <cstdint>

inline constexpr const char* kLanguageCodes[4] = {"eng", "ger", "fre", "spa"};

extern uint8_t language;        // 0-3
extern uint8_t local_install;   // chess-cd: 0 = the data are on the CD-ROM; 0xFF before it is read
// chess-cd: the CD-ROM's drive ("D:"); every CD path is cd_root followed by "\...".
extern char cd_root[3];

constexpr int kDataFileNameSize = 32;
extern char resource_file_path[kDataFileNameSize];      // DATAFILE\lang.rsc
extern char menu_file_path[kDataFileNameSize];          // DATAFILE\lang.mnu
extern char database_menu_path[kDataFileNameSize];      // DATAFILE\langdb.mnu
extern char help_file_path[kDataFileNameSize];          // DATAFILE\langhelp.txt
extern char opening_names_path[kDataFileNameSize];      // DATAFILE\langopen.txt
extern char presentation_text_path[kDataFileNameSize];  // DATAFILE\langpres.txt
extern char piece_list_paths[2][kDataFileNameSize];     // lang2d.lst, lang3d.lst
extern char piece_set_folder[kDataFileNameSize];        // "PIECES" (chess-cd: "D:\PIECES" from the CD)
