/*
 * Plays a list of FLI/FLC films in the 320 x 200 mode, optionally with a VOC sound and its .seq
 * file of synchronisation points. play_animation_sequence loads the sound and .seq, then starts a
 * tick source. That is the sound timer at kSoundTickRate, or the hooked tick counter at
 * kSilentTickRate when there is no sound or no free timer slot. It then runs play_fli_file on each
 * film. Each frame is read, waited for, decoded and shown, and then the sync points are checked:
 * frame points mix insert samples, and position points cut the film. After the films, the rest of
 * the sound is played out and released.
 */
#include "release/animation.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "release/sound_playback.h"
#include "system/program_exit.h"
#include "system/tick_counter.h"
#include "system/timer_slots.h"
#include "ui/fli_film.h"

AnimationState animation;

namespace {

// Null means no callbacks are made.
AnimationObserver* observer = nullptr;

// A tick counter that has not moved for this long (platform time) is taken as a dead timer: the
// film or the wait for the sound ends instead of hanging.
constexpr uint64_t kDeadTimerMs = 2000;
// The sound is waited for while the driver takes a buffer at least this often.
constexpr uint32_t kSoundStallSeconds = 3;
constexpr uint8_t kOverscanRegister = 0x31;
constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint16_t kInputStatusPort = 0x3DA;

// The paths are relative to the CD root and use DOS backslashes. Each sequence is exactly two
// films.
const char* const kTitleFilms[] = {"DATAFILE\\title1.fli", "DATAFILE\\title2.fli"};
const char* const kClosingFilms[] = {"DATAFILE\\extro1.fli", "DATAFILE\\extro2.fli"};
constexpr const char* kTitleSound = "DATAFILE\\sound1.voc";
constexpr const char* kClosingSound = "DATAFILE\\sound2.voc";

uint32_t ticks() { return tick_counter.load(); }

// Waits for ticks until `done` holds; false when the timer stopped ticking (or the user closed
// the window).
template <typename Done>
bool wait_ticks(Done done) {
  // The dead-timer clock restarts whenever the counter moves, so only a standstill ends the wait.
  // If ticks arrive at 0 ms and 1500 ms and then stop, the wait fails just after 3500 ms.
  uint32_t last = ticks();
  uint64_t since = platform::milliseconds();
  while (!done()) {
    if (platform::quit_requested()) return false;
    platform::wait_for_interrupt();
    if (ticks() != last) {
      last = ticks();
      since = platform::milliseconds();
    } else if (platform::milliseconds() - since > kDeadTimerMs) {
      return false;
    }
  }
  return true;
}

// Root "D:" and DATAFILE\title1.fli give D:\DATAFILE\title1.fli.
std::string cd_path(std::string_view cd_root, const char* name) {
  return std::string(cd_root) + "\\" + name;
}

void play_sequence_from(uint8_t cd_drive, std::string_view cd_root, const char* const (&films)[2],
                        const char* sound_name, SeqOverflow overflow) {
  if (cd_drive == kNoCdDrive) return;
  std::vector<std::string> paths = {cd_path(cd_root, films[0]), cd_path(cd_root, films[1])};
  std::string sound_path = cd_path(cd_root, sound_name);
  // An offset of 0 enables sound output as soon as the first frame is waited for.
  play_animation_sequence(paths, &sound_path, 0, overflow);
}

bool user_key() {
  // A quit request counts as a key. A real key is read so that it is not seen again.
  if (platform::quit_requested()) return true;
  if (!platform::key_available()) return false;
  platform::key_read();
  return true;
}

void show_picture(FliPicture& picture) {
  // The palette and border are touched only when the decoder flagged a change. The flags are
  // cleared so the next frame does not repeat the work.
  if (picture.dac_changed) {
    platform::set_palette(0, 256, picture.dac.data());
    picture.dac_changed = false;
  }
  if (picture.border_reset) {
    // Reading the input status port resets the attribute controller's index/data flip-flop. The
    // first write then selects the overscan register, and the second sets the border to colour 0.
    platform::port_in(kInputStatusPort);
    platform::port_out(kAttributePort, kOverscanRegister);
    platform::port_out(kAttributePort, 0);
    picture.border_reset = false;
  }
  platform::mark_dirty();
  platform::present();
}

void count_frame() {
  ++animation.frames_this_second;
  ++animation.frames_shown;
  // Once tick_rate ticks have passed since second_start, that second's count becomes
  // frames_per_second. play_fli_file sets second_start again when frames_this_second is back at 0.
  if (ticks() - animation.second_start >= animation.tick_rate) {
    animation.frames_per_second = animation.frames_this_second;
    animation.frames_this_second = 0;
  }
}

// Output starts once the sound offset is reached; with a negative offset the pictures wait
// that long after the sound.
bool wait_for_frame_time(uint32_t last_frame_tick, uint32_t interval) {
  // Milliseconds since the counter was zeroed: 36 ticks at a rate of 18 give 2000 ms.
  auto ms = [] { return int64_t(ticks()) * 1000 / animation.tick_rate; };
  return wait_ticks([&] {
    // Sound output is switched on as a side effect of the wait once the offset is reached, and it
    // stays on.
    if (animation.has_sound && ms() >= animation.sound_offset_ms) sound.output_enabled = true;
    // A frame is due interval ticks after the last one. With a negative offset, frames also wait
    // for -offset ms: -500 holds the pictures until 500 ms.
    if (ticks() - last_frame_tick < interval) return false;
    return !(animation.has_sound && animation.sound_offset_ms < 0 &&
             ms() < -int64_t(animation.sound_offset_ms));
  });
}

// sample_loader reads seq_loading_path, which read_seq_file sets just before parsing.
bool sample_loader(const std::string& name);
std::string seq_loading_path;

bool sample_loader(const std::string& name) {
  std::vector<uint8_t> data;
  // Each sample is appended, so its index is the order in which the parser loaded it. Any result
  // but Loaded fails the sample.
  if (load_file_with_escape(insert_sample_path(seq_loading_path, name), data) != LoadResult::Loaded)
    return false;
  animation.insert_samples.push_back(std::move(data));
  return true;
}

// Sound set up and loaded, and its .seq file read. False when the sequence is to be skipped
// (Esc while loading; a bad .seq file where the program must not end).
bool start_sound(const std::string& sound_path, SeqOverflow overflow) {
  // has_sound becomes true only when setup, the VOC load and the .seq read all succeed.
  animation.has_sound = false;
  LoadResult load = LoadResult::Failed;
  if (sound_setup() && (load = load_voc_file(sound_path)) == LoadResult::Loaded) {
    std::optional<std::string> fault = read_seq_file(sound_path);
    if (!fault) {
      animation.has_sound = true;
      return true;
    }
    release_voc_data();
    sound_shutdown();
    animation.insert_samples.clear();
    if (overflow == SeqOverflow::SkipSequence) return false;
    platform::set_video_mode(platform::VideoMode::Text);
    fatal_error(fault->c_str());
  }
  release_voc_data();
  sound_shutdown();
  // Without sound the films still play. Only Esc while loading skips the sequence, and load stays
  // Failed if sound_setup fails.
  return load != LoadResult::Escaped;
}

bool start_ticks() {
  if (animation.has_sound) {
    // With no free timer slot, the sound is dropped and the silent tick counter is used instead.
    int slot = allocate_timer(sound_timer_callback);
    if (slot >= 0) {
      // The counter is zeroed before the timer starts, so ticks count from 0.
      tick_counter = 0;
      set_timer_frequency(slot, kSoundTickRate);
      animation.tick_rate = kSoundTickRate;
      sound.tick_rate = kSoundTickRate;
      sound.end_of_sound = false;
      start_timer(slot);
      return true;
    }
    release_voc_data();
    sound_shutdown();
    animation.has_sound = false;
  }
  hook_tick_counter();
  animation.tick_rate = kSilentTickRate;
  sound.tick_rate = kSilentTickRate;
  return false;
}

// The rest of the sound, played to its end: the feed's last buffer too. A driver that stops
// taking buffers (or a timer that stops) ends the wait.
void finish_sound() {
  // Both waits give up after kSoundStallSeconds worth of ticks: at 18 ticks a second, that is 54
  // ticks without a refill.
  uint32_t stall = kSoundStallSeconds * animation.tick_rate;
  auto stalled = [&] { return ticks() - sound.last_refill_tick.load() > stall; };
  if (sound.output_enabled) {
    // Setting the refill tick to now starts the stall check fresh, not from the last refill during
    // the films.
    sound.last_refill_tick = ticks();
    wait_ticks([&] { return sound.end_of_sound.load() || stalled(); });
    // Once the feed reports its end, its last buffer still has to play. A second wait runs until
    // sound_buffers_played or the stall time.
    if (sound.end_of_sound) {
      uint32_t since = ticks();
      wait_ticks([&] { return sound_buffers_played() || ticks() - since > stall; });
    }
  }
  // Cleanup runs in every case, including when output was never enabled.
  sound.output_enabled = false;
  release_voc_data();
  sound_shutdown();
  animation.insert_samples.clear();
}

}  // namespace

