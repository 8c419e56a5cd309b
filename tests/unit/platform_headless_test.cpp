// The headless backend: virtual clock and timer interrupts, scripted input, palette, ports,
// devices, life cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/png_image.h"
#include "support/temp_game_dir.h"

namespace {

// Handler calls are counted here because the timer handler is a plain function with no context.
// SetUp zeroes it before each test.
std::atomic<uint64_t> g_ticks{0};
// This is passed to set_timer_handler. Each call of the handler adds one, so tests compare the
// count with the ticks the virtual clock should have produced.
void count_tick() { g_ticks.fetch_add(1); }

// Each test starts from a freshly initialised headless backend, with console echo off and the tick
// count at zero. TearDown shuts the backend down afterwards.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shutdown comes before init so every test gets the clock at zero and the default divisor. The
    // lifecycle tests show that a shutdown followed by init gives exactly that.
    platform::shutdown();
    ASSERT_TRUE(platform::init(platform::Backend::Headless)) << platform::last_error();
    // console_write output is still recorded while echo is off, as ConsoleIsRecorded relies on. It
    // just stops appearing on the test's own output.
    platform::headless::set_console_echo(false);
    g_ticks = 0;
  }
  void TearDown() override { platform::shutdown(); }
};

// This is the timer input clock in Hz. The tick rate is kPit divided by the divisor, which
// defaults to 65,536.
constexpr uint64_t kPit = 1193182;

TEST_F(Headless, EighteenPointTwoTicksASecondExactlyOverLongSpans) {
  platform::set_timer_handler(count_tick);
  // One step of 1,000,000 ms of virtual time; it fires every tick that falls due inside it.
  platform::headless::advance_ms(1000 * 1000);
  // 1,000 s x 1,193,182 Hz / 65,536 = 18,206.5...: the 18,207th tick is not yet due.
  EXPECT_EQ(g_ticks.load(), 1000ull * kPit / 65536);
  // The literal form of the expression above pins down that the fractional half tick is truncated,
  // not rounded.
  EXPECT_EQ(g_ticks.load(), 18206u);
  // Tick rounding causes no drift: milliseconds() reports exactly the virtual time that was
  // advanced.
  EXPECT_EQ(platform::milliseconds(), 1000u * 1000u);
}

TEST_F(Headless, FractionalPeriodsAccumulateExactly) {
  platform::set_timer_handler(count_tick);
  // 1,000 s in 7 ms steps (and a remainder): the same count as one big step.
  uint64_t done = 0;
  // This gives 142,857 steps of 7 ms, which is 999,999 ms. The leftover 1 ms follows in one more
  // step.
  while (done + 7 <= 1000000) {
    platform::headless::advance_ms(7);
    done += 7;
  }
  platform::headless::advance_ms(uint32_t(1000000 - done));
  // The count matches the single big step. The partial tick phase is therefore carried from call
  // to call instead of being rounded in each call.
  EXPECT_EQ(g_ticks.load(), 18206u);
  // And on to 10,000 s in 1 ms steps of sleep_ms: 182,065.5... -> 182,065.
  for (int i = 0; i < 9000; ++i) platform::sleep_ms(1000);
  // 10,000 x 1,193,182 / 65,536 = 182,065.5..., which truncates to 182,065.
  EXPECT_EQ(g_ticks.load(), 10000ull * kPit / 65536);
}

TEST_F(Headless, TicksFireOnlyWhenTheirPeriodHasPassed) {
  platform::set_timer_handler(count_tick);
  platform::headless::advance_ms(54);  // 54.925 ms per tick
  // At 54 ms the clock is still short of the 54.925 ms period.
  EXPECT_EQ(g_ticks.load(), 0u);
  // At 55 ms the first period has passed, so exactly one tick fires.
  platform::headless::advance_ms(1);
  EXPECT_EQ(g_ticks.load(), 1u);
  // The interrupt runs without a handler too; the phase is kept.
  platform::set_timer_handler(nullptr);
  platform::headless::advance_ms(54);  // 109 ms: the second tick at 109.85 is not due
  platform::set_timer_handler(count_tick);
  // This reaches 110 ms, past the second due time of 109.85 ms. A count of 2 shows the interval
  // without a handler neither lost nor shifted the phase.
  platform::headless::advance_ms(1);
  EXPECT_EQ(g_ticks.load(), 2u);
}

