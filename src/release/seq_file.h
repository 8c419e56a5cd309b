// The synchronisation file beside a film sequence's sound (its name with "seq" for the last
// three characters): insert samples to mix at given frames, and sound positions at which a
// film is cut.
//   file=NAME     an insert sample, a bare name in the sound's directory
//   F V           a frame point (F >= 0, sample V) or a position point (F = -1, sample V)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxSynchPoints = 20;
constexpr int kMaxInsertSamples = 3;
constexpr size_t kSeqLineMax = 599;
constexpr int32_t kPositionPoint = -1;

struct SynchPoint {
  int32_t frame = 0;
  int32_t value = 0;
};

struct SeqFile {
  std::vector<std::string> sample_names;  // in file order; only names that are bare names
  std::vector<SynchPoint> points;
};

// Reads the text of a .seq file. Blank and unreadable lines are skipped and take no place. A
// sample name with a drive, a directory or ".." in it is left out. Returns the fatal message
// ("Too many insert samples in .seq file" or "Too many synch points in .seq file") when the file
// holds more than the tables take; the caller decides what that ends.
// `sample_loaded` is asked for each name and says whether it loaded: only loaded samples count
// toward the limit and keep their name in sample_names.
std::optional<std::string> parse_seq_text(std::string_view text, SeqFile& seq,
                                          bool (*sample_loaded)(const std::string&) = nullptr);

// "...\SOUND1.VOC" -> "...\SOUND1.seq"; nullopt for a path shorter than three characters.
std::optional<std::string> seq_path_for_sound(std::string_view sound_path);
// The sample's path: the name in place of everything after the last backslash of the .seq path.
std::string insert_sample_path(std::string_view seq_path, std::string_view name);
bool bare_sample_name(std::string_view name);

// The first frame point and the first position point (points.size() when there is none).
size_t first_frame_point(const SeqFile& seq);
size_t first_position_point(const SeqFile& seq);
