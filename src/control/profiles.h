// Player profiles in the preferences file DATAFILE\CHESS.INI: a 16-bit record size (581), the
// 16-bit number of the current profile (0-9), then ten 581-byte records, little-endian. A
// record with an empty name is a free slot. Every field of a profile is copied from and to a
// program setting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr const char* kProfileFile = "DATAFILE\\CHESS.INI";
// The copy of a preferences file that could not be used, kept before it is recreated.
constexpr const char* kProfileBackupFile = "DATAFILE\\CHESS.BAK";
constexpr int kProfileCount = 10;
constexpr size_t kProfileRecordSize = 581;
constexpr size_t kProfileHeaderSize = 4;
constexpr size_t kProfileFileSize = kProfileHeaderSize + kProfileCount * kProfileRecordSize;
constexpr size_t kProfileNameSize = 26;
constexpr int kProfileNameEdited = 19;  // characters the profile form edits
constexpr size_t kProfilePathSize = 145;

struct PlayerProfile {
  char name[kProfileNameSize];
  int32_t performance_sum;
  int32_t rated_games;   // bit 0 also chooses the colour of the next new rated game
  int32_t results[6];    // rated wins, losses, draws; unrated wins, losses, draws
  int32_t strength_rating;
  uint8_t full_strength;
  uint8_t animate_moves;
  int16_t view_mode;
  uint8_t plain_board;
  uint8_t board_orientation;
  uint8_t show_coordinates;
  uint8_t notation_type;
  uint8_t carry_until_target;
  uint8_t playing_mode;
  int32_t game_seconds;
  int32_t average_seconds;
  int32_t control_seconds[3];
  uint16_t control_moves[3];
  int32_t exact_seconds;
  uint8_t analog_clocks;
  uint8_t book_mode;
  uint8_t books_used;
  uint8_t book_order;
  char user_book[kProfilePathSize];
  uint8_t book_variety;
  uint16_t draw_setting;
  uint8_t sound_on;
  char piece_set_2d[kProfilePathSize];
  char piece_set_3d[kProfilePathSize];
  uint8_t play_to_the_end;
  uint8_t threat_warning_on;
  uint8_t no_background_texture;
  uint8_t search_view_kind;
  uint8_t graph_kind;
  int32_t palette_gain;
  int32_t palette_saturation;
  uint8_t menu_help_on;
  uint8_t show_move_targets;
  int32_t rating_scale;  // 0-3
  uint8_t blink_moves;
  int32_t bonus_seconds;
  uint8_t clock_option;
};

enum ProfileResult : int {
  kRatedWins = 0, kRatedLosses, kRatedDraws, kUnratedWins, kUnratedLosses, kUnratedDraws,
};

// The record as the file keeps it, and back.
std::array<uint8_t, kProfileRecordSize> encode_profile(const PlayerProfile& profile);
PlayerProfile decode_profile(const uint8_t* bytes);

// The built-in settings (name "Player1" style from message 19).
PlayerProfile default_profile();

// The current profile (0-9) and whether the preferences were loaded at start-up.
extern int current_profile;
extern uint8_t profile_loaded;

// 1 when read (index -1 = the current one); 0 when the file is missing, short or its record
// size is not 581.
int read_profile(int index, PlayerProfile* profile);
// Writes the record and the current profile number. A file that cannot be used is kept as
// CHESS.BAK, the user is told, and a new one is made holding this record (and, where they can
// still be read, the others).
int write_profile(int index, const PlayerProfile& profile);
// Reads the profile and puts every field in force.
int load_profile(int index);
// Collects every field from the settings in force and writes it (index -1 = the current one).
int save_profile(int index);
// Collect / apply without the file.
PlayerProfile collect_profile();
void apply_profile(const PlayerProfile& profile);
// At graphics start-up: creates the file with the defaults when it is missing, loads the
// current profile.
void load_profiles_at_startup();

struct ProfileListEntry {
  char name[kProfileNameSize];
  int index;
};
// The current profile's name first, then every other non-empty name sorted by name; returns
// the count (0 when every slot is empty). An empty current slot passes the current profile on
// to the next used slot.
int list_profiles(std::array<ProfileListEntry, kProfileCount>& names);
// The profile form (index -1 = a new profile): 1 when saved, 0 cancelled.
int edit_profile(int index);
// Empties the slot's name: verb 27 when it was the current profile, else 0.
int delete_profile(int index);

// The pick lists of profiles are rebuilt after an edit (installed by the menu layer).
struct ProfileHooks {
  void (*rebuild_profile_lists)() = nullptr;
};
extern ProfileHooks profile_hooks;
