/*
 * Reads and writes the .GAM layout: an 8-byte header (magic, current entry, set-up flag, version),
 * a version-2 description, an optional settings block, the game record with its per-entry ply
 * records, an optional set-up position, then comment records up to the end of the file. Writing
 * takes the current game's globals through LeWriter. Reading goes through a ByteSource (memory or
 * stream) into a ParsedGam that check_staged_game must accept before install puts the game and any
 * settings in force, so a refused file leaves the game in memory unchanged. Settings pass through
 * callbacks registered in g_settings_link.
 */
#include "games/gam_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "games/staged_game.h"
#include "games/game_record.h"
#include "games/le_bytes.h"
#include "platform/dos_files.h"

namespace {

// Both callbacks stay null until set_gam_settings_link is called, so until then files carry the
// default settings and read blocks are dropped.
GamSettingsLink g_settings_link;
char g_description[kGamDescriptionSize] = {};
// The buffer gam_read_description returns; each successful call overwrites it.
char g_read_description[kGamDescriptionSize] = {};

// Starts from the GamSettings defaults, so a collect callback that fills only some fields leaves
// the others at their defaults.
GamSettings settings_in_force() {
  GamSettings s;
  if (g_settings_link.collect) g_settings_link.collect(&s);
  return s;
}

// ---------------------------------------------------------------- writing

void encode_ply_info(LeWriter& w, const PlyInfo& p) {
  // The field order must match decode_ply_info, which reads the same fields back in this order.
  w.bytes(p.short_text, sizeof p.short_text);
  w.bytes(p.descriptive_text, sizeof p.descriptive_text);
  w.u8(p.piece);
  w.u32(static_cast<uint32_t>(p.clock));
}

// Must match decode_position; parse_gam reserves 69 bytes for the set-up position, so these four
// fields must total 69 bytes.
void encode_position(LeWriter& w, const PositionRecord& r) {
  w.bytes(r.squares, sizeof r.squares);
  w.u8(r.side);
  w.bytes(r.flags, sizeof r.flags);
  w.u16(r.move_counter);
}

// Together with the moves these bytes must total kGamRecordSize, the size parse_gam reads for the
// record before the ply records.
void encode_game_record(LeWriter& w) {
  const GameRecord& g = current_game;
  w.bytes(g.white, sizeof g.white);
  w.bytes(g.black, sizeof g.black);
  w.bytes(g.event, sizeof g.event);
  w.u8(g.result);
  // The two pointer fields carry nothing in a file.
  w.u32(0);
  // parse_gam skips these 8 bytes without looking at them.
  w.u32(0);
  for (Move m : g.moves) w.u32(m);
}

// ---------------------------------------------------------------- reading

// Where the bytes of a file come from: a block in memory or an open stream.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t read(void* out, size_t n) = 0;
  // read may return fewer bytes than asked at the end of the data; any short count is a failure
  // here.
  bool read_exact(void* out, size_t n) { return read(out, n) == n; }
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t read(void* out, size_t n) override {
    // k is the smaller of n and the bytes left, so pos_ never passes the end: with 10 bytes, pos_
    // 8 and n 4, k is 2 and the next read gives 0.
    const size_t k = n < bytes_.size() - pos_ ? n : bytes_.size() - pos_;
    if (k) std::memcpy(out, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class FileSource : public ByteSource {
 public:
  explicit FileSource(dos::File& f) : f_(f) {}
  // Returns whatever count the stream gives; gam_load checks the stream's error state separately.
  size_t read(void* out, size_t n) override { return f_.read(out, n); }

 private:
  dos::File& f_;
};

void decode_ply_info(LeReader& r, PlyInfo& p) {
  r.bytes(p.short_text, sizeof p.short_text);
  r.bytes(p.descriptive_text, sizeof p.descriptive_text);
  p.piece = r.u8();
  p.clock = static_cast<int32_t>(r.u32());
}

void decode_position(LeReader& r, PositionRecord& p) {
  r.bytes(p.squares, sizeof p.squares);
  p.side = r.u8();
  r.bytes(p.flags, sizeof p.flags);
  p.move_counter = r.u16();
}

// Reads the comment records up to the end of the file. False for a record cut short.
bool read_comments(ByteSource& src, StagedGame& g) {
  for (;;) {
    uint8_t head[8];
    // Zero bytes at a record boundary is the normal end of the comments; one byte means a record
    // cut short.
    const size_t got = src.read(head, 2);
    if (got == 0) return true;
    // The six bytes after the entry are the zeros gam_encode writes; they are read and ignored.
    if (got != 2 || !src.read_exact(head + 2, 6)) return false;
    // Signed, so a stored 0xFFFF reads as -1 and is dropped by the range check below.
    const int16_t entry = static_cast<int16_t>(head[0] | head[1] << 8);
    std::string text;
    for (;;) {
      uint8_t c;
      if (!src.read_exact(&c, 1)) return false;
      if (c == 0) break;
      // A longer text is cut; the rest of it up to its NUL belongs to the same record.
      if (static_cast<int>(text.size()) < kGamCommentLimit) text.push_back(static_cast<char>(c));
    }
    // Comments of entries the list cannot hold are dropped.
    if (entry >= 0 && entry < kGameMaxEntries && !text.empty())
      g.comments.push_back(StagedComment{entry, std::move(text)});
  }
}

struct ParsedGam {
  StagedGame game;
  bool has_settings = false;
  GamSettings settings;
};

// Set only by refuse; a later successful load leaves the old reason in place.
std::string g_load_error;

// Always 1, so parse_gam can return its result directly.
int refuse(const std::string& reason) {
  g_load_error = reason;
  return 1;
}

// 0 read and checked, 1 not a loadable game (the reason in g_load_error).
int parse_gam(ByteSource& src, bool with_settings, ParsedGam& out) {
  uint8_t header[8];
  if (!src.read_exact(header, sizeof header)) return refuse("cut short in the header");
  LeReader h(header, sizeof header);
  if (h.u32() != kGamMagic) return refuse("not a .GAM file (no \"sehC\" at its start)");
  StagedGame& g = out.game;
  g.current = h.u16();
  const uint8_t setup = h.u8();
  const uint8_t version = h.u8();
  // Version 0 is an older layout and versions above 2 are unknown: neither can be read.
  if (version != 1 && version != 2)
    return refuse("version " + std::to_string(version) + " (only 1 and 2 are read)");
  if (setup > 1) return refuse("set-up flag " + std::to_string(setup) + " is not 0 or 1");
  // Read only to step past it; the loaded game does not keep the description.
  if (version == 2) {
    uint8_t description[kGamDescriptionSize];
    if (!src.read_exact(description, sizeof description))
      return refuse("cut short in the description");
  }
  if (with_settings) {
    uint8_t block[kGamSettingsSize];
    if (!src.read_exact(block, sizeof block)) return refuse("cut short in the settings block");
    if (!gam_decode_settings(block, &out.settings)) return refuse("the settings block is refused");
    out.has_settings = true;
  }
  // One block for the record and the ply records, plus 69 bytes of set-up position when the flag
  // is 1.
  std::vector<uint8_t> fixed(kGamRecordSize + kGamPlyInfoSize + (setup ? 69 : 0));
  if (!src.read_exact(fixed.data(), fixed.size())) return refuse("cut short in the game record");
  LeReader r(fixed);
  r.bytes(g.white, sizeof g.white);
  r.bytes(g.black, sizeof g.black);
  r.bytes(g.event, sizeof g.event);
  g.has_white = g.has_black = g.has_event = true;
  g.result = r.u8();
  g.has_result = true;
  r.skip(8);  // the two pointer fields
  for (Move& m : g.moves) m = r.u32();
  for (PlyInfo& p : g.info) decode_ply_info(r, p);
  if (setup) {
    decode_position(r, g.position);
    g.has_position = true;
  }
  // The reads above are checked once here rather than one by one.
  if (!r.ok()) return refuse("cut short in the game record");
  if (!read_comments(src, g)) return refuse("a comment record is cut short");
  std::string why;
  // Default checks here; the reason from check_staged_game becomes the load error.
  return check_staged_game(g, StagedChecks{}, &why) ? 0 : refuse(why);
}

void install(const ParsedGam& parsed) {
  install_staged_game(parsed.game);
  if (parsed.has_settings) gam_apply_settings(parsed.settings);
}

}  // namespace

// ---------------------------------------------------------------- settings block

void set_gam_settings_link(const GamSettingsLink& link) { g_settings_link = link; }

// Field order must match gam_decode_settings, and the sizes total kGamSettingsSize: 2 + 4 + 1 + 1
// + 4 + 12 + 6 + 4 + 1 + 4 = 39 bytes.
void gam_encode_settings(const GamSettings& s, std::vector<uint8_t>& out) {
  LeWriter w(out);
  w.u16(s.clock_side_human ? kGamSettingsHumanTag : kGamSettingsComputerTag);
  w.u32(static_cast<uint32_t>(s.strength_rating));
  w.u8(s.full_strength);
  w.u8(s.playing_mode);
  w.u32(static_cast<uint32_t>(s.game_seconds));
  for (int32_t t : s.control_seconds) w.u32(static_cast<uint32_t>(t));
  for (uint16_t m : s.control_moves) w.u16(m);
  w.u32(static_cast<uint32_t>(s.exact_seconds));
  w.u8(s.clock_option);
  w.u32(static_cast<uint32_t>(s.bonus_seconds));
}

bool gam_decode_settings(const uint8_t* bytes, GamSettings* out) {
  LeReader r(bytes, kGamSettingsSize);
  GamSettings s;
  const uint16_t tag = r.u16();
  if (tag != kGamSettingsHumanTag && tag != kGamSettingsComputerTag) return false;
  s.clock_side_human = tag == kGamSettingsHumanTag;
  s.strength_rating = static_cast<int32_t>(r.u32());
  s.full_strength = r.u8();
  s.playing_mode = r.u8();
  s.game_seconds = static_cast<int32_t>(r.u32());
  for (int32_t& t : s.control_seconds) t = static_cast<int32_t>(r.u32());
  for (uint16_t& m : s.control_moves) m = r.u16();
  s.exact_seconds = static_cast<int32_t>(r.u32());
  s.clock_option = r.u8();
  s.bonus_seconds = static_cast<int32_t>(r.u32());
  // The time control divides by the move counts and knows six modes and three clock options.
  if (s.playing_mode > 5 || s.clock_option > 2) return false;
  for (uint16_t m : s.control_moves)
    if (m == 0) return false;
  *out = s;
  return true;
}

int gam_write_settings(dos::File& stream) {
  std::vector<uint8_t> block;
  gam_encode_settings(settings_in_force(), block);
  return stream.write(block.data(), block.size()) == block.size() ? 1 : 0;
}

int gam_read_settings(dos::File& stream, GamSettings* settings) {
  uint8_t block[kGamSettingsSize];
  // A short read counts as a refusal, like a bad block.
  if (stream.read(block, sizeof block) != sizeof block) return 0;
  return gam_decode_settings(block, settings) ? 1 : 0;
}

void gam_apply_settings(const GamSettings& settings) {
  if (g_settings_link.apply) g_settings_link.apply(settings);
}

// ---------------------------------------------------------------- files

void gam_set_description(std::string_view text) {
  // At most 40 characters are kept; the final byte stays NUL.
  std::memset(g_description, 0, sizeof g_description);
  std::memcpy(g_description, text.data(),
              text.size() < kGamDescriptionSize - 1 ? text.size() : kGamDescriptionSize - 1);
}

std::vector<uint8_t> gam_encode(bool with_settings) {
  std::vector<uint8_t> out;
  out.reserve(kGamRecordSize + kGamPlyInfoSize + 1024);
  LeWriter w(out);
  w.u32(kGamMagic);
  w.u16(current_entry);
  w.u8(setup_flag ? 1 : 0);
  // Always version 2, so the description follows the header in every saved file.
  w.u8(kGamVersion);
  w.bytes(g_description, sizeof g_description);
  // The settings bytes go into the same vector between the description and the game record.
  if (with_settings) gam_encode_settings(settings_in_force(), out);
  encode_game_record(w);
  for (const PlyInfo& p : ply_info) encode_ply_info(w, p);
  if (setup_flag) encode_position(w, setup_record);
  // Each record is the 8-byte head read_comments expects (entry, six zeros) followed by the text.
  for (const CommentNode* c = current_game.comments; c; c = c->next) {
    w.u16(static_cast<uint16_t>(c->entry));
    w.zeros(6);
    // The extra byte is the NUL that ends the text on reading.
    w.bytes(c->text.c_str(), c->text.size() + 1);
  }
  return out;
}

int gam_save(const char* path, bool with_settings) {
  const std::vector<uint8_t> bytes = gam_encode(with_settings);
  std::unique_ptr<dos::File> f = dos::File::open(path, "wb");
  if (!f) return -1;
  const bool written = f->write(bytes.data(), bytes.size()) == bytes.size();
  // A failed close also fails the save, since buffered bytes may be written only then.
  const bool closed = f->close();
  return written && closed ? 0 : -1;
}

const std::string& gam_load_error() { return g_load_error; }

int gam_load_bytes(std::span<const uint8_t> bytes, bool with_settings) {
  auto parsed = std::make_unique<ParsedGam>();
  MemorySource src(bytes);
  if (parse_gam(src, with_settings, *parsed)) return 1;
  install(*parsed);
  return 0;
}

int gam_load(const char* path, bool with_settings) {
  std::unique_ptr<dos::File> f = dos::File::open(path, "rb");
  if (!f) return -1;
  auto parsed = std::make_unique<ParsedGam>();
  FileSource src(*f);
  const int r = parse_gam(src, with_settings, *parsed);
  // Taken before closing; a parse refusal is reported first, and a read error refuses a file that
  // otherwise parsed.
  const bool read_error = f->error();
  f->close();
  if (r) return 1;
  if (read_error) return refuse("a read error");
  install(*parsed);
  return 0;
}

int gam_is_own(const char* path) {
  std::unique_ptr<dos::File> f = dos::File::open(path, "rb");
  if (!f) return 0;
  uint8_t magic[4];
  if (f->read(magic, 4) != 4) return 0;
  return LeReader(magic, 4).u32() == kGamMagic ? 1 : 0;
}

const char* gam_read_description(const char* path) {
  std::unique_ptr<dos::File> f = dos::File::open(path, "rb");
  if (!f) return nullptr;
  // The header is 8 bytes and the description follows it directly.
  uint8_t head[8 + kGamDescriptionSize];
  if (f->read(head, sizeof head) != sizeof head) return nullptr;
  LeReader r(head, sizeof head);
  if (r.u32() != kGamMagic) return nullptr;
  // Skips the current entry (2 bytes) and the set-up flag (1 byte) to reach the version.
  r.skip(3);
  // Only version 2 has a description.
  if (r.u8() != 2) return nullptr;
  r.bytes(g_read_description, kGamDescriptionSize);
  // Forced NUL so a description without one still ends inside the buffer.
  g_read_description[kGamDescriptionSize - 1] = 0;
  return g_read_description;
}
