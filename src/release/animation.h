// The title and closing films: FLI/FLC films shown one after another in the 320 x 200 mode,
// paced at 18 frames a second by timer ticks, with one VOC sound and its synchronisation file
// (insert samples mixed at given frames, sound positions at which a film is cut). Any key ends
// the films.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "release/seq_file.h"
#include "system/program_settings.h"

constexpr uint32_t kFramesPerSecond = 18;

// What a .seq file with too many entries does: the fatal error, or (inside the exit routine,
// which must not end the program) skipping the sequence.
enum class SeqOverflow { Fatal, SkipSequence };

struct AnimationState {
  uint32_t tick_rate = kFramesPerSecond;
  int total_frames = 0;
  int frames_read = 0;
  bool flc = false;
  int left = 0, top = 0;
  int width = 320, height = 200;
  int frames_shown = 0;         // in the whole sequence
  int frames_this_second = 0;
  uint32_t second_start = 0;
  int frames_per_second = kFramesPerSecond;
  bool has_sound = false;
  int32_t sound_offset_ms = 0;
  std::vector<std::vector<uint8_t>> insert_samples;  // at most kMaxInsertSamples
  SeqFile seq;
  size_t frame_cursor = 0;
  size_t position_cursor = 0;
};

extern AnimationState animation;

// Watches a sequence (tests and tools): each frame as it is shown, each insert sample mixed,
// each film's end.
struct AnimationObserver {
  virtual ~AnimationObserver() = default;
  virtual void frame_shown(int frames_shown) {}
  virtual void sample_mixed(int sample, int32_t play_position) {}
  virtual void film_ended(int result, int frames_read) {}
};
void set_animation_observer(AnimationObserver* observer);

// The two sequences, from the CD root (e.g. "D:"); nothing when cd_drive is kNoCdDrive.
void play_title_sequence(uint8_t cd_drive, std::string_view cd_root);
void play_closing_sequence(uint8_t cd_drive, std::string_view cd_root);

void play_animation_sequence(const std::vector<std::string>& films, const std::string* sound_path,
                             int32_t sound_offset_ms, SeqOverflow overflow = SeqOverflow::Fatal);
// 0 when the film ran to its end or was cut at a position point; 1 when a key ended it or the
// file was bad. frames 0: the header's count.
int play_fli_file(dos::File& file, int frames);
// The next whole frame (header included); empty for a bad or missing frame.
std::vector<uint8_t> read_fli_frame(dos::File& file);
// The fatal message when the file holds too many entries.
std::optional<std::string> read_seq_file(std::string_view sound_path);
int check_synch_points();
