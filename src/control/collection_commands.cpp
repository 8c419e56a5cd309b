/*
 * Menu commands for game collections, built on the shared collection browser and the import-links
 * file chooser. Most commands first check that a collection is open and then ask through numbered
 * forms. They run the browser's save, export, import or verify inside a DbProgressBox, whose
 * callback updates the bar and reports Escape. A positive error code then becomes a message.
 * Commands that replace or close the open collection first call settle_unsaved_changes, which may
 * save or abort. install_database_dialogs gives the database code its message, error, progress and
 * save-before-adding callbacks.
 */
#include "control/collection_commands.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "control/control_ui.h"
#include "games/collection_browser.h"
#include "games/collection_file.h"
#include "games/database_tools.h"
#include "games/database_ui.h"
#include "games/db_errors.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/text_lines.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/checked_format.h"
#include "ui/alert_box.h"
#include "ui/bios_keys.h"
#include "ui/file_selector.h"

namespace {

constexpr int kAlertInfo = 4;
constexpr int kAlertGameError = 6;
constexpr int kAlertGameErrorLate = 12;
constexpr int kAlertClose = 16;

constexpr int kFormInfo = 19, kFormFormat = 21, kFormDescription = 26, kFormChanged = 44,
              kFormMarked = 45, kFormChecked = 46, kFormFull = 49, kFormExists = 50,
              kFormSplit = 58, kFormOverwrite = 59;
constexpr int kMsgReadOnly = 40, kMsgUnsaved = 41, kMsgSaved = 42, kMsgStandard = 43,
              kMsgCompact = 44, kMsgForeign = 45, kMsgGameError = 46, kMsgCannotWrite = 76,
              kMsgBadGames = 81, kMsgChecked = 82, kMsgNoCollection = 145, kMsgNoWriter = 147,
              kMsgPgnError = 197;
constexpr int kProgressExport = 5, kProgressImport = 6;
constexpr int kEscape = 0x1B;
// Error codes at or above 1000 are late reports; the offset is taken off before display.
constexpr int kLateReportOffset = 1000;
constexpr int kMaxSplitParts = 999;

CollectionBrowser& browser() { return collection_browser(); }

// A message with its numbers filled in (the bare message when its format does not take them).
std::string formatted(int message, std::initializer_list<FormatArg> args) {
  const char* text = message_text(message);
  return checked_format(text ? text : "", args).value_or(text ? text : "");
}

// Only positive codes are shown; 0 and negative codes stay silent.
void show_error(int code) {
  if (code > 0) show_db_error(&code);
}

// False when no chooser is installed, the user cancels, or the path comes back empty.
bool choose_file(int kind, std::string* path) {
  const ImportLinks& links = import_links();
  return links.choose_file && links.choose_file(kind, path) && !path->empty();
}

// The name's base without extension (a collection is named by either of its files).
std::string collection_base(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

// Form 21: exit 1 keeps new collections compact (format 6), else standard (format 1).
int ask_format() { return show_form(kFormFormat) == 1 ? 6 : 1; }

// Escape stops a long operation; other keys stay for the screen.
bool escape_pressed() {
  if (!platform::key_available() || (platform::key_peek() & 0xFF) != kEscape) return false;
  platform::key_read();
  return true;
}

// A missing file counts as deleted, and both removals are tried even when the first fails.
bool delete_pair(const std::string& base) {
  const bool a = !dos::file_exists(base + ".CHG") || dos::remove_file(base + ".CHG");
  const bool b = !dos::file_exists(base + ".CHI") || dos::remove_file(base + ".CHI");
  return a && b;
}

}  // namespace

// Mode 0 opens the rolling alert, mode 1 updates it and mode 2 closes it. Callers put the box in
// its own block so it is gone before any error message appears.
DbProgressBox::DbProgressBox(int kind) : kind_(kind) { RollingAlert(kind_, 0, 0); }
DbProgressBox::~DbProgressBox() { RollingAlert(kind_, 2, 0); }
bool DbProgressBox::operator()(int percent) {
  RollingAlert(kind_, 1, percent);
  return escape_pressed();
}

// Only a save to the open collection (empty target) asks about marked games. Form 45 exit 3
// cancels, exit 1 keeps them, and any other exit drops them.
bool save_collection(const std::string& target, bool append) {
  if (!browser().is_open()) {
    alert_message(kMsgNoCollection, kAlertInfo);
    return false;
  }
  bool drop_marked = false;
  if (target.empty()) {
    bool any_marked = false;
    for (int i = 0; i < browser().count() && !any_marked; ++i) any_marked = browser().marked(i);
    if (any_marked) {
      const int exit = show_form(kFormMarked);
      if (exit == 3) return false;
      drop_marked = exit != 1;
    }
  }
  int error = 0;
  {
    DbProgressBox box(kProgressExport);
    error = browser().save(target, append, drop_marked, [&](int p) { return box(p); });
  }
  if (error == kDbNoWriter) alert_message(kMsgNoWriter, kAlertInfo);
  else show_error(error);
  return error == 0;
}

// True when nothing is unsaved or on exit 1, which discards the changes. Exit 3 aborts, and any
// other exit saves and returns whether the save worked.
bool settle_unsaved_changes() {
  if (!browser().is_open() || !browser().has_unsaved_changes()) return true;
  const int exit = show_form(kFormChanged);
  if (exit == 1) return true;
  if (exit == 3) return false;
  return save_collection("", false);
}

bool save_collection_command() { return save_collection("", false); }

// With no collection open, the call to save_collection only shows the "none open" message. For an
// existing pair, form 50 exit 1 replaces, exit 3 cancels and any other exit appends. A new
// collection asks for its format first.
bool save_collection_as() {
  if (!browser().is_open()) return save_collection("", false);  // says that none is open
  std::string path;
  if (!choose_file(file_request::kSaveCollection, &path)) return false;
  const std::string base = collection_base(path);
  bool append = false;
  if (collection_exists(base)) {
    const int exit = show_form(kFormExists);
    if (exit == 3) return false;
    append = exit != 1;
  } else {
    default_collection_format = ask_format();
  }
  // Replacing goes through the atomic save: the old pair stays whole until the new one is.
  return save_collection(base + ".CHG", append);
}

// Only an existing collection can be appended to; a missing one reports kDbMissing.
bool append_to_collection() {
  if (!browser().is_open()) return save_collection("", false);
  std::string path;
  if (!choose_file(file_request::kOpenCollectionFile, &path)) return false;
  const std::string base = collection_base(path);
  if (!collection_exists(base)) {
    show_error(kDbMissing);
    return false;
  }
  return save_collection(base + ".CHG", true);
}

// Form 58 must end with exit 2, and the part count must be 1 to game_count and no more than 999.
// The parts go to "DATABASE", and the command returns false either way.
bool split_collection() {
  CollectionHandle* h = browser().handle();
  if (!h) {
    alert_message(kMsgNoCollection, kAlertInfo);
    return false;
  }
  FormField parts[1] = {{1, 0, ""}};
  if (show_form(kFormSplit, parts, 1) != 2) return false;
  const int n = parts[0].value;
  if (n < 1 || n > h->game_count || n > kMaxSplitParts) return false;
  // The parts are written in the open collection's format when it has a writer.
  const int format = (h->format == 1 || h->format == 6) ? h->format : default_collection_format;
  int error = 0;
  {
    DbProgressBox box(kProgressExport);
    error = split_collection_file(*h, n, "DATABASE", format, [&](int p) { return box(p); });
  }
  show_error(error);
  return false;
}

void export_collection_pgn() {
  if (!browser().is_open()) {
    alert_message(kMsgNoCollection, kAlertInfo);
    return;
  }
  std::string path;
  if (!choose_file(file_request::kSavePgnCollection, &path)) return;
  auto file = dos::File::open(path, "wt");
  if (!file) {
    alert_message(kMsgCannotWrite, kAlertInfo, path.c_str());
    return;
  }
  int error = 0;
  {
    DbProgressBox box(kProgressExport);
    error = browser().export_pgn(*file, [&](int p) { return box(p); });
  }
  // A failed close with no earlier error still counts as a short write.
  if (!file->close() && error == 0) error = kDbWriteShort;
  if (error > 0) alert_message(kMsgCannotWrite, kAlertInfo, path.c_str());
}

// Order of steps: settle changes, choose the PGN, open it, ask the format, choose the target, then
// confirm an overwrite (form 59 exit 2 cancels). The file size drives the progress bar. Only the
// first bad line is reported, and true is returned even after an error.
bool import_pgn_to_collection() {
  if (!settle_unsaved_changes()) return false;
  std::string pgn_path, target;
  if (!choose_file(file_request::kOpenPgnCollection, &pgn_path)) return false;
  auto file = dos::File::open(pgn_path, "rt");
  if (!file) {
    alert_message(kMsgCannotWrite, kAlertInfo, pgn_path.c_str());
    return false;
  }
  const int format = ask_format();
  if (!choose_file(file_request::kSaveCollection, &target)) return false;
  const std::string base = collection_base(target);
  // An existing pair is replaced only once the new one is whole (the import writes through a
  // temporary pair), so nothing is deleted before the import has worked.
  if (collection_exists(base) && show_form(kFormOverwrite) == 2) return false;
  const long total = static_cast<long>(file->size());
  FileLines lines(*file);
  int bad_line = 0;
  int error = 0;
  {
    DbProgressBox box(kProgressImport);
    error = browser().import_pgn(lines, total, base + ".CHG", format,
                                 [&](int line) { if (!bad_line) bad_line = line; },
                                 [&](int p) { return box(p); });
  }
  if (bad_line) alert_message(kMsgPgnError, kAlertInfo, formatted(kMsgPgnError, {bad_line}).c_str());
  show_error(error);
  return true;
}

void collection_info_dialog() {
  CollectionHandle* h = browser().handle();
  if (!h) {
    alert_message(kMsgNoCollection, kAlertInfo);
    return;
  }
  // The info is read again on each round so an edited description shows. Form 19 exit 8 opens the
  // editor and any other exit closes; form 26 exit 3 stores the text, otherwise the loop returns
  // to the info form.
  for (;;) {
    const CollectionInfo info = collection_info(*h);
    // Read-only takes precedence over unsaved.
    const int state = info.read_only ? kMsgReadOnly
                      : browser().has_unsaved_changes() ? kMsgUnsaved : kMsgSaved;
    // Formats 1 and 3 are standard, 6 is compact, and any other is foreign.
    const int format = info.format == 1 || info.format == 3 ? kMsgStandard
                       : info.format == 6                   ? kMsgCompact : kMsgForeign;
    std::string created;
    if (info.creation_time) {
      char text[32] = {};
      std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", std::localtime(&info.creation_time));
      created = text;
    }
    FormField fields[6] = {{1, 0, message_text(state)},     {2, 0, message_text(format)},
                           {3, 0, created},                    {4, 0, info.data_path},
                           {5, 0, std::to_string(info.game_count)}, {6, 0, info.description}};
    if (show_form(kFormInfo, fields, 6) != 8) return;
    if (info.read_only || info.description_locked) return;
    FormField edit[2] = {{1, 0, info.data_path}, {2, 0, info.description}};
    if (show_form(kFormDescription, edit, 2) != 3) continue;
    // The description is written with the next save, which the screen then asks for.
    const int error = collection_set_description(*h, edit[1].text);
    if (error) show_error(error);
    else browser().description_changed = true;
  }
}

bool verify_collection() {
  if (!browser().is_open()) {
    alert_message(kMsgNoCollection, kAlertInfo);
    return false;
  }
  int bad = 0;
  {
    DbProgressBox box(kProgressVerify);
    // Each bad game is reported as it is found. Afterwards form 46 exit 1 saves the collection.
    bad = browser().verify([](int game, int code) { report_db_error(code, game); },
                           [&](int p) { return box(p); });
  }
  alert_message(kMsgChecked, kAlertInfo, formatted(kMsgBadGames, {bad}).c_str());
  if (bad && show_form(kFormChecked) == 1) save_collection("", false);
  return true;
}

bool close_collection_command() {
  if (!settle_unsaved_changes()) return false;
  browser().close();
  return true;
}

namespace {

// A path ending in ".CBF" or ".cbf" opens by its own name; any other opens as base.CHG. Creating
// over an existing pair deletes it before loading, unless form 50 exit 3 cancels. A failed load
// clears the selection to -1 but still returns true.
bool open_or_create(int kind, bool create) {
  if (!settle_unsaved_changes()) return false;
  std::string path;
  if (!choose_file(kind, &path)) return false;
  std::string base = collection_base(path);
  const bool foreign = path.size() >= 4 && (path.substr(path.size() - 4) == ".CBF" ||
                                            path.substr(path.size() - 4) == ".cbf");
  std::string name = foreign ? path : base + ".CHG";
  if (create) {
    if (collection_exists(base)) {
      if (show_form(kFormExists) == 3) return false;
      if (!delete_pair(base)) {
        show_error(kDbDataCreate);
        return false;
      }
    }
    default_collection_format = ask_format();
  }
  const int error = browser().load(name);
  if (error) {
    show_error(error);
    browser().selection = -1;
  }
  return true;
}

}  // namespace

bool open_collection_command() { return open_or_create(file_request::kOpenCollection, false); }
bool new_collection_command() { return open_or_create(file_request::kNewCollectionFile, true); }

void install_database_dialogs() {
  DatabaseUi& ui = database_ui();
  ui.show_message = [](int message) { alert_message(message, kAlertInfo); };
  // Code 1005 for game 7 is shown as 5, with alert kind 12 followed by a closing alert of kind 16.
  // db_error_message gets a copy because it takes a pointer.
  ui.report_game_error = [](int code, int game) {
    const bool late = code >= kLateReportOffset;
    const int shown = late ? code - kLateReportOffset : code;
    int code_copy = shown;
    const int code_message = db_error_message(&code_copy);
    const std::string text = formatted(kMsgGameError, {shown, game});
    alert_message(kMsgGameError, late ? kAlertGameErrorLate : kAlertGameError, text.c_str(),
                  code_message >= 0 ? message_text(code_message) : nullptr);
    if (late) alert_message(kMsgGameError, kAlertClose);
  };
  ui.progress = [](int kind, int percent) {
    RollingAlert(kind, 1, percent);
    return escape_pressed();
  };
  // Any exit of form 49 except 2 means save first. The browser gets the same callback.
  ui.save_before_adding = [] { return show_form(kFormFull) != 2; };
  browser().ui.save_before_adding = ui.save_before_adding;
}
