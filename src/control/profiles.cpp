/*
 * Keeps the defaults of the profile settings, turns a PlayerProfile into the preferences file's
 * 581-byte little-endian record and back, and moves each field between a PlayerProfile and the
 * settings globals of the controller, time control, view and book modules. At start-up,
 * load_profiles_at_startup writes a default file when none can be used, then load_profile reads
 * one record with read_profile, decodes it and puts it in force with apply_profile. Saving goes
 * the other way: collect_profile, encode_profile, write_profile. write_profile also stores
 * current_profile in the header on every write, so the current slot number is saved whenever any
 * record is written. list_profiles, edit_profile and delete_profile serve the menu and change
 * current_profile as they go.
 */
#include "control/profiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "control/cd_data.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/data_file_names.h"
#include "control/input_poll.h"
#include "control/profile_settings.h"
#include "control/startup.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/program_settings.h"
#include "ui/board_view.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

// The slot in force. Any negative index given to read_profile or write_profile resolves to it, and
// write_profile copies it into the file's header.
int current_profile = 0;
// Set only when start-up found a usable file and that slot's record was read and applied.
uint8_t profile_loaded = 0;
ProfileHooks profile_hooks;

char profile_name[kProfileNameSize] = "Player1";
int32_t strength_rating = 3000;
uint8_t full_strength = 1;
int32_t rating_scale = 0;
int32_t performance_sum = 0;
int32_t rated_game_count = 0;
int32_t profile_results[6] = {};
uint8_t animate_moves = 1;
uint8_t show_coordinates = 1;
uint8_t carry_until_target = 0;
// analog_clocks and graph_kind belong to the panels (ui/clock_panel.cpp, ui/graph_panel.cpp).
uint8_t book_mode = 0x3F;
uint8_t books_used = 1;
uint8_t book_order = 2;
char user_book_path[kProfilePathSize] = "";
uint8_t book_variety = 50;
// A reference, not a copy: reads and writes go straight to controller_flags.play_to_the_end.
// collect_profile and apply_profile reach that flag directly too.
uint8_t& play_to_the_end = controller_flags.play_to_the_end;
uint8_t sound_on = 1;
uint8_t threat_warning_on = 0;
char piece_set_path_2d[kProfilePathSize] = "PIECES\\marb.2ds";
char piece_set_path_3d[kProfilePathSize] = "PIECES\\staunt.3ds";
uint8_t menu_help_on = 1;
uint8_t blink_moves = 1;
char human_player_name[2][kProfileNameSize] = {"Player1", "Player2"};

