/*
 * Tests sound output on the headless platform, whose virtual clock and capture buffer let playback
 * be timed and checked byte for byte. The SoundCard fixture restarts the headless platform and
 * sets BLASTER before each test. Afterwards it clears the driver image, the loaded VOC data, the
 * sound state and the platform, in that order. Tests write VOC files built by make_voc into a
 * temporary game directory and load them. They then run sound_timer_callback from a timer at
 * kSoundTickRate by advancing the virtual clock, and compare the captured bytes or the sound state
 * with what is expected.
 */
#include "release/sound_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "release/voc_file.h"
#include "support/temp_game_dir.h"
#include "system/tick_counter.h"

namespace {

// A fixed linear congruential sequence, so the same seed always gives the same bytes; each byte is
// 1 + x % 255, so it lies in 1..255 and is never 0.
std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(1 + (seed >> 16) % 255);
  }
  return out;
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SoundCard : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::shutdown();
    ASSERT_TRUE(platform::init(platform::Backend::Headless)) << platform::last_error();
    // Without this variable sound_setup finds no card (see WithoutBlasterThereIsNoCard), so every
    // fixture test that calls sound_setup depends on it.
    setenv("BLASTER", "A220 I5 D1 T4", 1);
  }
  void TearDown() override {
    unsetenv("BLASTER");
    set_sound_driver_image(nullptr);
    release_voc_data();
    sound_shutdown();
    platform::shutdown();
  }
  // Feeds the loaded sound at 36 Hz until every buffer has played (at most `limit_ms`).
  void play_loaded_sound(uint32_t limit_ms) {
    int slot = allocate_timer(sound_timer_callback);
    ASSERT_GE(slot, 0);
    tick_counter = 0;
    sound.tick_rate = kSoundTickRate;
    set_timer_frequency(slot, kSoundTickRate);
    start_timer(slot);
    sound.output_enabled = true;
    // Stops early only once end_of_sound is set and sound_buffers_played reports true; otherwise
    // it runs to the limit, for example 2000 steps of 10 ms for 20000.
    for (uint32_t ms = 0; ms < limit_ms && !(sound.end_of_sound && sound_buffers_played()); ms += 10)
      platform::headless::advance_ms(10);
  }
  // Files are written here under "DATAFILE/..." and loaded by the backslash name "DATAFILE\\...".
  test_support::TempGameDir dir;
};

TEST(SoundCardQueue, PlaysOnTheVirtualClockAndOwesNoTimeForSilence) {
  platform::shutdown();
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  // Opened at 1000, the queue plays one byte per virtual millisecond: 500 ms gives 500 bytes
  // played.
  ASSERT_TRUE(platform::sound_open(1000));
  std::vector<uint8_t> first = noise(1000, 1);
  EXPECT_EQ(platform::sound_write(first.data(), first.size()), first.size());
  platform::headless::advance_ms(500);
  EXPECT_EQ(platform::sound_played(), 500u);
  platform::headless::advance_ms(2000);  // 500 ms of sound, then 1.5 s of silence
  // After 2500 ms only the 1000 written bytes count; the 1.5 s of silence is not carried over, so
  // the next write does not play in a rush.
  EXPECT_EQ(platform::sound_played(), 1000u);
  std::vector<uint8_t> second = noise(100, 2);
  platform::sound_write(second.data(), second.size());
  platform::headless::advance_ms(50);  // the new samples start when written
  EXPECT_EQ(platform::sound_played(), 1050u);
  platform::headless::advance_ms(50);
  std::vector<uint8_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_EQ(platform::headless::sound_capture(), all);
  // The queue holds what fits and no more.
  std::vector<uint8_t> big(platform::kSoundQueueBytes + 10, 7);
  EXPECT_EQ(platform::sound_write(big.data(), big.size()), platform::kSoundQueueBytes);
  platform::sound_close();
  EXPECT_EQ(platform::sound_write(big.data(), 1), 0u);
  platform::shutdown();
}

