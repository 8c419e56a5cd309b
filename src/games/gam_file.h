// .GAM files: the current game with its per-entry records, a header, a description line for
// the file selector, an optional block of play settings, the set-up position and the comments.
// The same format holds saved games, DATAFILE\LASTGAME.GAM (no settings block) and the
// adjourned rated game DATAFILE\CHESS1.BIN (with one). Every field is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {
class File;
}

constexpr uint32_t kGamMagic = 0x43686573;  // the bytes "sehC"
constexpr uint8_t kGamVersion = 2;
constexpr size_t kGamDescriptionSize = 41;  // 40 characters and a NUL
constexpr size_t kGamRecordSize = 4489;     // the game record as the file keeps it
constexpr size_t kGamPlyInfoSize = 26 * 1023;
constexpr size_t kGamSettingsSize = 39;
constexpr int kGamCommentLimit = 512;       // characters of a comment kept on loading
constexpr const char* kLastGameFile = "DATAFILE\\LASTGAME.GAM";
constexpr const char* kAdjournedGameFile = "DATAFILE\\CHESS1.BIN";

// ---------------------------------------------------------------- the settings block
constexpr uint16_t kGamSettingsHumanTag = 0xFDE2;
constexpr uint16_t kGamSettingsComputerTag = 0xD938;

// The play settings and strength saved with an adjourned rated game.
struct GamSettings {
  bool clock_side_human = false;  // the side whose clock runs is a human player (the tag)
  int32_t strength_rating = 3000;
  uint8_t full_strength = 1;
  uint8_t playing_mode = 3;       // PlayingMode 0-5
  int32_t game_seconds = 600;
  int32_t control_seconds[3] = {2400, 1200, 1200};  // first, second, repeating control
  uint16_t control_moves[3] = {40, 20, 20};
  int32_t exact_seconds = 20;
  uint8_t clock_option = 0;       // 0 none, 1 bonus, 2 time used back
  int32_t bonus_seconds = 15;
};

// The settings belong to the controller and the profiles; they register these at start-up.
// Without `collect` the defaults above are written; without `apply` a read block is dropped.
struct GamSettingsLink {
  void (*collect)(GamSettings* out) = nullptr;
  // The strength rating through the strength routine, the rest into the play settings, the
  // tag as the remembered player kind of the side to move (1 human, 0 computer).
  void (*apply)(const GamSettings& settings) = nullptr;
};
void set_gam_settings_link(const GamSettingsLink& link);

void gam_encode_settings(const GamSettings& settings, std::vector<uint8_t>& out);
// False when the tag is not one of the two, the playing mode or clock option is unknown, or a
// time control has no moves (the block is refused).
bool gam_decode_settings(const uint8_t* bytes, GamSettings* settings);
// The settings in force written to / read from an open stream: 1 accepted, 0 a write failed or
// the block is refused. Reading only decodes; gam_apply_settings puts a block in force.
int gam_write_settings(dos::File& stream);
int gam_read_settings(dos::File& stream, GamSettings* settings);
void gam_apply_settings(const GamSettings& settings);

// ---------------------------------------------------------------- files
// The description written into the next saved file (the file selector's description line).
void gam_set_description(std::string_view text);

// 0 written, -1 the file cannot be created or a write fails.
int gam_save(const char* path, bool with_settings);
// 0 loaded and replayed, 1 not a loadable game (the game in memory is unchanged), -1 the file
// cannot be opened.
int gam_load(const char* path, bool with_settings);
// Why the last gam_load or gam_load_bytes that returned 1 refused its file: "version 7 (only 1
// and 2 are read)", "the move at entry 12 is not legal", "cut short in the game record", ...
const std::string& gam_load_error();
// 1 when the file opens and starts with the magic.
int gam_is_own(const char* path);
// The description of a version-2 file (a shared buffer), or null.
const char* gam_read_description(const char* path);

// The same in memory: the bytes of the current game as a file, and a load from bytes.
std::vector<uint8_t> gam_encode(bool with_settings);
int gam_load_bytes(std::span<const uint8_t> bytes, bool with_settings);