void set_animation_observer(AnimationObserver* o) { observer = o; }

void play_title_sequence(uint8_t cd_drive, std::string_view cd_root) {
  play_sequence_from(cd_drive, cd_root, kTitleFilms, kTitleSound, SeqOverflow::Fatal);
}

// The exit routine runs it: a quit request (the window closed) has served its purpose by now,
// and only a new one ends the films.
void play_closing_sequence(uint8_t cd_drive, std::string_view cd_root) {
  platform::clear_quit_request();
  play_sequence_from(cd_drive, cd_root, kClosingFilms, kClosingSound, SeqOverflow::SkipSequence);
}

void play_animation_sequence(const std::vector<std::string>& films, const std::string* sound_path,
                             int32_t sound_offset_ms, SeqOverflow overflow) {
  // An empty list does nothing, not even switch the mode.
  if (films.empty()) return;
  platform::set_video_mode(platform::VideoMode::Vga320);
  sound.output_enabled = false;
  animation.has_sound = false;
  animation.seq = SeqFile{};
  animation.insert_samples.clear();
  // A null sound_path plays silent films. A failed start returns to text mode without playing
  // anything.
  if (sound_path && !start_sound(*sound_path, overflow)) {
    platform::set_video_mode(platform::VideoMode::Text);
    return;
  }
  animation.sound_offset_ms = sound_offset_ms;
  start_ticks();
  animation.frames_shown = 0;
  animation.frames_this_second = 0;
  // frames_per_second stays at the nominal 18 until a full second has been counted.
  // check_synch_points uses it as its look-ahead.
  animation.frames_per_second = kFramesPerSecond;
  bool stopped = false;
  for (const std::string& path : films) {
    auto file = dos::File::open(path, "rb");
    // A film that will not open ends the list early, but the sound is still finished.
    if (!file) break;
    int result = play_fli_file(*file, 0);
    file->close();
    if (result == 1) {
      stopped = true;
      break;
    }
  }
  if (animation.has_sound) {
    // Stopping with a key clears output_enabled, so finish_sound skips both waits and only
    // releases.
    if (stopped) sound.output_enabled = false;
    finish_sound();
  } else {
    // has_sound is false here whenever start_ticks hooked the tick counter, so each hook is
    // undone.
    unhook_tick_counter();
  }
  platform::set_video_mode(platform::VideoMode::Text);
}