namespace {

constexpr int kMessagePlayer = 19;
constexpr int kProfileForm = 68;
// The value show_form returns when the profile form is cancelled. edit_profile then saves nothing.
constexpr int kProfileFormCancel = 10;
// Scale names are consecutive messages: scale 0-3 reads messages 236-239.
constexpr int kMessageScaleName = 236;
constexpr int kAlertStop = 4;
// Alerts with a text of their own rather than a resource message.
constexpr int kAlertText = 0;
// Shown only after two rounds of writing a default file have still left no usable file.
constexpr const char* kCannotCreate = "Can't create prefs file";
constexpr const char* kDamagedFile =
    "The preferences file could not be used. A copy was kept as DATAFILE\\CHESS.BAK "
    "and a new file was made.";

// ---------------------------------------------------------------- record layout
void put8(uint8_t* r, size_t at, uint8_t v) { r[at] = v; }
// Least significant byte first. The record size 581 (0x0245) is stored as 0x45, 0x02.
void put16(uint8_t* r, size_t at, uint16_t v) {
  r[at] = static_cast<uint8_t>(v);
  r[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* r, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies at most size-1 characters and writes no terminator. The rest of the field stays zero only
// because encode_profile starts from a zero-filled record. For example, "Ann" in the 26-byte name
// field writes 3 bytes and leaves 23 zeros.
void put_text(uint8_t* r, size_t at, const char* text, size_t size) {
  const size_t n = strnlen(text, size - 1);
  std::memcpy(r + at, text, n);
}
uint16_t get16(const uint8_t* r, size_t at) { return static_cast<uint16_t>(r[at] | r[at + 1] << 8); }
uint32_t get32(const uint8_t* r, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{r[at + i]} << (8 * i);
  return v;
}
// The same four bytes read as signed, so 0xFFFFFFFF comes back as -1.
int32_t gets32(const uint8_t* r, size_t at) { return static_cast<int32_t>(get32(r, at)); }
// Copies the whole field, then forces its last byte to zero. A field with no terminator still ends
// inside the buffer, so a name keeps at most 25 characters.
void get_text(const uint8_t* r, size_t at, char* text, size_t size) {
  std::memcpy(text, r + at, size);
  text[size - 1] = 0;
}

// snprintf truncates to size-1 characters and always terminates, even when from is longer than to.
void copy_text(char* to, const char* from, size_t size) {
  std::snprintf(to, size, "%s", from);
}

// ---------------------------------------------------------------- the file
struct ProfileFile {
  // True only when the header's record size is 581 and the file holds at least 5814 bytes. Only
  // then does write_profile patch the file in place.
  bool usable = false;        // header and length as they must be
  // The header's profile number as stored, 0-65535. Callers check it against kProfileCount.
  int current = 0;
  // One entry per slot. An entry is left empty when its record is not wholly inside the file.
  std::vector<std::optional<PlayerProfile>> records = std::vector<std::optional<PlayerProfile>>(kProfileCount);
};

// Reads what can be read. Records are taken only when the record size is right and the record
// is there whole.
std::optional<ProfileFile> read_file() {
  auto bytes = dos::read_all(kProfileFile);
  // Nothing is returned only when the file's bytes cannot be had at all. A file shorter than the
  // header, or with another record size, comes back as an unusable ProfileFile with no records.
  if (!bytes) return std::nullopt;
  ProfileFile file;
  if (bytes->size() < kProfileHeaderSize) return file;
  const uint8_t* b = bytes->data();
  if (get16(b, 0) != kProfileRecordSize) return file;
  file.current = get16(b, 2);
  for (int i = 0; i < kProfileCount; ++i) {
    // Slot 3, for example, starts at 4 + 3*581 = 1747 and is taken when 1747 + 581 = 2328 bytes
    // are present. A short file still yields its leading whole records.
    const size_t at = kProfileHeaderSize + i * kProfileRecordSize;
    if (at + kProfileRecordSize <= bytes->size()) file.records[i] = decode_profile(b + at);
  }
  file.usable = bytes->size() >= kProfileFileSize;
  return file;
}

// Builds the whole 5814-byte file. Slots without a record stay all zero, so their empty name marks
// them as free.
std::vector<uint8_t> file_bytes(int current, const std::vector<std::optional<PlayerProfile>>& records) {
  std::vector<uint8_t> out(kProfileFileSize, 0);
  put16(out.data(), 0, kProfileRecordSize);
  put16(out.data(), 2, static_cast<uint16_t>(current));
  for (int i = 0; i < kProfileCount; ++i)
    if (records[i]) {
      const auto r = encode_profile(*records[i]);
      std::memcpy(out.data() + kProfileHeaderSize + i * kProfileRecordSize, r.data(), r.size());
    }
  return out;
}

// Returns 0 or 1 as a truth value.
int valid_index(int index) { return index >= 0 && index < kProfileCount; }

// Any negative index, not just -1, stands for current_profile.
int resolve_index(int index) { return index < 0 ? current_profile : index; }

// A file that exists but cannot be used is copied to CHESS.BAK before it is replaced.
void keep_backup() {
  // Reads the damaged file again, raw, so the backup is byte for byte what was on disk. Nothing is
  // backed up when it cannot be read.
  auto bytes = dos::read_all(kProfileFile);
  if (!bytes) return;
  dos::remove_file(kProfileBackupFile);
  dos::write_all(kProfileBackupFile, bytes->data(), bytes->size());
}

// Ends at the first differing character or at the shared terminator. "Ann" sorts before "anna"
// because the terminator 0 is less than 'a'. "ANNA" in slot 5 and "anna" in slot 2 compare equal,
// so slot 2 comes first.
bool name_less(const ProfileListEntry& a, const ProfileListEntry& b) {
  // By name regardless of case; equal names keep their slot order.
  for (size_t i = 0;; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a.name[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b.name[i]));
    if (ca != cb) return ca < cb;
    if (ca == 0) return a.index < b.index;
  }
}

// Both human players take the profile's name too, not separate names.
void set_human_names(const char* name) {
  copy_text(profile_name, name, kProfileNameSize);
  copy_text(human_player_name[0], name, kProfileNameSize);
  copy_text(human_player_name[1], name, kProfileNameSize);
}

}  // namespace

std::array<uint8_t, kProfileRecordSize> encode_profile(const PlayerProfile& p) {
  // Zero-filled, so the unused bytes 74 and 113 and the tails of the text fields are written as
  // zeros.
  std::array<uint8_t, kProfileRecordSize> a{};
  uint8_t* r = a.data();
  put_text(r, 0, p.name, kProfileNameSize);
  put32(r, 26, p.performance_sum);
  put32(r, 30, p.rated_games);
  for (int i = 0; i < 6; ++i) put32(r, 34 + 4 * i, p.results[i]);
  put32(r, 58, p.strength_rating);
  put8(r, 62, p.full_strength);
  put8(r, 63, p.animate_moves);
  put16(r, 64, static_cast<uint16_t>(p.view_mode));
  put8(r, 66, p.plain_board);
  put8(r, 67, p.board_orientation);
  put8(r, 68, p.show_coordinates);
  // The upper three bytes are always zero here, and decode_profile reads back only byte 69. The
  // same holds at offsets 75 and 556.
  put32(r, 69, p.notation_type);  // a 32-bit store
  put8(r, 73, p.carry_until_target);
  put32(r, 75, p.playing_mode);  // a 32-bit store
  put32(r, 79, p.game_seconds);
  put32(r, 83, p.average_seconds);
  for (int i = 0; i < 3; ++i) put32(r, 87 + 4 * i, p.control_seconds[i]);
  for (int i = 0; i < 3; ++i) put16(r, 99 + 2 * i, p.control_moves[i]);
  put32(r, 105, p.exact_seconds);
  put8(r, 109, p.analog_clocks);
  put8(r, 110, p.book_mode);
  put8(r, 111, p.books_used);
  put8(r, 112, p.book_order);
  put_text(r, 114, p.user_book, kProfilePathSize);
  put8(r, 259, p.book_variety);
  put16(r, 260, p.draw_setting);
  put8(r, 262, p.sound_on);
  put_text(r, 263, p.piece_set_2d, kProfilePathSize);
  put_text(r, 408, p.piece_set_3d, kProfilePathSize);
  put8(r, 553, p.play_to_the_end);
  put8(r, 554, p.threat_warning_on);
  put8(r, 555, p.no_background_texture);
  put32(r, 556, p.search_view_kind);  // a 32-bit store
  put8(r, 560, p.graph_kind);
  put32(r, 561, p.palette_gain);
  put32(r, 565, p.palette_saturation);
  put8(r, 569, p.menu_help_on);
  put8(r, 570, p.show_move_targets);
  put32(r, 571, p.rating_scale);
  put8(r, 575, p.blink_moves);
  put32(r, 576, p.bonus_seconds);
  put8(r, 580, p.clock_option);
  return a;
}

// r must point at a whole 581-byte record. The offsets mirror encode_profile exactly; a change to
// one must be made in both.
PlayerProfile decode_profile(const uint8_t* r) {
  PlayerProfile p{};
  get_text(r, 0, p.name, kProfileNameSize);
  p.performance_sum = gets32(r, 26);
  p.rated_games = gets32(r, 30);
  for (int i = 0; i < 6; ++i) p.results[i] = gets32(r, 34 + 4 * i);
  p.strength_rating = gets32(r, 58);
  p.full_strength = r[62];
  p.animate_moves = r[63];
  // Reinterpreting the 16 bits as signed turns 0xFFFF back into -1.
  p.view_mode = static_cast<int16_t>(get16(r, 64));
  p.plain_board = r[66];
  p.board_orientation = r[67];
  p.show_coordinates = r[68];
  p.notation_type = r[69];
  p.carry_until_target = r[73];
  p.playing_mode = r[75];
  p.game_seconds = gets32(r, 79);
  p.average_seconds = gets32(r, 83);
  for (int i = 0; i < 3; ++i) p.control_seconds[i] = gets32(r, 87 + 4 * i);
  for (int i = 0; i < 3; ++i) p.control_moves[i] = get16(r, 99 + 2 * i);
  p.exact_seconds = gets32(r, 105);
  p.analog_clocks = r[109];
  p.book_mode = r[110];
  p.books_used = r[111];
  p.book_order = r[112];
  get_text(r, 114, p.user_book, kProfilePathSize);
  p.book_variety = r[259];
  p.draw_setting = get16(r, 260);
  p.sound_on = r[262];
  get_text(r, 263, p.piece_set_2d, kProfilePathSize);
  get_text(r, 408, p.piece_set_3d, kProfilePathSize);
  p.play_to_the_end = r[553];
  p.threat_warning_on = r[554];
  p.no_background_texture = r[555];
  p.search_view_kind = r[556];
  p.graph_kind = r[560];
  p.palette_gain = gets32(r, 561);
  p.palette_saturation = gets32(r, 565);
  p.menu_help_on = r[569];
  p.show_move_targets = r[570];
  p.rating_scale = gets32(r, 571);
  p.blink_moves = r[575];
  p.bonus_seconds = gets32(r, 576);
  p.clock_option = r[580];
  return p;
}

PlayerProfile default_profile() {
  PlayerProfile p{};
  const char* player = message_text(kMessagePlayer);
  // At most 19 characters of the message, then "1". A 25-character message gives its first 19 plus
  // "1", which fits the 26-byte name.
  std::snprintf(p.name, sizeof p.name, "%.19s1", player);
  p.view_mode = no_3d_sets ? 1 : 0;
  p.plain_board = 1;
  p.animate_moves = 1;
  p.board_orientation = 2;
  p.show_coordinates = 1;
  p.notation_type = 1;
  p.strength_rating = 3000;
  p.full_strength = 1;
  p.game_seconds = 600;
  p.average_seconds = 20;
  p.control_seconds[0] = 2400;
  p.control_seconds[1] = 1200;
  p.control_seconds[2] = 1200;
  p.control_moves[0] = 40;
  p.control_moves[1] = 20;
  p.control_moves[2] = 20;
  p.exact_seconds = 20;
  p.carry_until_target = 0;
  p.draw_setting = kDrawSettingTable[kDefaultDrawSetting];
  p.playing_mode = kModeTournament;
  p.analog_clocks = 1;
  p.book_order = 2;
  p.book_mode = 0x3F;
  p.books_used = 1;
  // Release builds start with the CD's book choice and large-book path instead of the user-book
  // fields' zero defaults.
  if constexpr (kBuild.release) {
    p.books_used = kCdBooksUsed;
    cd_large_book_path(p.user_book, sizeof p.user_book);
  }
  p.sound_on = 1;
  p.book_variety = 50;
  // Built from piece_set_folder, so the default paths can differ from the "PIECES\\" starting
  // values of the globals above.
  std::snprintf(p.piece_set_2d, sizeof p.piece_set_2d, "%s\\marb.2ds", piece_set_folder);
  std::snprintf(p.piece_set_3d, sizeof p.piece_set_3d, "%s\\staunt.3ds", piece_set_folder);
  p.threat_warning_on = 0;
  p.show_move_targets = 0;
  p.bonus_seconds = 15;
  p.play_to_the_end = 1;
  p.rating_scale = 0;
  p.palette_gain = 256;
  p.palette_saturation = 256;
  // apply_profile forces the texture off under low memory whatever the record holds, so this
  // default only matters when memory is not low.
  p.no_background_texture = low_memory;
  p.menu_help_on = 1;
  p.clock_option = 0;
  p.blink_moves = 1;
  p.graph_kind = 13;
  return p;
}

// Field for field the inverse of apply_profile. A field added to PlayerProfile needs a line here,
// in apply_profile, encode_profile, decode_profile and default_profile.
PlayerProfile collect_profile() {
  PlayerProfile p{};
  copy_text(p.name, profile_name, sizeof p.name);
  p.performance_sum = performance_sum;
  p.rated_games = rated_game_count;
  std::copy(profile_results, profile_results + 6, p.results);
  p.strength_rating = strength_rating;
  p.full_strength = full_strength;
  p.animate_moves = animate_moves;
  p.view_mode = view_mode;
  p.plain_board = plain_board;
  p.board_orientation = board_orientation;
  p.show_coordinates = show_coordinates;
  p.notation_type = notation_type;
  p.carry_until_target = carry_until_target;
  p.playing_mode = controller_flags.playing_mode;
  p.game_seconds = time_control.game_seconds;
  p.average_seconds = time_control.average_seconds;
  std::copy(time_control.control_seconds, time_control.control_seconds + 3, p.control_seconds);
  std::copy(time_control.control_moves, time_control.control_moves + 3, p.control_moves);
  p.exact_seconds = time_control.exact_seconds;
  p.analog_clocks = analog_clocks;
  p.book_mode = book_mode;
  p.books_used = books_used;
  p.book_order = book_order;
  copy_text(p.user_book, user_book_path, sizeof p.user_book);
  p.book_variety = book_variety;
  p.draw_setting = draw_setting;
  p.sound_on = sound_on;
  copy_text(p.piece_set_2d, piece_set_path_2d, sizeof p.piece_set_2d);
  copy_text(p.piece_set_3d, piece_set_path_3d, sizeof p.piece_set_3d);
  p.play_to_the_end = controller_flags.play_to_the_end;
  p.threat_warning_on = threat_warning_on;
  p.no_background_texture = no_background_texture;
  p.search_view_kind = search_view_kind;
  p.graph_kind = graph_kind;
  p.palette_gain = palette_gain;
  p.palette_saturation = palette_saturation;
  p.menu_help_on = menu_help_on;
  p.show_move_targets = show_move_targets;
  p.rating_scale = rating_scale;
  p.blink_moves = blink_moves;
  p.bonus_seconds = time_control.bonus_seconds;
  p.clock_option = time_control.clock_option;
  return p;
}

void apply_profile(const PlayerProfile& p) {
  // Overwrites profile_name and both human player names with the record's name.
  set_human_names(p.name);
  performance_sum = p.performance_sum;
  rated_game_count = p.rated_games;
  std::copy(p.results, p.results + 6, profile_results);
  strength_rating = p.strength_rating;
  full_strength = p.full_strength;
  animate_moves = p.animate_moves;
  view_mode = p.view_mode;
  plain_board = p.plain_board;
  board_orientation = p.board_orientation;
  show_coordinates = p.show_coordinates;
  notation_type = p.notation_type;
  carry_until_target = p.carry_until_target;
  controller_flags.playing_mode = p.playing_mode;
  time_control.game_seconds = p.game_seconds;
  time_control.average_seconds = p.average_seconds;
  std::copy(p.control_seconds, p.control_seconds + 3, time_control.control_seconds);
  std::copy(p.control_moves, p.control_moves + 3, time_control.control_moves);
  time_control.exact_seconds = p.exact_seconds;
  analog_clocks = p.analog_clocks;
  book_mode = p.book_mode;
  books_used = p.books_used;
  book_order = p.book_order;
  copy_text(user_book_path, p.user_book, sizeof user_book_path);
  book_variety = p.book_variety;
  draw_setting = p.draw_setting;
  sound_on = p.sound_on;
  copy_text(piece_set_path_2d, p.piece_set_2d, sizeof piece_set_path_2d);
  copy_text(piece_set_path_3d, p.piece_set_3d, sizeof piece_set_path_3d);
  controller_flags.play_to_the_end = p.play_to_the_end;
  threat_warning_on = p.threat_warning_on;
  // Under low memory the stored choice is ignored.
  no_background_texture = low_memory ? 1 : p.no_background_texture;
  search_view_kind = p.search_view_kind;
  graph_kind = p.graph_kind;
  palette_gain = p.palette_gain;
  palette_saturation = p.palette_saturation;
  menu_help_on = p.menu_help_on;
  show_move_targets = p.show_move_targets;
  rating_scale = p.rating_scale;
  blink_moves = p.blink_moves;
  time_control.bonus_seconds = p.bonus_seconds;
  time_control.clock_option = p.clock_option;
}

int read_profile(int index, PlayerProfile* profile) {
  index = resolve_index(index);
  if (!valid_index(index) || !profile) return 0;
  // Reads only the header and one record, not the whole file. A file cut short after this slot's
  // record still serves it, and the header's profile number is not checked.
  auto file = dos::File::open(kProfileFile, "rb");
  if (!file) return 0;
  uint8_t header[kProfileHeaderSize];
  if (file->read(header, sizeof header) != sizeof header) return 0;
  if (get16(header, 0) != kProfileRecordSize) return 0;
  uint8_t record[kProfileRecordSize];
  if (!file->seek(static_cast<long>(kProfileHeaderSize + index * kProfileRecordSize), SEEK_SET))
    return 0;
  if (file->read(record, sizeof record) != sizeof record) return 0;
  *profile = decode_profile(record);
  return 1;
}

int write_profile(int index, const PlayerProfile& profile) {
  index = resolve_index(index);
  if (!valid_index(index)) return 0;
  const auto record = encode_profile(profile);
  // The whole file is read again on each write, to decide between patching in place and
  // rebuilding.
  std::optional<ProfileFile> existing = read_file();
  if (existing && existing->usable) {
    // A sound file that cannot be written (read-only) is left as it is.
    auto file = dos::File::open(kProfileFile, "rb+");
    if (!file) return 0;
    uint8_t number[2];
    // The header's current-profile word is rewritten from current_profile on every write,
    // whichever slot is being written.
    put16(number, 0, static_cast<uint16_t>(current_profile));
    // Each step runs only if the earlier ones succeeded, so the first failure stops the rest.
    bool ok = file->seek(2, SEEK_SET) && file->write(number, 2) == 2;
    ok = ok && file->seek(static_cast<long>(kProfileHeaderSize + index * kProfileRecordSize),
                          SEEK_SET);
    ok = ok && file->write(record.data(), record.size()) == record.size();
    // A failed close also makes the result 0.
    return ok && file->close() ? 1 : 0;
  }
  // No usable file: a new one with this record, keeping every record that could still be read
  // from the old one, which is also kept whole as CHESS.BAK.
  std::vector<std::optional<PlayerProfile>> records(kProfileCount);
  // A file that exists but is unusable is backed up, and its readable named records are kept. With
  // no file at all there is no backup and no alert: the new file holds only this record.
  if (existing) {
    keep_backup();
    for (int i = 0; i < kProfileCount; ++i)
      if (i != index && existing->records[i] && existing->records[i]->name[0])
        records[i] = existing->records[i];
    alert_message(kAlertText, kAlertStop, kDamagedFile);
  }
  // The written slot replaces whatever the old file held there.
  records[index] = profile;
  const auto bytes = file_bytes(current_profile, records);
  dos::remove_file(kProfileFile);
  return dos::write_all(kProfileFile, bytes.data(), bytes.size()) ? 1 : 0;
}

int load_profile(int index) {
  PlayerProfile p;
  if (!read_profile(index, &p)) return 0;
  apply_profile(p);
  // Set only when the record was read and applied; a failed read changes no setting.
  position_dirty = 1;
  return 1;
}

int save_profile(int index) { return write_profile(index, collect_profile()); }

void load_profiles_at_startup() {
  // The second round re-reads the file written in the first. A missing file becomes, after attempt
  // 0, a 5814-byte default file that attempt 1 loads. If both rounds fail, the alert follows.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<ProfileFile> file = read_file();
    if (file && file->usable) {
      // An out-of-range stored number, such as 12, falls back to slot 0.
      current_profile = file->current < kProfileCount ? file->current : 0;
      // Returns even when the record cannot be read, with profile_loaded left at 0 and no alert.
      if (load_profile(current_profile)) profile_loaded = 1;
      return;
    }
    // Missing or unusable: the defaults as the current profile (an unusable file is kept as
    // CHESS.BAK and its readable records carried over by write_profile).
    current_profile = file && file->current < kProfileCount ? file->current : 0;
    write_profile(current_profile, default_profile());
  }
  alert_message(kAlertText, kAlertStop, kCannotCreate);
}

