#include "release/animation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "release/sound_playback.h"
#include "release/voc_file.h"
#include "support/film_builder.h"
#include "support/temp_game_dir.h"

namespace {

using test_support::SimpleFilm;

constexpr size_t kVocSampleStart = 32;  // header, block head and the block's two parameters

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Recorder : AnimationObserver {
  struct Film { int result, frames; };
  std::vector<int32_t> positions;  // the play position after each frame
  std::vector<Film> films;
  std::vector<std::pair<int, int32_t>> mixes;  // sample, play position
  std::vector<int> mixed_at_frame;
  void frame_shown(int) override { positions.push_back(sound_play_position()); }
  void sample_mixed(int sample, int32_t position) override {
    mixes.emplace_back(sample, position);
    mixed_at_frame.push_back(animation.frames_shown);
  }
  void film_ended(int result, int frames) override { films.push_back({result, frames}); }
};

class FilmSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::shutdown();
    ASSERT_TRUE(platform::init(platform::Backend::Headless)) << platform::last_error();
    setenv("BLASTER", "A220 I5 D1", 1);
    set_animation_observer(&recorder);
  }
  void TearDown() override {
    set_animation_observer(nullptr);
    set_sound_driver_image(nullptr);
    unsetenv("BLASTER");
    platform::shutdown();
  }
  void write_sound(const std::vector<uint8_t>& samples, const std::string& seq = std::string()) {
    dir.write("DATAFILE/sound1.voc", as_text(make_voc(samples)));
    if (!seq.empty()) dir.write("DATAFILE/sound1.seq", seq);
  }
  void play(std::vector<std::string> films) {
    std::string sound_path = "DATAFILE\\sound1.voc";
    start_ms = platform::milliseconds();
    play_animation_sequence(films, &sound_path, 0, SeqOverflow::SkipSequence);
    elapsed_ms = platform::milliseconds() - start_ms;
  }
  test_support::TempGameDir dir;
  Recorder recorder;
  uint64_t start_ms = 0, elapsed_ms = 0;
};

// A position point at sample 43,478 cuts the first film when the sound has reached two seconds;
// the second film then plays.
TEST_F(FilmSequence, PositionPointCutsTheFilmAtTwoSeconds) {
  write_sound(std::vector<uint8_t>(6 * kSoundSamplesPerSecond, 128), "-1 43478\n");
  dir.write("DATAFILE/a.fli", as_text(SimpleFilm(200)));
  dir.write("DATAFILE/b.fli", as_text(SimpleFilm(10)));
  play({"DATAFILE\\a.fli", "DATAFILE\\b.fli"});
  ASSERT_EQ(recorder.films.size(), 2u);
  EXPECT_EQ(recorder.films[0].result, 0);
  EXPECT_LT(recorder.films[0].frames, 200);
  int cut = recorder.films[0].frames;
  ASSERT_GE(recorder.positions.size(), size_t(cut));
  EXPECT_GE(recorder.positions[cut - 1], 43478);
  EXPECT_LT(recorder.positions[cut - 2], 43478);
  EXPECT_EQ(recorder.films[1].result, 0);
  EXPECT_EQ(recorder.films[1].frames, 10);
  EXPECT_EQ(platform::video_mode(), platform::VideoMode::Text);
}

