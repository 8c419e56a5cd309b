// The language from DATAFILE\HARDWARE.CFG and the names of the data files built from it.
//
// HARDWARE.CFG: in chess and chess-black one byte, the language (0 English, 1 German,
// 2 French, 3 Spanish; a missing or empty file or another value gives English). In chess-cd
// three bytes: the CD-ROM drive (0 = A:, taken unless "cd_drive=" gave one), the local-install
// flag and the language; a missing byte at the end leaves its value as it was, and without
// the file the drive is D:, the data are on the CD-ROM and the language English.
#pragma once

#include <cstdint>

#include "system/data_file_paths.h"

inline constexpr const char* kHardwareConfigPath = "DATAFILE\\HARDWARE.CFG";

// Reads the hardware configuration and builds the language and the data file names
// (system/data_file_paths.h).
void build_data_file_names();
