/*
 * Reads DATAFILE\HARDWARE.CFG for the language and, in release builds, also the CD-ROM drive and
 * the local-install flag, then builds the language-dependent data file names from the language
 * code. In release builds a drive on which locate_cd_data finds nothing is reset to kNoCdDrive
 * before the names are built, and the piece-set folder then falls back to the relative PIECES
 * directory. Reading the configuration must come first, because every name below uses `language`.
 */
#include "control/data_file_names.h"

#include <cstdio>

#include "control/cd_data.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/program_settings.h"
#include "ui/piece_set.h"

namespace {

constexpr uint8_t kDefaultCdDrive = 3;  // D:

// A drive byte past Z: names no drive: it is refused with a message (no CD-ROM then), never
// probed or prompted for.
[[maybe_unused]] void take_cd_drive(int value) {
  // A drive already set before the file is read is kept; the file's byte only fills an unset
  // drive.
  if (cd_drive != kNoCdDrive) return;
  if (value <= kLastCdDrive) {
    cd_drive = static_cast<uint8_t>(value);
    return;
  }
  std::printf("%s: CD-ROM drive %d is not a drive letter; no CD-ROM\n", kHardwareConfigPath, value);
  std::fflush(stdout);
}

void take_language(int value) {
  // Any other value, including EOF (-1) from a short file, leaves the language at 0 as
  // read_hardware_config set it.
  if (value >= 0 && value <= 3) language = static_cast<uint8_t>(value);
}

void read_hardware_config() {
  language = 0;
  auto f = dos::File::open(kHardwareConfigPath, "rb");
  if constexpr (kBuild.release) {
    if (!f) {
      // Without the file an unset drive becomes D: and the data are taken as not installed
      // locally.
      if (cd_drive == 0xFF) cd_drive = kDefaultCdDrive;
      local_install = 0;
      return;
    }
    int drive = f->getc();
    // A file that ends early stops here; the fields after it keep their earlier values, the
    // language its reset 0.
    if (drive == EOF) return;
    take_cd_drive(drive);
    int local = f->getc();
    if (local == EOF) return;
    // The file's flag is taken only while the flag still holds 0xFF, so a value set earlier wins.
    if (local_install == 0xFF) local_install = static_cast<uint8_t>(local);
    take_language(f->getc());
  } else {
    if (f) take_language(f->getc());
  }
}

void build_name(char* out, const char* directory, const char* suffix) {
  // Directory, language code and suffix are joined, truncated to kDataFileNameSize.
  std::snprintf(out, kDataFileNameSize, "%s%s%s", directory, kLanguageCodes[language], suffix);
}

}  // namespace

void build_data_file_names() {
  read_hardware_config();
  if constexpr (kBuild.release) {
    // Runs after the configuration so a drive without the data falls back to the local folder
    // below.
    if (cd_drive != kNoCdDrive && !locate_cd_data()) cd_drive = kNoCdDrive;
  }
  const char* dir = "DATAFILE\\";
  build_name(resource_file_path, dir, ".rsc");
  build_name(menu_file_path, dir, ".mnu");
  build_name(database_menu_path, dir, "db.mnu");
  build_name(help_file_path, dir, "help.txt");
  build_name(opening_names_path, dir, "open.txt");
  build_name(presentation_text_path, dir, "pres.txt");
  std::snprintf(piece_list_paths[0], kDataFileNameSize, "%s%s", kLanguageCodes[language], "2d.lst");
  std::snprintf(piece_list_paths[1], kDataFileNameSize, "%s%s", kLanguageCodes[language], "3d.lst");
  // The letter sprites spell English words only.
  sprite_font = language == 0 ? 1 : 0;
  if constexpr (kBuild.release) {
    // A local install or no drive gives the relative folder; otherwise drive 3 gives "D:\PIECES".
    if (local_install != 0 || cd_drive > kLastCdDrive)
      std::snprintf(piece_set_folder, kDataFileNameSize, "PIECES");
    else
      std::snprintf(piece_set_folder, kDataFileNameSize, "%c:\\%s", 'A' + cd_drive, "PIECES");
  } else {
    std::snprintf(piece_set_folder, kDataFileNameSize, "PIECES");
  }
}