// Frame point (36, 0): sample 0 is mixed when frames shown + frames per second (18 at the start)
// reach 36, after 18 frames, one second ahead of the play position; the card plays it there.
TEST_F(FilmSequence, FramePointMixesItsSampleEighteenFramesEarly) {
  std::vector<uint8_t> ping;
  for (int i = 0; i < 600; ++i) ping.push_back(uint8_t(1 + (i * 37) % 250));
  dir.write("DATAFILE/ping.raw", as_text(ping));
  dir.write("DATAFILE/secret.raw", as_text(std::vector<uint8_t>(600, 250)));
  // A sample named by a path is left out; the next one becomes sample 0.
  write_sound(std::vector<uint8_t>(4 * kSoundSamplesPerSecond, 128),
              "file=..\\DATAFILE\\secret.raw\n\n  garbage line\nfile= ping.raw\n36 0\n");
  dir.write("DATAFILE/a.fli", as_text(SimpleFilm(60)));
  platform::headless::clear_sound_capture();
  play({"DATAFILE\\a.fli"});
  ASSERT_EQ(recorder.mixes.size(), 1u);
  EXPECT_EQ(recorder.mixes[0].first, 0);
  EXPECT_EQ(recorder.mixed_at_frame[0], 18);
  size_t at = size_t(recorder.mixes[0].second + kSoundSamplesPerSecond) - kVocSampleStart;
  std::vector<uint8_t> expected(4 * kSoundSamplesPerSecond, 128);
  std::copy(ping.begin(), ping.end(), expected.begin() + long(at));
  EXPECT_EQ(platform::headless::sound_capture(), expected);  // the whole sound, mixed once
}

TEST_F(FilmSequence, AKeyDuringTheFirstFilmSkipsTheSecondAndTheSound) {
  write_sound(std::vector<uint8_t>(10 * kSoundSamplesPerSecond, 128));
  dir.write("DATAFILE/a.fli", as_text(SimpleFilm(100)));
  dir.write("DATAFILE/b.fli", as_text(SimpleFilm(10)));
  platform::headless::push_wait_ms(300);
  platform::headless::push_key(platform::key_from_name("Space"));
  play({"DATAFILE\\a.fli", "DATAFILE\\b.fli"});
  ASSERT_EQ(recorder.films.size(), 1u);
  EXPECT_EQ(recorder.films[0].result, 1);
  EXPECT_LE(recorder.films[0].frames, 8);
  EXPECT_LT(elapsed_ms, 1000u);
  EXPECT_FALSE(platform::sound_is_open());
  EXPECT_EQ(platform::video_mode(), platform::VideoMode::Text);
}

// The sequence ends and leaves text mode whatever the films are; a sound is waited for only
// while the films ran to their end.
TEST_F(FilmSequence, MissingEmptyAndBadFilmsNeverHang) {
  dir.write("DATAFILE/empty.fli", "");
  dir.write("DATAFILE/zero.fli", as_text(SimpleFilm(0)));
  std::vector<uint8_t> big = SimpleFilm(1, 320, 200);
  big[8] = uint8_t(321 & 0xFF);
  big[9] = uint8_t(321 >> 8);
  dir.write("DATAFILE/big.fli", as_text(big));
  std::vector<uint8_t> cut = SimpleFilm(5);
  cut.resize(cut.size() - 10);
  dir.write("DATAFILE/cut.fli", as_text(cut));
  struct Case { const char* film; int frames_shown; uint64_t max_ms; };
  const Case cases[] = {
      {"DATAFILE\\none.fli", 0, 100},
      {"DATAFILE\\empty.fli", 0, 100},
      {"DATAFILE\\big.fli", 0, 100},
      {"DATAFILE\\cut.fli", 4, 1000},
      {"DATAFILE\\zero.fli", 0, 100},  // ran to its end at once; output never started
  };
  write_sound(std::vector<uint8_t>(3 * kSoundSamplesPerSecond, 128));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.film);
    play({c.film});
    EXPECT_EQ(animation.frames_shown, c.frames_shown);
    EXPECT_LT(elapsed_ms, c.max_ms);
    EXPECT_EQ(platform::video_mode(), platform::VideoMode::Text);
    EXPECT_FALSE(platform::sound_is_open());
  }
}

// Without BLASTER the films run silently on the 18.2 Hz tick counter.
TEST_F(FilmSequence, WithoutBlasterTheFilmsRunSilently) {
  unsetenv("BLASTER");
  write_sound(std::vector<uint8_t>(3 * kSoundSamplesPerSecond, 128), "-1 100\n");
  dir.write("DATAFILE/a.fli", as_text(SimpleFilm(36)));
  platform::headless::clear_sound_capture();
  play({"DATAFILE\\a.fli"});
  EXPECT_FALSE(animation.has_sound);
  ASSERT_EQ(recorder.films.size(), 1u);
  EXPECT_EQ(recorder.films[0].frames, 36);  // no position point cuts a silent film
  EXPECT_TRUE(platform::headless::sound_capture().empty());
  EXPECT_NEAR(double(elapsed_ms), 36 * 54.9, 120);
  EXPECT_EQ(platform::timer_divisor(), platform::kDefaultDivisor);
}