// Each token is one letter (either case) and a number, with tokens one space apart. A result of 1
// means every token read parsed, and 0 means a bad number. Fields parsed before the failure keep
// their values, as in "A220 I" leaving port 0x220. Unknown letters such as T are skipped, and an
// empty string yields 1 with nothing set.
TEST(Blaster, TokensOneSpaceApart) {
  struct Case {
    const char* text;
    int result;
    uint32_t port, irq, dma;
  };
  const Case cases[] = {
      {"A220 I5 D1 T4", 1, 0x220, 5, 1},
      {"a240 i7 d3", 1, 0x240, 7, 3},
      {"A220  I5 D1", 1, 0x220, 0, 1},  // two spaces: the I token is not read
      {"T6 A280", 1, 0x280, 0, 0},
      {"", 1, 0, 0, 0},
      {"AXY I5", 0, 0, 0, 0},
      {"A220 I", 0, 0x220, 0, 0},
      {"A220 Dx", 0, 0x220, 0, 0},
  };
  for (const Case& c : cases) {
    // The expected zeros for fields the text never sets rely on io starting with port, irq and dma
    // at zero.
    DriverInfoBlock io;
    EXPECT_EQ(parse_blaster_text(c.text, io), c.result) << c.text;
    EXPECT_EQ(io.port, c.port) << c.text;
    EXPECT_EQ(io.irq, c.irq) << c.text;
    EXPECT_EQ(io.dma, c.dma) << c.text;
  }
}

TEST_F(SoundCard, WithoutBlasterThereIsNoCard) {
  unsetenv("BLASTER");
  EXPECT_EQ(sound_setup(), 0);
  EXPECT_FALSE(platform::sound_is_open());
}

