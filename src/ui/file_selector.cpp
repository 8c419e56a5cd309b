#include "ui/file_selector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "games/collection_file.h"
#include "games/gam_file.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/file_descriptions.h"
#include "system/pc_devices.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/resources.h"
#include "ui/ui_services.h"

std::string suggested_file_name;
std::string file_description_text;

namespace {

constexpr FileRequestKind kKinds[kFileRequestKinds] = {
    {31, 0, 9, 0}, {30, 0, 0, 1}, {28, 2, 1, 0}, {29, 1, 1, 1}, {22, 0, 2, 0}, {23, 0, 2, 1},
    {33, 3, 3, 0}, {33, 3, 3, 1}, {35, 5, 5, 0}, {34, 4, 4, 0}, {34, 4, 4, 1}, {36, 0, 6, 1},
    {31, 1, 7, 0}, {30, 1, 7, 1}, {26, 1, 1, 0}, {27, 1, 1, 1}, {30, 0, 7, 1},
};
constexpr const char* kDirectories[kFileDirectories] = {"GAMEFILE", "DATABASE", "DATABASE",
                                                        "BOOKS",    "STYLES",   "DATAFILE"};
constexpr const char* kMasks[kFileMasks] = {"*.TXT", "*.CHG", "*.GAM", "*.BOK", "*.STY",
                                            "*.POS", "*.BMP", "*.PGN", "",      "*.*"};
constexpr const char* kAllFiles = "*.*";

// Form 52 object ids.
constexpr int kForm = kFileSelectorForm;
constexpr int kTitle = 1, kNameLabel = 2, kNameField = 3, kDescriptionLabel = 4, kDescriptionField = 5;
constexpr int kPathLine = 6, kFirstDrive = 7, kLastDrive = 32, kDrivesBack = 33, kDrivesOn = 34;
constexpr int kAllFilesSwitch = 35, kFileList = 36, kDescriptionList = 37, kDirectoryList = 39;
constexpr int kOk = 41, kCancel = 42;

constexpr int kMaxDrives = kLastDrive - kFirstDrive + 1;
constexpr int kDrivesShown = 8;
constexpr int kDriveRows = 4;
constexpr int kDriveColumnX[2] = {24, 64};  // from the form's left
constexpr int kDriveTop = 80;               // baseline of the first row from the form's top
constexpr int kDriveRowStep = 32;

constexpr int kPathLineChars = 39;
constexpr size_t kMaxRememberedPath = 127;
// The work pool: directory names in its first 1,024 bytes, file names with their descriptions
// in the rest; at most 100 of each.
constexpr size_t kPoolBytes = 10240;
constexpr size_t kDirectoryBytes = 1024;
constexpr size_t kMaxEntries = 100;
constexpr size_t kDescriptionChars = 40;

constexpr char kCancelMark = 27;
constexpr int kArrowPointer = 0;
constexpr int kBusyPointer = 3;
constexpr int kDriveA = 0, kDriveB = 1, kDriveC = 2;

std::array<std::string, kFileDirectories> g_remembered;

struct Lists {
  std::vector<std::string> directories, files, descriptions;
  std::vector<const char*> directory_rows, file_rows, description_rows;
};

struct Session {
  std::vector<int> drives;  // drive numbers of the buttons, in button order
  int first_shown = 0;      // the first drive button of the window of eight
};
Session g_session;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool ends_with(const std::string& name, const char* tail) {
  const std::string u = upper(name);
  const size_t n = std::strlen(tail);
  return u.size() >= n && u.compare(u.size() - n, n, tail) == 0;
}

char drive_letter(int drive) { return char('A' + drive); }

// "C:" + the drive's current directory, without a trailing backslash ("C:" at the root).
std::string directory_of_current_drive() {
  std::string dir = dos::current_directory();
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return std::string(1, drive_letter(dos::current_drive())) + ":" + dir;
}

bool is_directory(const std::string& path) {
  const auto attributes = dos::get_attributes(path);
  return attributes && (*attributes & dos::kAttrDirectory);
}

// Changes to `path` and reads it back in its normal form (case as on disk, ".." resolved);
// the drive and directory in use before are restored. Empty when the path cannot be entered.
std::string normalised(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return std::string();
  const int drive = upper(path.substr(0, 1))[0] - 'A';
  const int old_drive = dos::current_drive();
  if (!dos::set_current_drive(drive)) return std::string();
  const std::string old_dir = dos::current_directory();
  std::string result;
  if (dos::change_directory(path)) result = directory_of_current_drive();
  dos::change_directory(std::string(1, drive_letter(drive)) + ":" + old_dir);
  dos::set_current_drive(old_drive);
  return result;
}

// Drive A always; B when a second floppy is fitted; C: to Z: when DOS takes them as current.
std::vector<int> available_drives() {
  std::vector<int> drives{kDriveA};
  if (dos::drive_exists('B')) drives.push_back(kDriveB);
  const int old = dos::current_drive();
  for (int d = kDriveC; d < 26 && int(drives.size()) < kMaxDrives; ++d) {
    if (!dos::drive_exists(drive_letter(d))) continue;
    if (dos::set_current_drive(d)) drives.push_back(d);
    dos::set_current_drive(old);
  }
  return drives;
}

std::string description_of(int kind, const std::string& path, const std::string& name) {
  const std::string full = path + "\\" + name;
  std::string text;
  if ((kind == file_request::kOpenCollection || kind == file_request::kSaveCollection) && ends_with(name, "CHG")) {
    read_collection_description(full, &text, kDescriptionChars + 1);
  } else if ((kind == file_request::kLoadGame || kind == file_request::kSaveGame) && ends_with(name, "GAM")) {
    if (const char* d = gam_read_description(full.c_str())) text = d;
  } else {
    char buffer[kDescriptionChars + 1];
    read_file_description(full.c_str(), buffer, sizeof buffer);
    text = buffer;
  }
  if (text.size() > kDescriptionChars) text.resize(kDescriptionChars);
  return text;
}

void fill_lists(Lists& lists, int kind, const std::string& path, const std::string& mask) {
  lists = Lists{};
  dos::FindData found;
  size_t used = 0;
  std::vector<std::string> names;
  for (bool more = dos::find_first(path + "\\*.*", dos::kAttrDirectory, found); more; more = dos::find_next(found))
    if (found.attributes & dos::kAttrDirectory) names.push_back(found.name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (lists.directories.size() == kMaxEntries || used + name.size() + 1 > kDirectoryBytes) break;
    used += name.size() + 1;
    lists.directories.push_back(name);
  }
  names.clear();
  for (bool more = dos::find_first(path + "\\" + mask, 0, found); more; more = dos::find_next(found))
    if (!(found.attributes & dos::kAttrDirectory)) names.push_back(found.name);
  std::sort(names.begin(), names.end());
  used = kDirectoryBytes;
  for (const std::string& name : names) {
    if (lists.files.size() == kMaxEntries) break;
    std::string description = description_of(kind, path, name);
    if (used + name.size() + description.size() + 2 > kPoolBytes) break;
    used += name.size() + description.size() + 2;
    lists.files.push_back(name);
    lists.descriptions.push_back(std::move(description));
  }
  for (const std::string& s : lists.directories) lists.directory_rows.push_back(s.c_str());
  for (const std::string& s : lists.files) lists.file_rows.push_back(s.c_str());
  for (const std::string& s : lists.descriptions) lists.description_rows.push_back(s.c_str());
}

// The path line: path and mask, padded with blanks. A longer one keeps its end, where the
// directory the user is in stands, behind "...".
std::string path_line(const std::string& path, const std::string& mask) {
  std::string line = path + "\\" + mask;
  if (line.size() > size_t(kPathLineChars)) line = "..." + line.substr(line.size() - (kPathLineChars - 3));
  line.resize(kPathLineChars, ' ');
  return line;
}

void set_hidden(int id, bool hidden) {
  FormObject* o = getobj(kForm, id);
  uint8_t flag = 0;
  switch (o->type) {
    case FormObjectType::Label: flag = label_flags::kHidden; break;
    case FormObjectType::Edit: flag = edit_flags::kHidden; break;
    case FormObjectType::Radio: flag = radio_flags::kHidden; break;
    case FormObjectType::Icon: flag = icon_flags::kHidden; break;
    default: return;
  }
  if (hidden)
    o->flags |= flag;
  else
    o->flags &= uint8_t(~flag);
}

// Places the window of eight drive buttons (two columns of four) and hides the others.
void place_drive_buttons() {
  const FormObject* box = form_first_object(kForm);
  const int count = int(g_session.drives.size());
  for (int i = 0; i < kMaxDrives; ++i) {
    FormObject* button = getobj(kForm, kFirstDrive + i);
    const int slot = i - g_session.first_shown;
    const bool shown = i < count && slot >= 0 && slot < kDrivesShown;
    set_hidden(kFirstDrive + i, !shown);
    if (i < count && button->text && std::strlen(button->text) >= 2) button->text[0] = drive_letter(g_session.drives[size_t(i)]);
    if (!shown) continue;
    button->x = int16_t(box->x + kDriveColumnX[slot / kDriveRows]);
    button->y = int16_t(box->y + kDriveTop + kDriveRowStep * (slot % kDriveRows));
  }
  const bool scrolls = count > kDrivesShown;
  set_hidden(kDrivesBack, !scrolls);
  set_hidden(kDrivesOn, !scrolls);
}

void select_drive_of(const std::string& path) {
  const int drive = path.empty() ? kDriveC : upper(path.substr(0, 1))[0] - 'A';
  for (size_t i = 0; i < g_session.drives.size(); ++i)
    if (g_session.drives[i] == drive) set_radio(kForm, kFirstDrive + int(i));
}

// Lists and drive buttons return while the button is still down: one press is one click.
void wait_release() {
  while (platform::mouse_state().buttons && !platform::quit_requested()) platform::wait_for_interrupt();
}

// The scroll icons: one drive further per click.
void drive_routine(FormObject* icon) {
  const int count = int(g_session.drives.size());
  const int before = g_session.first_shown;
  const int step = icon->id == kDrivesBack ? -1 : 1;
  g_session.first_shown = std::clamp(before + step, 0, std::max(0, count - kDrivesShown));
  if (g_session.first_shown != before) {
    place_drive_buttons();
    for (int id = kFirstDrive; id <= kLastDrive; ++id) draw_object(getobj(kForm, id));
  }
  wait_release();
}

std::string typed_text(int id) {
  char text[kDescriptionChars + 2];
  get_text(kForm, id, text, sizeof text);
  return text;
}

void set_up_form(int kind) {
  const FileRequestKind& k = kKinds[kind];
  static std::string title;
  title = get_message(k.title_message);
  getobj(kForm, kTitle)->text = title.data();
  const bool save = k.save != 0;
  const bool description = save && kind != file_request::kSaveCollection;
  set_hidden(kNameLabel, !save);
  set_hidden(kNameField, !save);
  set_hidden(kDescriptionLabel, !description);
  set_hidden(kDescriptionField, !description);
  set_text(kForm, kNameField, suggested_file_name.c_str());
  suggested_file_name.clear();
  set_text(kForm, kDescriptionField, "");
  set_check(kForm, kAllFilesSwitch, false);
  set_disabled(kForm, kAllFilesSwitch, std::strcmp(kMasks[k.mask], kAllFiles) == 0);
}

int cancelled(std::string* out) {
  *out = std::string(1, kCancelMark);
  return 1;
}

// A file row clicked twice within one second of the clock.
struct RowClick {
  int row = -1;
  uint64_t second = 0;
};


void remember(int directory, const std::string& path) {
  if (path.size() <= kMaxRememberedPath) g_remembered[size_t(directory)] = path;
}

// OK with a name: the extension rule, the check that the name stays inside the DOS drives
// ("..\\..\\x", host paths, devices and wildcards are refused with a beep: result -1, the
// dialog goes on), the description of a save. 0 with the path in `out`.
int finish(std::string* out, int kind, const std::string& path, const std::string& chosen, const std::string& mask) {
  const FileRequestKind& k = kKinds[kind];
  remember(k.directory, path);
  const std::string result = with_mask_extension(chosen, mask.c_str());
  if (!dos::resolve(result) || is_directory(result)) {
    beep();
    return -1;
  }
  if (k.save && kind != file_request::kSaveCollection) {
    file_description_text = typed_text(kDescriptionField);
    write_file_description(result.c_str(), file_description_text.c_str());
  }
  *out = result;
  return 0;
}

}  // namespace