std::vector<uint8_t> read_fli_frame(dos::File& file) {
  uint8_t head[kFliFrameHeaderSize];
  if (file.read(head, sizeof head) != sizeof head) return {};
  // The frame header is little-endian: bytes 0-3 hold the size (header included) and bytes 4-5 the
  // magic.
  uint16_t magic = uint16_t(head[4] | head[5] << 8);
  uint32_t size = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                  uint32_t(head[3]) << 24;
  long at = file.tell();
  // The size is checked against the bytes left in the file before any allocation. Sizes below the
  // header size are rejected before the subtraction can wrap.
  if (magic != kFliFrameMagic || size < kFliFrameHeaderSize || at < 0 ||
      size - kFliFrameHeaderSize > file.size() - uint32_t(at))
    return {};
  std::vector<uint8_t> frame(size);
  std::copy(head, head + sizeof head, frame.begin());
  size_t rest = size - kFliFrameHeaderSize;
  if (file.read(frame.data() + kFliFrameHeaderSize, rest) != rest) return {};
  ++animation.frames_read;
  return frame;
}

namespace {

bool start_film(dos::File& file, int frames, FliPicture& picture) {
  animation.frames_read = 0;
  uint8_t head[kFliHeaderSize];
  // The film is read from its start. For FLC the first frame's offset comes from the header, and
  // for FLI the frames follow the header directly.
  if (!file.seek(0, SEEK_SET) || file.read(head, sizeof head) != sizeof head) return false;
  std::optional<FliHeader> header = read_fli_header(head);
  if (!header) return false;
  animation.flc = header->flc;
  // A nonzero frames argument overrides the header's count.
  animation.total_frames = frames != 0 ? frames : header->frames;
  picture = FliPicture::centred(platform::framebuffer(), header->width, header->height);
  animation.left = picture.left;
  animation.top = picture.top;
  animation.width = picture.width;
  animation.height = picture.height;
  // picture.dac starts as the current palette.
  platform::get_palette(0, 256, picture.dac.data());
  return !header->flc || file.seek(long(header->first_frame), SEEK_SET);
}

// After the last frame the position cursor moves past the frame points already taken.
void skip_passed_position_points() {
  const std::vector<SynchPoint>& points = animation.seq.points;
  if (animation.position_cursor >= points.size()) return;
  // The scan starts at frame_cursor, so position points before it are treated as passed.
  size_t i = animation.frame_cursor;
  while (i < points.size() && points[i].frame != kPositionPoint) ++i;
  animation.position_cursor = i;
}

int end_film(int result) {
  if (observer) observer->film_ended(result, animation.frames_read);
  return result;
}

}  // namespace