TEST_F(Headless, DivisorChangeRestartsThePeriod) {
  platform::set_timer_handler(count_tick);
  // This is 30 ms into a default period, so no tick has fired yet.
  platform::headless::advance_ms(30);
  platform::set_timer_divisor(33146);  // 36 Hz: 27.78 ms
  EXPECT_EQ(platform::timer_divisor(), 33146u);
  // The total is 57 ms. Under the old 54.925 ms phase a tick would already have fired, so a count
  // of 0 proves the divisor change restarted the period.
  platform::headless::advance_ms(27);
  EXPECT_EQ(g_ticks.load(), 0u);
  platform::headless::advance_ms(1);
  // At 28 ms the new 27.78 ms period has passed.
  EXPECT_EQ(g_ticks.load(), 1u);
  g_ticks = 0;
  platform::set_timer_divisor(33146);  // restart the phase
  // 100 s at the new rate.
  platform::headless::advance_ms(100000);
  EXPECT_EQ(g_ticks.load(), 100ull * kPit / 33146);  // 3,599.8 -> 3,599
  // Back to the default through the timer chip's ports (0 means 65,536).
  platform::port_out(0x43, 0x36);
  platform::port_out(0x40, 0x00);
  platform::port_out(0x40, 0x00);
  EXPECT_EQ(platform::timer_divisor(), 65536u);
  // Zero passed to set_timer_divisor is likewise taken as 65,536.
  platform::set_timer_divisor(0);
  EXPECT_EQ(platform::timer_divisor(), 65536u);
  platform::port_out(0x43, 0x36);
  // Low byte 0x7A is followed by high byte 0x81, so the divisor is 0x817A.
  platform::port_out(0x40, 0x7A);
  platform::port_out(0x40, 0x81);
  EXPECT_EQ(platform::timer_divisor(), 0x817Au);
}

TEST_F(Headless, CountNodesAdvancesTheClock) {
  platform::set_timer_handler(count_tick);
  platform::count_nodes(1000000);  // off by default
  // With no node rate set, counting nodes leaves the clock untouched.
  EXPECT_EQ(platform::headless::clock_units(), 0u);
  // From now on, 1,000 nodes make one virtual millisecond.
  platform::headless::set_nodes_per_ms(1000);
  // 2,500 nodes make 2 ms. The 500 left over are kept, not dropped.
  platform::count_nodes(2500);
  EXPECT_EQ(platform::milliseconds(), 2u);
  // 500 + 499 = 999 nodes, still short of a full millisecond.
  platform::count_nodes(499);
  EXPECT_EQ(platform::milliseconds(), 2u);
  // The 1,000th carried node completes the third millisecond.
  platform::count_nodes(1);
  EXPECT_EQ(platform::milliseconds(), 3u);
  // headless::count_nodes feeds the same counter: 997,000 nodes are 997 ms, for 1,000 ms in all.
  platform::headless::count_nodes(1000 * 997);
  EXPECT_EQ(platform::milliseconds(), 1000u);
  // Node-driven time fires timer ticks too: 1,000 ms gives 18.2 ticks, which truncates to 18.
  EXPECT_EQ(g_ticks.load(), 18u);
  // A rate of 0 turns node counting off again, so the million nodes below add nothing.
  platform::headless::set_nodes_per_ms(0);
  platform::count_nodes(1000000);
  EXPECT_EQ(platform::milliseconds(), 1000u);
}

TEST_F(Headless, SleepAndClocks) {
  platform::headless::set_spin_limit(0);
  EXPECT_EQ(platform::milliseconds(), 0u);
  platform::sleep_ms(1234);
  // The sleep advances the virtual clock by exactly the time asked for.
  EXPECT_EQ(platform::milliseconds(), 1234u);
  // 1,234 ms truncates to 123 centiseconds.
  EXPECT_EQ(platform::centiseconds(), 123u);
  // now() is a fixed starting date and time plus the virtual clock. 1.234 s after 12:00:00 gives
  // second 1 and hundredths 23.
  platform::DosDateTime t = platform::now();
  EXPECT_EQ(t.year, 1995);
  EXPECT_EQ(t.month, 6);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 23);
  EXPECT_EQ(t.weekday, 4);  // Thursday
  // Twelve hours after 12:00:01 crosses midnight, so the day and the weekday both move on by one.
  platform::headless::advance_ms(12 * 3600 * 1000);  // past midnight
  t = platform::now();
  EXPECT_EQ(t.day, 16);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.weekday, 5);
}

TEST_F(Headless, SpinGuardEndsBusyWaitsOnTheClock) {
  uint32_t start = platform::centiseconds();
  // Nothing in this loop sleeps or advances time. The loop ends only because repeated clock reads
  // are treated as a busy wait that moves the virtual clock.
  while (platform::centiseconds() < start + 15) {
  }
  EXPECT_GE(platform::centiseconds(), start + 15);
  // The guard advances in small steps: a 15 cs wait is over well before 200 ms of virtual time.
  EXPECT_LT(platform::milliseconds(), 200u);
}

TEST_F(Headless, WaitForInterruptAdvancesToTheNextTick) {
  platform::set_timer_handler(count_tick);
  // With nothing else moving time, this jumps the clock straight to the next due tick and runs it.
  platform::wait_for_interrupt();
  EXPECT_EQ(g_ticks.load(), 1u);
  // The first tick falls after 65,536 timer input cycles, which reads as 65,536 x 1,000 clock
  // units.
  EXPECT_EQ(platform::headless::clock_units(), 65536u * 1000u);
  platform::wait_for_interrupt();
  EXPECT_EQ(g_ticks.load(), 2u);
}