const FileRequestKind& file_request_kind(int kind) { return kKinds[std::clamp(kind, 0, kFileRequestKinds - 1)]; }
const char* file_directory_name(int index) { return kDirectories[std::clamp(index, 0, kFileDirectories - 1)]; }
const char* file_mask(int index) { return kMasks[std::clamp(index, 0, kFileMasks - 1)]; }

std::string with_mask_extension(const std::string& path, const char* mask) {
  if (!mask || !*mask || std::strcmp(mask, kAllFiles) == 0) return path;
  // Only the file name counts: a dot in a directory name ("GAMES.OLD\X") does not.
  const size_t start = path.find_last_of("\\:");
  const std::string name = start == std::string::npos ? path : path.substr(start + 1);
  if (name.find('.') != std::string::npos) return path;
  return path + (mask[0] == '*' ? mask + 1 : mask);
}

std::string file_request_start_directory(int kind) {
  const FileRequestKind& k = file_request_kind(kind);
  if (!g_remembered[k.directory].empty()) return g_remembered[k.directory];
  const std::string current = directory_of_current_drive();
  const std::string joined = current + "\\" + kDirectories[k.directory];
  return is_directory(joined) ? joined : current;
}

void remember_file_directory(int directory, const std::string& path) {
  if (directory >= 0 && directory < kFileDirectories) remember(directory, path);
}

