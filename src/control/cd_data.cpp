/*
 * Finds the chess data on the CD-ROM drive in cd_drive and points the collection selector at the
 * disc. locate_cd_data puts that drive's letter in cd_root and tries to open the marker file. With
 * a local install it makes one try; otherwise it repeats the prompt in the current language until
 * the file opens or Escape ends the program. cd_large_book_path builds its path from the same
 * cd_root, so it depends on locate_cd_data having set the drive letter.
 */
#include "control/cd_data.h"

#include <cstdio>

#include "platform/cdrom_drive.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/data_file_paths.h"
#include "system/program_exit.h"
#include "system/program_settings.h"
#include "system/report_log.h"
#include "ui/alert_box.h"
#include "ui/file_selector.h"

namespace {

// The BIOS key word for Escape: scan code 01 in the high byte and ASCII 0x1B in the low.
constexpr uint16_t kEscapeKey = 0x011B;

constexpr const char* kInsertDiscPrompts[4] = {
    "Please insert the Veldran CDROM. Press any key when ready...",
    "Bitte legen Sie die Veldran CD-ROM ein. Dr\xFC" "cken Sie eine Taste nachdem dies geschehen "
    "ist...",
    "Veuillez ins\x82rer le CD-ROM Veldran. Pressez une touche quand vous \x88tes pr\x88t...",
    "POR FAVOR, INTRODUCE EL CD-ROM DE VELDRAN. PULSA CUALQUIER TECLA PARA CONTINUAR.",
};

// Each try maps the drive again before opening the file.
bool marker_opens(const char* path) {
  dos::map_cdrom_drive(cd_root[0]);
  return dos::File::open(path, "rb") != nullptr;
}

}  // namespace

const char* insert_disc_prompt(int lang) {
  return lang >= 0 && lang <= 3 ? kInsertDiscPrompts[lang] : kInsertDiscPrompts[0];
}

bool ask_for_disc() {
  AlertBox(alert_flags::kRememberedPlace, insert_disc_prompt(language), nullptr);
  return platform::key_read() != kEscapeKey;
}

uint8_t locate_cd_data() {
  // cd_drive 3 gives 'D'; only the first character of cd_root is written here.
  cd_root[0] = static_cast<char>('A' + cd_drive);
  char path[64];
  std::snprintf(path, sizeof path, "%s%s", cd_root, kCdMarkerFile);
  if (local_install != 0) {
    if (!marker_opens(path)) return 0;
  } else {
    report_log("Before fopen\n");
    while (!marker_opens(path))
      if (!ask_for_disc()) exit_program(kExitNormal);
    report_log("After fopen\n");
  }
  char database[16];
  // cd_root "D:" gives "D:\DATABASE".
  std::snprintf(database, sizeof database, "%s\\DATABASE", cd_root);
  remember_file_directory(kCollectionDirectoryIndex, database);
  return 1;
}

void cd_large_book_path(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%s\\%s", cd_root, "BOOKS\\LARGE.BOK");
}