TEST_F(Headless, VerticalRetraceSeventyTimesASecond) {
  // Count retrace starts over one virtual second of polling.
  int starts = 0;
  // Polling alone moves the virtual clock, as the spin guard test shows, so this loop reaches
  // 1,000 ms.
  bool was = platform::in_vertical_retrace();
  while (platform::milliseconds() < 1000) {
    bool now = platform::in_vertical_retrace();
    // Only rising edges are counted, so one long retrace is counted once however many polls see
    // it.
    if (now && !was) ++starts;
    was = now;
  }
  // Either 69 or 70 is accepted, since the edge count in one second depends on where the first
  // retrace falls relative to the start.
  EXPECT_GE(starts, 69);
  EXPECT_LE(starts, 70);
  // The 0x3DA port gives the same bit 3 and a display-disabled bit 0.
  bool seen_bit0 = false, seen_clear = false;
  for (int i = 0; i < 3000; ++i) {  // longer than the vertical retrace (0.71 ms)
    uint8_t v = platform::port_in(0x3DA);
    (v & 1 ? seen_bit0 : seen_clear) = true;
  }
  EXPECT_TRUE(seen_bit0);
  EXPECT_TRUE(seen_clear);
}

TEST_F(Headless, PaletteIsMaskedToSixBits) {
  // The values sit around the 6-bit boundary. Masking with 63 gives 0xFF to 63, 64 to 0, 0x80 to 0
  // and 0x41 to 1.
  uint8_t in[6] = {0xFF, 64, 63, 0x80, 0x41, 0x3F};
  platform::set_palette(10, 2, in);
  uint8_t out[6];
  platform::get_palette(10, 2, out);
  EXPECT_EQ(out[0], 63);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 63);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 1);
  EXPECT_EQ(out[5], 63);
  // Through the DAC ports.
  platform::port_out(0x3C8, 200);
  platform::port_out(0x3C9, 0xFF);
  platform::port_out(0x3C9, 32);
  // 70 & 63 = 6.
  platform::port_out(0x3C9, 70);
  platform::port_out(0x3C9, 1);  // entry 201 starts
  platform::get_palette(200, 1, out);
  EXPECT_EQ(out[0], 63);
  EXPECT_EQ(out[1], 32);
  EXPECT_EQ(out[2], 6);
  // 0x3C7 sets the read index. Reads from 0x3C9 then return the components in order, already
  // masked.
  platform::port_out(0x3C7, 200);
  EXPECT_EQ(platform::port_in(0x3C9), 63);
  EXPECT_EQ(platform::port_in(0x3C9), 32);
  EXPECT_EQ(platform::port_in(0x3C9), 6);
}

TEST_F(Headless, ModesAndFramebuffers) {
  // init starts in text mode.
  EXPECT_EQ(platform::video_mode(), platform::VideoMode::Text);
  platform::set_video_mode(platform::VideoMode::Svga640);
  EXPECT_EQ(platform::width(), 640);
  EXPECT_EQ(platform::height(), 480);
  // This marker tells whether the 640 x 480 buffer survives mode switches.
  platform::framebuffer()[0] = 5;
  uint8_t* big = platform::framebuffer();
  platform::set_video_mode(platform::VideoMode::Vga320);
  EXPECT_EQ(platform::width(), 320);
  EXPECT_EQ(platform::height(), 200);
  EXPECT_EQ(platform::pitch(), 320);
  // Each graphics mode has its own buffer.
  EXPECT_NE(platform::framebuffer(), big);
  uint8_t pal[3];
  platform::get_palette(1, 1, pal);  // the BIOS default palette: entry 1 is blue
  EXPECT_EQ(pal[0], 0);
  EXPECT_EQ(pal[1], 0);
  EXPECT_EQ(pal[2], 42);
  // Text mode keeps the buffer and the size of the last graphics mode that was set. The marker
  // outlived the switch to 320 x 200 and back.
  platform::set_video_mode(platform::VideoMode::Text);
  EXPECT_EQ(platform::framebuffer(), big);
  EXPECT_EQ(big[0], 5);  // the 640 x 480 buffer left from the last graphics mode
  EXPECT_EQ(platform::width(), 640);
}

TEST_F(Headless, PngRoundTrip) {
  platform::set_video_mode(platform::VideoMode::Vga320);
  uint8_t* fb = platform::framebuffer();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) fb[y * 320 + x] = uint8_t(x ^ y);
  uint8_t pal[768];
  // (i * 7) & 63 keeps every component within 6 bits while filling all 256 entries.
  for (int i = 0; i < 768; ++i) pal[i] = uint8_t((i * 7) & 63);
  platform::set_palette(0, 256, pal);
  std::string path = ::testing::TempDir() + "platform_roundtrip.png";
  ASSERT_TRUE(platform::headless::write_png(path));
  const test_support::IndexedImage back = test_support::ReadIndexedPng(path);
  ASSERT_TRUE(back.ok()) << "an 8-bit palette PNG";
  ASSERT_EQ(back.width, 320);
  ASSERT_EQ(back.height, 200);
  ASSERT_EQ(back.palette.size(), 256u);
  EXPECT_TRUE(std::equal(back.pixels.begin(), back.pixels.end(), fb));
  for (int i = 0; i < 256; ++i) {
    // The PNG holds 8-bit components. A 6-bit value is widened by shifting it left two places and
    // copying its top two bits into the low two: 63 becomes 255, 32 becomes 130 and 0 stays 0.
    auto eight = [](uint8_t v) { return uint8_t((v << 2) | (v >> 4)); };
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back.palette[i][c], eight(pal[i * 3 + c]));
  }
  std::filesystem::remove(path);
}