int play_fli_file(dos::File& file, int frames) {
  FliPicture picture;
  if (!start_film(file, frames, picture)) return end_film(1);
  // Keys pressed before the film are dropped so they do not end it at once.
  platform::key_flush();
  // Each film restarts the counter, so pacing and the sound offset count from this film's start.
  tick_counter = 0;
  // The refill tick counts on the same counter: it starts again with it, so the play position
  // does not jump back by the ticks of the film before.
  if (animation.has_sound) sound.last_refill_tick = 0;
  // Integer division: a tick rate not divisible by 18 is rounded down to whole ticks per frame.
  uint32_t interval = animation.tick_rate / kFramesPerSecond;
  uint32_t last_frame_tick = 0;
  while (animation.frames_read < animation.total_frames) {
    if (user_key()) return end_film(1);
    if (animation.frames_this_second == 0) animation.second_start = ticks();
    std::vector<uint8_t> frame = read_fli_frame(file);
    if (frame.empty()) return end_film(1);
    // The frame is read before the wait, so file time falls inside the wait.
    if (!wait_for_frame_time(last_frame_tick, interval)) return end_film(1);
    last_frame_tick = ticks();
    bool good = decode_fli_frame(picture, frame);
    // A frame that failed to decode is still shown and counted before the film ends.
    show_picture(picture);
    count_frame();
    if (observer) observer->frame_shown(animation.frames_shown);
    if (!good) return end_film(1);
    // Reaching a position point cuts this film with result 0, so the next film still plays.
    if (animation.has_sound && check_synch_points() == 1) return end_film(0);
  }
  if (animation.has_sound) skip_passed_position_points();
  return end_film(0);
}

std::optional<std::string> read_seq_file(std::string_view sound_path) {
  // Everything is cleared first, so a missing .seq file leaves an empty sequence and no error.
  animation.insert_samples.clear();
  animation.seq = SeqFile{};
  animation.frame_cursor = animation.position_cursor = 0;
  std::optional<std::string> path = seq_path_for_sound(sound_path);
  if (!path) return std::nullopt;
  auto file = dos::File::open(*path, "rt");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[1024];
  for (size_t n; (n = file->read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  file->close();
  seq_loading_path = *path;
  // On a fault, the partial points and samples are discarded.
  std::optional<std::string> fault = parse_seq_text(text, animation.seq, sample_loader);
  if (fault) {
    animation.seq = SeqFile{};
    animation.insert_samples.clear();
    return fault;
  }
  animation.frame_cursor = first_frame_point(animation.seq);
  animation.position_cursor = first_position_point(animation.seq);
  return std::nullopt;
}

namespace {

// Returns the next point of the wanted kind after from, or points.size() when there is none. Both
// kinds are interleaved in one list.
size_t next_point(size_t from, bool position) {
  const std::vector<SynchPoint>& points = animation.seq.points;
  size_t i = from + 1;
  while (i < points.size() && (points[i].frame == kPositionPoint) != position) ++i;
  return i;
}

}  // namespace

int check_synch_points() {
  const std::vector<SynchPoint>& points = animation.seq.points;
  if (points.empty()) return 0;
  // Frame points fire frames_per_second frames early: with 100 frames shown at 18 a second, a
  // point at frame 118 fires now.
  if (animation.frame_cursor < points.size() &&
      animation.frames_shown + animation.frames_per_second >= points[animation.frame_cursor].frame) {
    int32_t sample = points[animation.frame_cursor].value;
    // A sample number out of range advances the cursor without mixing anything.
    if (sample >= 0 && size_t(sample) < animation.insert_samples.size()) {
      const std::vector<uint8_t>& s = animation.insert_samples[size_t(sample)];
      if (observer) observer->sample_mixed(sample, sound_play_position());
      mix_insert_sample(s.data(), uint32_t(s.size()));
    }
    animation.frame_cursor = next_point(animation.frame_cursor, false);
  }
  // Each call handles at most one frame point and one position point.
  if (animation.position_cursor < points.size() &&
      sound_play_position() >= points[animation.position_cursor].value) {
    animation.position_cursor = next_point(animation.position_cursor, true);
    return 1;
  }
  return 0;
}