int list_profiles(std::array<ProfileListEntry, kProfileCount>& names) {
  std::optional<ProfileFile> file = read_file();
  if (!file) return 0;
  auto name_of = [&](int i) -> const char* {
    return file->records[i] ? file->records[i]->name : "";
  };
  // An empty current slot passes the turn to the next used one; when none is used there is
  // nothing to list.
  int current = valid_index(current_profile) ? current_profile : 0;
  int tries = 0;
  while (!name_of(current)[0] && tries < kProfileCount) {
    current = (current + 1) % kProfileCount;
    ++tries;
  }
  if (!name_of(current)[0]) return 0;
  // Listing also moves current_profile off an empty slot. This is how a deleted current profile is
  // replaced.
  current_profile = current;
  int count = 0;
  copy_text(names[count].name, name_of(current), kProfileNameSize);
  names[count++].index = current;
  std::vector<ProfileListEntry> others;
  for (int i = 0; i < kProfileCount; ++i)
    if (i != current && name_of(i)[0]) {
      ProfileListEntry e{};
      copy_text(e.name, name_of(i), kProfileNameSize);
      e.index = i;
      others.push_back(e);
    }
  // The current profile plus at most nine others always fit the ten entries.
  std::sort(others.begin(), others.end(), name_less);
  for (const ProfileListEntry& e : others) names[count++] = e;
  return count;
}