TEST_F(Headless, HashCoversPixelsAndPalette) {
  platform::set_video_mode(platform::VideoMode::Svga640);
  // The headless hash and the portable screen_hash agree.
  uint64_t h0 = platform::headless::framebuffer_hash();
  EXPECT_EQ(h0, platform::screen_hash());
  platform::framebuffer()[1234] = 1;
  uint64_t h1 = platform::screen_hash();
  // Changing one pixel changes the hash.
  EXPECT_NE(h0, h1);
  uint8_t c[3] = {1, 2, 3};
  // Only the palette changes here, so a different hash shows the palette is part of it.
  platform::set_palette(77, 1, c);
  EXPECT_NE(platform::screen_hash(), h1);
}

TEST_F(Headless, ScriptedInputArrivesInOrder) {
  std::string error;
  // Each line is one step: '#' lines are skipped, key takes a name or a hex word, text types
  // characters, wait delays later steps, and quit asks to quit.
  ASSERT_TRUE(platform::headless::load_script(
      "# a comment\n"
      "key 0x011B\n"
      "text e2e4\n"
      "key Enter\n"
      "wait 500\n"
      "key Alt+X\n"
      "click 100 200\n"
      "key F1\n"
      "quit\n",
      &error))
      << error;
  EXPECT_FALSE(platform::headless::script_done());
  std::vector<uint16_t> keys;
  // The six words come from the first key, the four text characters and Enter, all queued before
  // the wait. The 'e' word appears twice.
  for (int i = 0; i < 6; ++i) keys.push_back(platform::key_read());
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x011B, 0x1265, 0x0332, 0x1265, 0x0534, 0x1C0D}));
  // None of these six reads advanced virtual time.
  EXPECT_EQ(platform::milliseconds(), 0u);
  // The wait holds the next key back for 500 ms of virtual time.
  EXPECT_EQ(platform::key_read(), 0x2D00);
  // key_read moved the clock past the 500 ms wait, and not much further.
  EXPECT_GE(platform::milliseconds(), 500u);
  EXPECT_LT(platform::milliseconds(), 600u);
  // The click: a move, a press and a release, each seen by a poll.
  platform::MouseState m = platform::mouse_state();
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 200);
  EXPECT_EQ(m.buttons, 0u);
  // A mouse step holds back the keys after it until a poll has taken it.
  EXPECT_FALSE(platform::key_available());  // F1 waits for the click to be read
  m = platform::mouse_state();
  EXPECT_EQ(m.buttons, platform::kMouseLeft);
  m = platform::mouse_state();
  EXPECT_EQ(m.buttons, 0u);
  // The quit step runs only after F1 is read and events are pumped.
  EXPECT_FALSE(platform::quit_requested());
  EXPECT_EQ(platform::key_read(), 0x3B00);
  platform::pump_events();
  EXPECT_TRUE(platform::quit_requested());
  EXPECT_TRUE(platform::headless::script_done());
  // The quit flag stays set until it is cleared explicitly.
  platform::clear_quit_request();
  EXPECT_FALSE(platform::quit_requested());
}

