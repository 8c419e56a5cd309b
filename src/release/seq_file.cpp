/*
 * Parses .seq text into a SeqFile. The text is cut into lines the way a fixed-size line reader
 * would cut them. Each line is trimmed, then read either as a "file=" sample line or as two
 * integers that make a synch point. Lines that fit neither are dropped and take no table place.
 * Going past either table returns the fatal message instead. Helpers derive the .seq path from a
 * sound path and a sample's path from the .seq path, and find the first point of each kind.
 */
#include "release/seq_file.h"

#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view kFileKeyword = "file=";
constexpr std::string_view kTooManySamples = "Too many insert samples in .seq file";
constexpr std::string_view kTooManyPoints = "Too many synch points in .seq file";

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view drop_leading_blanks(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

// Trailing blanks and the CR of a CR LF line are not part of a name.
std::string_view drop_trailing_space(std::string_view s) {
  while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Compares each character in lower case against the lower-case keyword, so "FILE=" and "File="
// match too.
bool starts_with_keyword(std::string_view line) {
  if (line.size() < kFileKeyword.size()) return false;
  for (size_t i = 0; i < kFileKeyword.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != kFileKeyword[i]) return false;
  return true;
}

// Reads "%d" the way scanf does: leading white space, a sign, digits. Values outside 32 bits
// are unreadable.
bool read_number(std::string_view& s, int32_t& out) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars fails on an empty rest, on a non-digit and on an out-of-range value, and any of
  // these makes the line unreadable; a second '+' is not accepted.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(end - s.data()));
  return true;
}

// The lines as a 600-byte line reader gives them: at most kSeqLineMax characters each, a longer
// line continuing as the next one.
std::vector<std::string_view> seq_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    size_t length = newline == std::string_view::npos ? text.size() : newline;
    // Example: a 1,300-character line with no newline gives pieces of 599, 599 and 102 characters;
    // only the last piece consumes the newline.
    if (length > kSeqLineMax) {
      lines.push_back(text.substr(0, kSeqLineMax));
      text.remove_prefix(kSeqLineMax);
      continue;
    }
    lines.push_back(text.substr(0, length));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
  }
  return lines;
}

}  // namespace

bool bare_sample_name(std::string_view name) {
  // The name is later joined to the .seq file's directory, so anything that could step out of it
  // or name a drive is refused.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':' || c == '\0') return false;
  return true;
}

std::optional<std::string> parse_seq_text(std::string_view text, SeqFile& seq,
                                          bool (*sample_loaded)(const std::string&)) {
  seq = SeqFile{};
  for (std::string_view raw : seq_lines(text)) {
    std::string_view line = drop_trailing_space(drop_leading_blanks(raw));
    if (line.empty()) continue;
    if (starts_with_keyword(line)) {
      // The limit is checked before the name is vetted, so a fourth file= line is fatal even if
      // its name would have been skipped.
      if (static_cast<int>(seq.sample_names.size()) >= kMaxInsertSamples)
        return std::string(kTooManySamples);
      std::string name(drop_leading_blanks(line.substr(kFileKeyword.size())));
      if (!bare_sample_name(name)) continue;
      if (sample_loaded && !sample_loaded(name)) continue;  // the next one takes its number
      seq.sample_names.push_back(std::move(name));
      continue;
    }
    SynchPoint point;
    std::string_view rest = line;
    // Text after the two numbers is ignored; a line holding one number, or "12 abc", is skipped as
    // unreadable.
    if (!read_number(rest, point.frame) || !read_number(rest, point.value)) continue;
    // The limit is checked only after a line reads as a point, so blank and unreadable lines never
    // count toward the 20.
    if (static_cast<int>(seq.points.size()) >= kMaxSynchPoints) return std::string(kTooManyPoints);
    seq.points.push_back(point);
  }
  return std::nullopt;
}

std::optional<std::string> seq_path_for_sound(std::string_view sound_path) {
  // No extension is checked: "A\SOUND1.VOC" keeps "A\SOUND1." and gets "seq" appended, and "ABC"
  // becomes "seq".
  if (sound_path.size() < 3) return std::nullopt;
  std::string path(sound_path.substr(0, sound_path.size() - 3));
  return path + "seq";
}

std::string insert_sample_path(std::string_view seq_path, std::string_view name) {
  // Only backslashes count as separators; a path without one gives the name alone.
  size_t slash = seq_path.rfind('\\');
  std::string dir = slash == std::string_view::npos ? std::string() : std::string(seq_path.substr(0, slash + 1));
  return dir + std::string(name);
}

// Position points have frame -1; this skips them and returns the index of the first point with any
// other frame.
size_t first_frame_point(const SeqFile& seq) {
  size_t i = 0;
  while (i < seq.points.size() && seq.points[i].frame == kPositionPoint) ++i;
  return i;
}

size_t first_position_point(const SeqFile& seq) {
  size_t i = 0;
  while (i < seq.points.size() && seq.points[i].frame != kPositionPoint) ++i;
  return i;
}
