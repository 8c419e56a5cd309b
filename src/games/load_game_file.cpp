/*
 * Picks a saved-game reader by the file's extension and runs it. The readers for the program's own
 * .GAM files and for foreign saved games are function pointers registered at start-up. Each test
 * skips a reader that is not registered, so a .CMG file then falls to the free-text reader and a
 * .GAM file may end in alert 79.
 */
#include "games/load_game_file.h"

#include <cctype>

#include "games/epd_import.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/pgn.h"
#include "games/text_import.h"

namespace {

SavedGameReaders g_readers;

// The text after the first "." of the file's name (not of a directory), upper-cased.
std::string extension_of(const std::string& path) {
  // Cuts at the last \, / or :, so a dot in a directory name does not count.
  const size_t slash = path.find_last_of("\\/:");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The first dot counts: "A.B.PGN" gives "B.PGN" and is read as free text.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void set_saved_game_readers(const SavedGameReaders& readers) { g_readers = readers; }
const SavedGameReaders& saved_game_readers() { return g_readers; }

int load_game_file_named(const std::string& path) {
  const std::string ext = extension_of(path);
  const char* p = path.c_str();
  if (ext == "PGN") return load_pgn_game(p);
  if (ext == "EPD") return load_epd_game(p);
  if (ext == "CMG" && g_readers.is_foreign_saved_game && g_readers.is_foreign_saved_game(p) &&
      g_readers.read_foreign_saved_game)
    return g_readers.read_foreign_saved_game(p);
  if (ext == "GAM") {
    if (g_readers.gam_is_own && g_readers.gam_is_own(p) && g_readers.gam_load)
      return g_readers.gam_load(p, false) == 0 ? 28 : 2;
    if (g_readers.gam_is_own && !g_readers.gam_is_own(p) && g_readers.read_dot_text_game)
      return g_readers.read_dot_text_game(p);
    // No reader for .GAM files is registered.
    import_alert(79, message_text(79));
    return 2;
  }
  return text_game_read(p);
}

int load_game_file() {
  std::string path;
  if (!IMPORT_LINK(choose_file)(0, &path)) return 0;
  return load_game_file_named(path);
}