TEST_F(Headless, ScriptErrorsNameTheLine) {
  std::string error;
  EXPECT_FALSE(platform::headless::load_script("key Enter\nfly 1 2\n", &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // Loading is all or nothing: the valid first line was not queued either.
  EXPECT_TRUE(platform::headless::script_done());  // nothing pushed
  // The wrong number of arguments, an unknown key name and a non-numeric wait are all rejected.
  EXPECT_FALSE(platform::headless::load_script("click 1\n", &error));
  EXPECT_FALSE(platform::headless::load_script("key NoSuchKey\n", &error));
  EXPECT_FALSE(platform::headless::load_script("wait x\n", &error));
  // Blank lines are skipped and a CRLF line end is accepted. mouse takes three numbers.
  EXPECT_TRUE(platform::headless::load_script("\n\nmouse 1 2 3\r\n", &error)) << error;
}

TEST_F(Headless, FileStepErrorsNameTheLine) {
  // The cases cover a missing path, timeouts that are non-numeric, zero, negative or above the
  // accepted range (600,001), an extra argument, waittext without text, note without text, and png
  // with no path or two.
  for (const char* line : {"waitfile 100", "waitfile x F", "waitfile 0 F", "waitfile 600001 F",
                           "waitgone 100 F extra", "waittext 100 F", "note F", "png",
                           "png A B", "waitfile -5 F"}) {
    std::string error;
    EXPECT_FALSE(platform::headless::load_script(std::string("key Enter\n") + line + "\n", &error))
        << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
    EXPECT_TRUE(platform::headless::script_done()) << line << ": nothing pushed";
  }
}

// Another process (a thread here) changes a file after a while: the key after the file wait
// arrives only then. The idle waits meanwhile give up real time, so the virtual clock stays
// within a few seconds (without that it would run through hours in the same real time).
TEST_F(Headless, FileWaitsHoldTheScriptUntilTheFileChanges) {
  struct Case {
    const char* step;
    const char* before;  // the file's content at the start; nullptr: no file
    // The peer thread runs this while the script waits.
    std::function<void(const std::filesystem::path&)> change;
  };
  const Case cases[] = {
      {"waitfile 20000 %s", nullptr, [](const auto& f) { std::ofstream(f) << "x"; }},
      {"waitgone 20000 %s", "x", [](const auto& f) { std::filesystem::remove(f); }},
      // "<w1>" is not in "<w10>": the wait holds until the line itself is there.
      {"waittext 20000 %s <w1>", "<w10>\n",
       [](const auto& f) { std::ofstream(f, std::ios::app) << "<w1>\n"; }},
  };
  for (const Case& c : cases) {
    // Test fixtures call SetUp only once per test, so it is run again here to give each case a
    // fresh backend. SetUp's own shutdown clears the previous case.
    SetUp();
    test_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "peer.txt";
    if (c.before) std::ofstream(file) << c.before;
    char step[256];
    // %s becomes the file's path. snprintf cuts a step longer than 256 bytes instead of
    // overflowing.
    std::snprintf(step, sizeof step, c.step, file.c_str());
    std::string error;
    // Enter follows the wait, so the moment key_read returns marks the moment the wait ended.
    ASSERT_TRUE(platform::headless::load_script(std::string(step) + "\nkey Enter\n", &error)) << error;
    // Set just before the change: the waiting thread may see the file before the peer
    // thread returns from changing it.
    std::atomic<bool> changed{false};
    std::thread peer([&] {
      // This is 150 ms of real time, during which the script must keep waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      changed = true;
      c.change(file);
    });
    // This blocks until the file wait is met and Enter comes through.
    const uint16_t key = platform::key_read();
    // Read right after key_read returns. If it is false, the key was delivered before the change
    // was made.
    const bool seen_after_change = changed.load();
    peer.join();
    EXPECT_EQ(key, 0x1C0D) << step;
    EXPECT_TRUE(seen_after_change) << step << ": the key came before the file changed";
    EXPECT_FALSE(platform::quit_requested()) << step;
    // The virtual clock moved during the idle waits.
    EXPECT_GT(platform::milliseconds(), 0u) << step;
    EXPECT_LT(platform::milliseconds(), 60000u) << step << ": the idle waits gave up no real time";
  }
}

TEST_F(Headless, AFileWaitThatIsNeverMetEndsTheScriptAndAsksToQuit) {
  test_support::TempDir dir;
  const std::string missing = (dir.path() / "never").string();
  // A 50 ms wait for a file that is never created.
  ASSERT_TRUE(platform::headless::load_script("waitfile 50 " + missing + "\nkey Enter\nkey F1\n"));
  const auto start = std::chrono::steady_clock::now();
  // When a wait expires, the rest of the script is dropped: neither Enter nor F1 arrives, and
  // key_read returns Esc as it does when the script runs out.
  EXPECT_EQ(platform::key_read(), 0x011B) << "Esc: the script was dropped";
  EXPECT_TRUE(platform::quit_requested());
  EXPECT_TRUE(platform::headless::script_done());
  // The timeout runs on real time, so at least 50 ms of wall clock has passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST_F(Headless, NoteAndPngStepsWriteFiles) {
  test_support::TempDir dir;
  const std::string note = (dir.path() / "marks.txt").string();
  const std::string png = (dir.path() / "screen.png").string();
  platform::set_video_mode(platform::VideoMode::Svga640);
  // The pixel at x 5, y 3 in a row pitch of 640.
  platform::framebuffer()[640 * 3 + 5] = 9;
  // Both note steps write their text after the path to the same file. png writes the current
  // screen to a file.
  ASSERT_TRUE(platform::headless::load_script("note " + note + " <w1> done\nnote " + note +
                                              " second\npng " + png + "\n"));
  // None of the steps waits, so a single pump runs all three.
  platform::pump_events();
  EXPECT_TRUE(platform::headless::script_done());
  // The notes are appended, one line each, and their text is kept as written, including "<w1>".
  EXPECT_EQ(dir.read("marks.txt"), "<w1> done\nsecond\n");
  const test_support::IndexedImage image = test_support::ReadIndexedPng(png);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(image.at(5, 3), 9);
}

TEST_F(Headless, DragAndEventRoutine) {
  std::vector<std::pair<unsigned, platform::MouseState>> events;
  platform::set_video_mode(platform::VideoMode::Svga640);
  platform::mouse_reset();
  platform::mouse_set_event_routine(
      [&](unsigned mask, const platform::MouseState& s) { events.emplace_back(mask, s); });
  platform::headless::push_drag(10, 20, 50, 60);
  // Pumping delivers the queued drag to the event routine.
  platform::pump_events();
  // Seven events: a move to the start, a press, moves with the button held, and a release.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].first, platform::kMouseEventMoved);
  EXPECT_EQ(events[0].second.x, 10);
  EXPECT_EQ(events[1].first, platform::kMouseEventLeftPressed);
  EXPECT_EQ(events[2].first, platform::kMouseEventMoved);
  EXPECT_EQ(events[2].second.buttons, platform::kMouseLeft);
  // Events 2 to 5 are moves with the left button held. The last of them reaches the end point.
  EXPECT_EQ(events[5].second.x, 50);
  EXPECT_EQ(events[5].second.y, 60);
  EXPECT_EQ(events[6].first, platform::kMouseEventLeftReleased);
  EXPECT_TRUE(platform::headless::script_done());
}

TEST_F(Headless, MouseRangesAndPosition) {
  platform::set_video_mode(platform::VideoMode::Svga640);
  // mouse_reset reports that a mouse is present.
  EXPECT_TRUE(platform::mouse_reset());
  platform::mouse_set_range_x(0, 639);
  platform::mouse_set_range_y(0, 479);
  platform::mouse_set_position(320, 240);
  platform::MouseState m = platform::mouse_state();
  EXPECT_EQ(m.x, 320);
  EXPECT_EQ(m.y, 240);
  platform::mouse_set_range_x(100, 200);
  // Narrowing the x range pulls the current x of 320 down to its new maximum, 200.
  EXPECT_EQ(platform::mouse_state().x, 200);
  // Both coordinates are out of range. They are clamped to 100 and 479.
  platform::headless::push_mouse(5, 900, platform::kMouseRight);
  m = platform::mouse_state();
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 479);
  EXPECT_EQ(m.buttons, platform::kMouseRight);
}

TEST_F(Headless, UnreadMouseStepIsDeliveredAfterASecond) {
  platform::headless::push_click(5, 5);
  platform::headless::push_key(0x1C0D);
  // The program only reads keys: the click goes by within a few seconds of virtual time.
  EXPECT_EQ(platform::key_read(), 0x1C0D);
  // The mouse step was not polled, yet it was dropped within a few virtual seconds instead of
  // blocking the key forever.
  EXPECT_LE(platform::milliseconds(), 4000u);
}

TEST_F(Headless, KeyReadReturnsEscWhenTheScriptRunsOut) {
  platform::headless::push_key(0x1E61);
  EXPECT_EQ(platform::key_read(), 0x1E61);
  EXPECT_FALSE(platform::quit_requested());
  // With the queue empty, key_read returns Esc and raises the quit request, so a program waiting
  // for keys ends.
  EXPECT_EQ(platform::key_read(), 0x011B);
  EXPECT_TRUE(platform::quit_requested());
}

TEST_F(Headless, KeyBufferPeekAndFlush) {
  platform::headless::push_text("ab");
  // Peeking returns the first word without removing it.
  EXPECT_EQ(platform::key_peek(), 0x1E61);
  EXPECT_TRUE(platform::key_available());
  platform::key_flush();  // drops "a"; "b" is typed after it
  EXPECT_EQ(platform::key_read(), 0x3062);
  EXPECT_FALSE(platform::key_available());
  // Plain typed text leaves the low four shift-flag bits clear.
  EXPECT_EQ(platform::shift_flags() & 0x0F, 0);
}

// Names map to BIOS key words: the scan code in the high byte and the character in the low byte,
// or 0 for extended keys.
TEST(PlatformKeys, BiosKeyWords) {
  using platform::key_from_name;
  EXPECT_EQ(key_from_name("Enter"), 0x1C0D);
  EXPECT_EQ(key_from_name("Esc"), 0x011B);
  EXPECT_EQ(key_from_name("F1"), 0x3B00);
  EXPECT_EQ(key_from_name("F10"), 0x4400);
  EXPECT_EQ(key_from_name("F11"), 0x8500);
  EXPECT_EQ(key_from_name("F12"), 0x8600);
  EXPECT_EQ(key_from_name("Up"), 0x4800);
  EXPECT_EQ(key_from_name("Home"), 0x4700);
  EXPECT_EQ(key_from_name("PgUp"), 0x4900);
  EXPECT_EQ(key_from_name("Left"), 0x4B00);
  EXPECT_EQ(key_from_name("Right"), 0x4D00);
  EXPECT_EQ(key_from_name("End"), 0x4F00);
  EXPECT_EQ(key_from_name("Down"), 0x5000);
  EXPECT_EQ(key_from_name("PgDn"), 0x5100);
  EXPECT_EQ(key_from_name("Ins"), 0x5200);
  EXPECT_EQ(key_from_name("Del"), 0x5300);
  EXPECT_EQ(key_from_name("Alt+X"), 0x2D00);
  // A lower-case letter after Alt gives the same form as the others: a scan code with a zero low
  // byte.
  EXPECT_EQ(key_from_name("Alt+q"), 0x1000);
  EXPECT_EQ(key_from_name("Alt+M"), 0x3200);
  EXPECT_EQ(key_from_name("Alt+1"), 0x7800);
  EXPECT_EQ(key_from_name("Alt+0"), 0x8100);
  EXPECT_EQ(key_from_name("Alt+-"), 0x8200);
  EXPECT_EQ(key_from_name("Alt+="), 0x8300);
  EXPECT_EQ(key_from_name("Ctrl+C"), 0x2E03);
  EXPECT_EQ(key_from_name("Ctrl+Home"), 0x7700);
  EXPECT_EQ(key_from_name("Shift+F1"), 0x5400);
  EXPECT_EQ(key_from_name("Shift+Tab"), 0x0F00);
  EXPECT_EQ(key_from_name("Backspace"), 0x0E08);
  EXPECT_EQ(key_from_name("Space"), 0x3920);
  EXPECT_EQ(key_from_name("a"), 0x1E61);
  EXPECT_EQ(key_from_name("A"), 0x1E41);
  EXPECT_EQ(key_from_name("?"), 0x353F);
  // A hex word is passed through as it stands.
  EXPECT_EQ(key_from_name("0x4C00"), 0x4C00);
  // Unknown names give 0, and load_script rejects them, as ScriptErrorsNameTheLine shows.
  EXPECT_EQ(key_from_name("Bogus"), 0);
}

TEST_F(Headless, ConsoleIsRecorded) {
  platform::console_write("hello ");
  platform::console_write("world\n");
  // Writes are recorded in order and joined with nothing between them.
  EXPECT_EQ(platform::headless::console_output(), "hello world\n");
}

TEST_F(Headless, SpeakerIsLogged) {
  // A timed tone is logged with its frequency and duration as given.
  platform::speaker_tone(512, 100);
  platform::speaker_on(1000);
  platform::headless::advance_ms(250);
  // The tone started by speaker_on is logged with the virtual time until speaker_off: 250 ms.
  platform::speaker_off();
  // Through the ports: channel 2 at 1,193,182 / 1,193 = 1,000 Hz, gate on, 50 ms, gate off.
  platform::port_out(0x43, 0xB6);
  platform::port_out(0x42, 1193 & 0xFF);
  platform::port_out(0x42, 1193 >> 8);
  // Setting the low two bits of port 0x61 turns the speaker on. The read-modify-write keeps its
  // other bits.
  platform::port_out(0x61, platform::port_in(0x61) | 3);
  platform::headless::advance_ms(50);
  platform::port_out(0x61, platform::port_in(0x61) & ~3);
  std::vector<std::pair<uint32_t, uint32_t>> tones;
  platform::headless::speaker_log(&tones);
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0], std::make_pair(512u, 100u));
  EXPECT_EQ(tones[1], std::make_pair(1000u, 250u));
  // 1,193,182 / 1,193 = 1,000.15, which is logged as 1,000.
  EXPECT_EQ(tones[2].first, 1000u);
  EXPECT_EQ(tones[2].second, 50u);
}