void forget_file_directories() {
  for (std::string& path : g_remembered) path.clear();
}

void install_file_selector() { form_routines().file_selector_drive = drive_routine; }

int SelectFile(std::string* out, int kind) {
  if (kind < 0 || kind >= kFileRequestKinds || !form_first_object(kForm)) return cancelled(out);
  install_file_selector();
  const FileRequestKind& k = kKinds[kind];
  set_up_form(kind);
  std::string path = file_request_start_directory(kind);
  g_session = Session{};
  g_session.drives = available_drives();
  select_drive_of(path);
  place_drive_buttons();

  // Kept after the call: form 52's lists point into them until the next request fills them.
  static Lists lists;
  static std::string line;
  RowClick last_click;
  int code = kForm;
  for (;;) {
    UI_SERVICE(set_pointer_shape)(kBusyPointer);
    const bool all_files = getobj(kForm, kAllFilesSwitch)->flags & check_flags::kTicked;
    const std::string mask = all_files ? kAllFiles : kMasks[k.mask];
    fill_lists(lists, kind, path, mask);
    set_list(kForm, kDirectoryList, int(lists.directories.size()), 0, lists.directory_rows.data());
    set_list(kForm, kFileList, int(lists.files.size()), 0, lists.file_rows.data());
    set_list(kForm, kDescriptionList, int(lists.files.size()), 0, lists.description_rows.data());
    line = path_line(path, mask);
    getobj(kForm, kPathLine)->text = line.data();
    UI_SERVICE(set_pointer_shape)(kArrowPointer);
    bool file_clicked = false;
    last_click = RowClick{};

    bool rebuild = false;
    while (!rebuild) {
      const int id = run_form(code);
      code = form_code::kContinue;
      if (id == kFileList || id == kDirectoryList || (id >= kFirstDrive && id <= kLastDrive)) wait_release();
      if (id >= kFirstDrive && id <= kLastDrive) {
        const size_t index = size_t(id - kFirstDrive);
        const int old = dos::current_drive();
        std::string dir;
        if (index < g_session.drives.size() && dos::set_current_drive(g_session.drives[index]))
          dir = directory_of_current_drive();
        dos::set_current_drive(old);
        // A drive that is not ready leads back to where the kind starts.
        path = dir.empty() ? file_request_start_directory(kind) : dir;
        select_drive_of(path);
        code = form_code::kRedrawObjects, rebuild = true;
      } else if (id == kDirectoryList) {
        const FormObject* list = getobj(kForm, kDirectoryList);
        const int row = list->list.selected_row;
        if (row >= 0 && row < int(lists.directories.size())) {
          const std::string next = normalised(path + "\\" + lists.directories[size_t(row)]);
          if (!next.empty()) path = next;
        }
        code = form_code::kRedrawObjects, rebuild = true;
      } else if (id == kAllFilesSwitch) {
        code = form_code::kRedrawObjectsWait, rebuild = true;
      } else if (id == kFileList) {
        const int row = getobj(kForm, kFileList)->list.selected_row;
        const uint64_t second = platform::milliseconds() / 1000;
        if (row >= 0 && row < int(lists.files.size())) {
          const bool twice = row == last_click.row && second == last_click.second;
          last_click = RowClick{row, second};
          file_clicked = true;
          if (twice) {
            // A double click chooses the clicked file, whatever the name field holds.
            run_form(form_code::kClose);
            const int result = finish(out, kind, path, path + "\\" + lists.files[size_t(row)], mask);
            if (result >= 0) return result;
            code = kForm;
          }
        }
      } else if (id == kOk) {
        if (open_form() >= 0) run_form(form_code::kClose);
        const std::string name = typed_text(kNameField);
        const int row = getobj(kForm, kFileList)->list.selected_row;
        // Without a typed name the selected file is the answer; a save takes it only when the
        // user clicked it, so that OK alone never overwrites the first file of the list.
        const bool row_counts = row >= 0 && row < int(lists.files.size()) && (!k.save || file_clicked);
        if (name.empty() && !row_counts) {
          remember(k.directory, path);
          return cancelled(out);
        }
        const int result = finish(out, kind, path, path + "\\" + (name.empty() ? lists.files[size_t(row)] : name), mask);
        if (result >= 0) return result;
        code = kForm;  // the dialog again, as it was left
      } else if (id == kCancel || id == form_code::kNoObject) {
        if (open_form() >= 0) run_form(form_code::kClose);
        return cancelled(out);
      }
    }
  }
}