// The captured card output is the VOC file's samples, byte for byte, also the last buffer's.
TEST_F(SoundCard, CapturedPcmEqualsTheSourceSamples) {
  std::vector<uint8_t> with_blocks = make_voc(noise(5000, 3));
  with_blocks.pop_back();  // the terminator: a continuation and a silence block follow
  std::vector<uint8_t> more = noise(300, 4);
  with_blocks.insert(with_blocks.end(), {2, uint8_t(more.size()), uint8_t(more.size() >> 8), 0});
  with_blocks.insert(with_blocks.end(), more.begin(), more.end());
  with_blocks.insert(with_blocks.end(), {3, 3, 0, 0, 49, 0, 210});  // 50 samples of silence
  with_blocks.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // The sample counts sit just under one and two multiples of kSoundBufferSize, and one case spans
  // about three seconds, so partial and full final buffers are both played out.
  const Case cases[] = {
      {"three seconds", make_voc(noise(3 * kSoundSamplesPerSecond + 123, 5))},
      {"one buffer", make_voc(noise(kSoundBufferSize - 40, 6))},
      {"exactly two buffers", make_voc(noise(2 * kSoundBufferSize - 32, 7))},
      {"continuation and silence", with_blocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::headless::clear_sound_capture();
    dir.write("DATAFILE/s.voc", as_text(c.file));
    ASSERT_EQ(sound_setup(), 1);
    ASSERT_EQ(load_voc_file("DATAFILE\\s.voc"), LoadResult::Loaded);
    play_loaded_sound(20000);
    EXPECT_TRUE(sound.end_of_sound);
    std::optional<VocSound> voc = read_voc(c.file);
    ASSERT_TRUE(voc);
    // read_voc decodes the same file independently, so the capture must match its samples exactly,
    // including the final partial buffer.
    EXPECT_EQ(platform::headless::sound_capture(), voc->samples);
    release_voc_data();
    sound_shutdown();
  }
}

TEST_F(SoundCard, ASoundOfOneBufferIsFedOnceAndEndsOnTheNextTick) {
  dir.write("DATAFILE/s.voc", as_text(make_voc(noise(1000, 8))));
  ASSERT_EQ(sound_setup(), 1);
  ASSERT_EQ(load_voc_file("DATAFILE\\s.voc"), LoadResult::Loaded);
  int slot = allocate_timer(sound_timer_callback);
  set_timer_frequency(slot, kSoundTickRate);
  start_timer(slot);
  sound.output_enabled = true;
  // The counter is cleared after the timer starts, so the two waits below count exactly one and
  // then two callback ticks.
  tick_counter = 0;
  while (tick_counter < 1) platform::wait_for_interrupt();
  // All 1000 samples fit in one refill; end_of_sound is only raised on the following tick.
  EXPECT_EQ(sound.refills, 1u);
  EXPECT_FALSE(sound.end_of_sound);
  while (tick_counter < 2) platform::wait_for_interrupt();
  EXPECT_TRUE(sound.end_of_sound);
}

TEST_F(SoundCard, MixingLimitsAndCutsAtTheEnd) {
  dir.write("DATAFILE/s.voc", as_text(make_voc(std::vector<uint8_t>(40000, 128))));
  ASSERT_EQ(load_voc_file("DATAFILE\\s.voc"), LoadResult::Loaded);
  // Nothing fed and no tick since: the mix lands a second ahead of the play position, at the
  // file's first byte.
  sound.tick_rate = kSoundTickRate;
  tick_counter = 0;
  sound.last_refill_tick = 0;
  ASSERT_EQ(sound_play_position(), -kSoundSamplesPerSecond);
  struct Case { uint8_t sound, sample, mixed; };
  // The expectations follow sound + sample − 128, clamped to 1..255. For example, 200 + 100 − 128
  // = 172, 0 + 0 − 128 clamps to 1, and 255 + 255 − 128 clamps to 255.
  const Case cases[] = {{255, 255, 255}, {0, 0, 1}, {128, 77, 77}, {200, 100, 172}, {10, 20, 1}};
  std::vector<uint8_t> sample;
  for (size_t k = 0; k < std::size(cases); ++k) {
    sound.voc[k] = cases[k].sound;
    sample.push_back(cases[k].sample);
  }
  mix_insert_sample(sample.data(), uint32_t(sample.size()));
  for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(sound.voc[k], cases[k].mixed) << k;
  // Two bytes before the end: only two bytes are mixed.
  sound.fed = uint32_t(sound.voc.size() - 2);
  std::vector<uint8_t> before = sound.voc;
  const uint8_t five[] = {200, 200, 200, 200, 200};
  mix_insert_sample(five, 5);
  ASSERT_EQ(sound.voc.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end() - 2, sound.voc.begin()));
  EXPECT_EQ(sound.voc[sound.voc.size() - 2], 200);
  // The terminator mixed with 200 gives 200 + 0 − 128 = 72.
  EXPECT_EQ(sound.voc.back(), 72);  // the terminator byte, 0
  // At the end nothing is mixed.
  sound.fed = uint32_t(sound.voc.size());
  before = sound.voc;
  mix_insert_sample(five, 5);
  EXPECT_EQ(sound.voc, before);
}

TEST_F(SoundCard, EscapeWhileLoadingAbandonsTheLoad) {
  dir.write("DATAFILE/s.voc", as_text(make_voc(noise(50000, 9))));
  // The Space is read and ignored; the Esc that follows abandons the load and leaves data empty.
  platform::headless::push_key(platform::key_from_name("Space"));
  platform::headless::push_key(platform::key_from_name("Esc"));
  std::vector<uint8_t> data;
  EXPECT_EQ(load_file_with_escape("DATAFILE\\s.voc", data), LoadResult::Escaped);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(load_file_with_escape("DATAFILE\\none.voc", data), LoadResult::Failed);
  // With no Esc left in the key queue, this load completes, and the same seed rebuilds a file of
  // identical size.
  EXPECT_EQ(load_file_with_escape("DATAFILE\\s.voc", data), LoadResult::Loaded);
  EXPECT_EQ(data.size(), make_voc(noise(50000, 9)).size());
}

}  // namespace