struct RecordingPort : platform::PortDevice {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  // It returns the low byte of the port number, so a test can tell which register the read
  // reached.
  uint8_t in(uint16_t port) override { return uint8_t(port & 0xFF); }
  void out(uint16_t port, uint8_t value) override { writes.emplace_back(port, value); }
};

TEST_F(Headless, ParallelPortsGoToTheDevice) {
  // With no device attached, a read returns 0xFF.
  EXPECT_EQ(platform::port_in(0x379), 0xFF);  // nothing attached
  RecordingPort dev;
  platform::attach_port_device(&dev);
  EXPECT_EQ(platform::port_device(), &dev);
  // Reads at 0x379, 0x3BD and 0x27A all reach the device.
  EXPECT_EQ(platform::port_in(0x379), 0x79);
  EXPECT_EQ(platform::port_in(0x3BD), 0xBD);
  EXPECT_EQ(platform::port_in(0x27A), 0x7A);
  platform::port_out(0x378, 0x88);
  platform::port_out(0x27A, 2);
  // Both writes reached the device.
  EXPECT_EQ(dev.writes.size(), 2u);
  EXPECT_EQ(platform::port_in(0x37B), 0xFF);  // not a parallel-port register
  platform::attach_port_device(nullptr);
  // Detaching brings back the 0xFF reads.
  EXPECT_EQ(platform::port_in(0x379), 0xFF);
}