// The last buffer plays to its end before the card is shut.
TEST_F(FilmSequence, TheSoundPlaysToItsEndAfterTheFilms) {
  std::vector<uint8_t> samples(5 * kSoundSamplesPerSecond + 777);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(1 + i % 200);
  write_sound(samples);
  dir.write("DATAFILE/a.fli", as_text(SimpleFilm(10)));
  platform::headless::clear_sound_capture();
  play({"DATAFILE\\a.fli"});
  EXPECT_EQ(platform::headless::sound_capture(), samples);
  EXPECT_GE(elapsed_ms, 5000u);
  EXPECT_LT(elapsed_ms, 7000u);
}

// A driver that never frees a buffer: the films play, the wait for the sound gives up.
DriverInfoBlock silent_info{200};
const DriverTable kSilentTable = {
    {kDriverDescribe, [](int, std::span<const DriverWord>) { return reinterpret_cast<DriverWord>(&silent_info); }},
    {kDriverDetect, [](int, std::span<const DriverWord>) -> DriverWord { return 1; }},
    {kSoundBufferState, [](int, std::span<const DriverWord>) -> DriverWord { return 0; }},
    {kDriverTableEnd, nullptr},
};
const DriverImage kSilentDriver{&kSilentTable};

TEST_F(FilmSequence, ASilentDriverNeverHangs) {
  set_sound_driver_image(&kSilentDriver);
  write_sound(std::vector<uint8_t>(30 * kSoundSamplesPerSecond, 128));
  dir.write("DATAFILE/a.fli", as_text(SimpleFilm(18)));
  play({"DATAFILE\\a.fli"});
  EXPECT_TRUE(animation.has_sound);
  ASSERT_EQ(recorder.films.size(), 1u);
  EXPECT_EQ(recorder.films[0].frames, 18);
  EXPECT_LT(elapsed_ms, 6000u);
}

// Too many synch points: the closing sequence (inside the exit routine) skips its films; the
// title sequence ends the program with the fatal error. Blank and unreadable lines do not count.
TEST_F(FilmSequence, TooManySynchPoints) {
  std::string seq;
  for (int i = 0; i < 21; ++i) seq += std::to_string(100 + i) + " 0\n";
  dir.make_dir("CD/DATAFILE");
  dos::set_drive_root('D', dir.path() / "CD");
  dir.write("CD/DATAFILE/sound2.voc", as_text(make_voc(std::vector<uint8_t>(20000, 128))));
  dir.write("CD/DATAFILE/sound2.seq", seq);
  dir.write("CD/DATAFILE/extro1.fli", as_text(SimpleFilm(5)));
  play_closing_sequence(3, "D:");
  EXPECT_TRUE(recorder.films.empty());
  EXPECT_EQ(platform::video_mode(), platform::VideoMode::Text);

  std::string fine;
  for (int i = 0; i < 20; ++i) fine += std::to_string(100 + i) + " 0\n\n  \nnot a point\n";
  dir.write("CD/DATAFILE/sound2.seq", fine);
  play_closing_sequence(3, "D:");
  ASSERT_EQ(recorder.films.size(), 1u);
  EXPECT_EQ(animation.seq.points.size(), 20u);
  play_closing_sequence(kNoCdDrive, "D:");
  EXPECT_EQ(recorder.films.size(), 1u);

  dir.write("CD/DATAFILE/sound1.voc", as_text(make_voc(std::vector<uint8_t>(20000, 128))));
  dir.write("CD/DATAFILE/sound1.seq", seq);
  EXPECT_EXIT(play_title_sequence(3, "D:"), ::testing::ExitedWithCode(100), "");
  dos::set_drive_root('D', {});
}

}  // namespace