int edit_profile(int index) {
  const bool is_new = index < 0;
  PlayerProfile p{};
  if (is_new) {
    std::optional<ProfileFile> file = read_file();
    index = -1;
    // The first slot that is unreadable, nameless or beyond a short file. With no file at all,
    // that is slot 0.
    for (int i = 0; i < kProfileCount && index < 0; ++i)
      if (!file || !file->records[i] || !file->records[i]->name[0]) index = i;
    if (index < 0) return 0;
    // A new profile starts from the settings in force, with message 19 as its name and zeroed
    // rating statistics.
    p = collect_profile();
    copy_text(p.name, message_text(kMessagePlayer), sizeof p.name);
    p.performance_sum = 0;
    p.rated_games = 0;
    std::fill(p.results, p.results + 6, 0);
  } else if (index == current_profile) {
    // The current profile is edited from the settings in force, not from the file.
    p = collect_profile();
  } else if (!read_profile(index, &p)) {
    return 0;
  }
  // An out-of-range scale is shown as scale 0.
  const int scale = rating_scale >= 0 && rating_scale <= 3 ? rating_scale : 0;
  // The average rating. A sum of 24000 over 12 games shows 2000; with no rated games, 1000 is
  // shown.
  const int32_t performance = p.rated_games ? p.performance_sum / p.rated_games : 1000;
  FormField fields[8];
  fields[0] = {1, 0, std::string(p.name).substr(0, kProfileNameEdited)};
  for (int i = 0; i < 6; ++i) fields[1 + i] = {2 + i, p.results[i], std::to_string(p.results[i])};
  char rating[64];
  std::snprintf(rating, sizeof rating, "%d %s", static_cast<int>(rating_on_scale(performance, scale)),
                message_text(kMessageScaleName + scale));
  fields[7] = {8, performance, rating};
  const int exit = show_form(kProfileForm, fields, 8);
  // Only the name is taken back from the form; the results and rating fields are display only. Up
  // to 19 characters are kept.
  std::string name = fields[0].text.substr(0, kProfileNameEdited);
  // An empty name is refused, since a nameless record would read as a free slot.
  if (exit == kProfileFormCancel || name.empty()) return 0;
  copy_text(p.name, name.c_str(), sizeof p.name);
  if (is_new || index == current_profile) {
    current_profile = index;
    set_human_names(p.name);
    if (is_new) {
      performance_sum = 0;
      rated_game_count = 0;
      std::fill(profile_results, profile_results + 6, 0);
    }
    // For the current profile, the settings are collected again, so the new name just set in
    // profile_name is what gets written.
    write_profile(index, is_new ? p : collect_profile());
  } else {
    // Another slot keeps its record from the file, with only the name changed.
    write_profile(index, p);
  }
  if (profile_hooks.rebuild_profile_lists) profile_hooks.rebuild_profile_lists();
  return 1;
}

int delete_profile(int index) {
  // Unlike read_profile, no negative index is accepted here.
  if (!valid_index(index)) return 0;
  PlayerProfile p;
  if (!read_profile(index, &p)) return 0;
  // Only the name is cleared; the rest of the record stays in the file. The header keeps the old
  // current number until list_profiles moves it.
  p.name[0] = 0;
  write_profile(index, p);
  return index == current_profile ? kVerbProfileChanged : 0;
}