TEST_F(Headless, PrinterSink) {
  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  std::string path = ::testing::TempDir() + "platform_prn_" + std::to_string(getpid()) + ".txt";
  // Starting with no file means the content check sees only this test's writes.
  std::filesystem::remove(path);
  platform::set_printer_sink(path);
  EXPECT_EQ(platform::printer_sink(), path);
  EXPECT_EQ(platform::printer_status(), 0x90);
  EXPECT_TRUE(platform::printer_write("e2e4\r\n", 6));
  // The second write is appended to the first.
  EXPECT_TRUE(platform::printer_write("BACK", 4));
  std::ifstream f(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "e2e4\r\nBACK");
  // When the path cannot be opened, the status changes and writes fail.
  platform::set_printer_sink("/nonexistent-dir/PRN.TXT");
  EXPECT_EQ(platform::printer_status(), 0x08);
  EXPECT_FALSE(platform::printer_write("x", 1));
  platform::set_printer_sink("");
  std::filesystem::remove(path);
}

TEST_F(Headless, PrinterSinkFromEnvironment) {
  std::string home = ::testing::TempDir() + "platform_home_" + std::to_string(getpid());
  std::filesystem::create_directories(home);
  unsetenv("CHESS_PRN");
  setenv("CHESS_HOME", home.c_str(), 1);
  // With CHESS_PRN unset, the sink is PRN.TXT under CHESS_HOME. It is looked up at call time, with
  // no re-init needed.
  EXPECT_EQ(platform::printer_sink(), home + "/PRN.TXT");
  setenv("CHESS_PRN", (home + "/other.txt").c_str(), 1);
  // CHESS_PRN takes precedence over CHESS_HOME.
  EXPECT_EQ(platform::printer_sink(), home + "/other.txt");
  unsetenv("CHESS_PRN");
  unsetenv("CHESS_HOME");
  std::filesystem::remove_all(home);
}

TEST(PlatformLifecycle, ShutdownIsIdempotentAndInitStartsFresh) {
  platform::shutdown();
  platform::shutdown();
  EXPECT_FALSE(platform::initialised());
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  EXPECT_TRUE(platform::init(platform::Backend::Headless));  // already running: fine
  EXPECT_EQ(platform::backend(), platform::Backend::Headless);
  platform::headless::advance_ms(500);
  // The clock and the divisor are changed so the next init can be checked for a reset.
  platform::set_timer_divisor(1000);
  platform::shutdown();
  platform::shutdown();
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  // After shutdown, init starts the clock at zero and restores the default divisor.
  EXPECT_EQ(platform::milliseconds(), 0u);
  EXPECT_EQ(platform::timer_divisor(), 65536u);
  platform::shutdown();
}

TEST(PlatformLifecycle, EnvironmentChoosesTheBackend) {
  platform::shutdown();
  setenv("CHESS_PLATFORM", "headless", 1);
  ASSERT_TRUE(platform::init());
  EXPECT_EQ(platform::backend(), platform::Backend::Headless);
  platform::shutdown();
  setenv("CHESS_PLATFORM", "vga", 1);
  // An unsupported value makes init fail, and last_error names the variable.
  EXPECT_FALSE(platform::init());
  EXPECT_NE(platform::last_error().find("CHESS_PLATFORM"), std::string::npos);
  // This puts back headless so later tests that call init() with no backend still get it.
  setenv("CHESS_PLATFORM", "headless", 1);
}

TEST(PlatformLifecycle, EnvironmentGivesTheNodeRate) {
  platform::shutdown();
  setenv("CHESS_PLATFORM", "headless", 1);
  // At 50 nodes per ms, 500 nodes make 10 ms.
  setenv("CHESS_NODES_PER_MS", "50", 1);
  ASSERT_TRUE(platform::init()) << platform::last_error();
  platform::count_nodes(500);
  EXPECT_EQ(platform::milliseconds(), 10u);
  platform::shutdown();
  // The rejected values are zero, non-numeric text, a value above the accepted range, and trailing
  // characters.
  for (const char* bad : {"0", "fast", "100001", "5x"}) {
    setenv("CHESS_NODES_PER_MS", bad, 1);
    EXPECT_FALSE(platform::init()) << bad;
    EXPECT_NE(platform::last_error().find("CHESS_NODES_PER_MS"), std::string::npos) << bad;
    // Shutdown after each failed init leaves a clean state for the next value.
    platform::shutdown();
  }
  unsetenv("CHESS_NODES_PER_MS");
  ASSERT_TRUE(platform::init());
  platform::count_nodes(500);
  EXPECT_EQ(platform::milliseconds(), 0u) << "no rate unless it is given";
  platform::shutdown();
}

TEST(PlatformLifecycle, QuickExitRestoresAndExits) {
  // The threadsafe style runs each death statement in a freshly started copy of the test binary
  // instead of a plain fork of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // quick_exit ends the process with the code it is given.
  EXPECT_EXIT(
      {
        platform::init(platform::Backend::Headless);
        platform::quick_exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        platform::init(platform::Backend::Headless);
        std::exit(7);  // the atexit hook shuts down on the way
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
