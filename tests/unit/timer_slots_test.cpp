/*
 * Unit tests for the timer slot multiplexer and the driver registry, run on the headless platform
 * backend. Each test starts with a fresh platform whose timer handler is previous_handler, so
 * chained counts how often the original tick is passed on, while fired counts callback runs. Ticks
 * come from direct timer_interrupt calls or from the headless virtual clock. The tests check the
 * retuned period, the timer divisor, the chaining cadence and what the registered drivers receive.
 */
#include "system/timer_slots.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"

namespace {

// Reset in SetUp; fired is indexed by callback: count0 uses 0, count1 and speed_up use 1, reenter
// uses 2.
int chained = 0;
int fired[3] = {0, 0, 0};
void previous_handler() { ++chained; }
void count0() { ++fired[0]; }
void count1() { ++fired[1]; }

class TimerSlots : public ::testing::Test {
 protected:
  // The handler is installed before timer_startup so that hooking the timer saves
  // previous_handler, which a later release or shutdown must restore.
  void SetUp() override {
    platform::shutdown();
    ASSERT_TRUE(platform::init(platform::Backend::Headless)) << platform::last_error();
    platform::set_timer_handler(previous_handler);
    chained = 0;
    fired[0] = fired[1] = fired[2] = 0;
    timer_startup();
  }
  // Every slot is released before timer_startup, so no hooked handler or driver entry carries over
  // into the next test.
  void TearDown() override {
    release_all_timers();
    timer_startup();
    platform::shutdown();
  }
};

// The period is in microseconds; 54919 still fits in 65535, while 54920 and above, and
// kPeriodUnset, all give 0.
TEST(TimerDivisor, PeriodsToDivisors) {
  struct Case { uint32_t us, divisor; };
  for (Case c : {Case{27777, 33146}, Case{1000, 1193}, Case{54919, 65535}, Case{54920, 0},
                 Case{54924, 0}, Case{54925, 0}, Case{kPeriodUnset, 0}})
    EXPECT_EQ(pit_divisor_for_period(c.us), c.divisor) << c.us;
}

// At 36 Hz the period is 27777 us. The default tick is 54925 us, so the original handler is owed
// about 1.98 chains per fast tick: mostly gaps of 2, occasionally 1.
TEST_F(TimerSlots, ThirtySixHertzSlotRetunesTheTimerAndChainsEveryTwoTicksOrSo) {
  int slot = allocate_timer(count0);
  ASSERT_EQ(slot, 0);
  EXPECT_TRUE(timer_hooked());
  EXPECT_EQ(platform::timer_handler(), timer_interrupt);
  set_timer_frequency(slot, 36);
  start_timer(slot);
  EXPECT_EQ(current_timer_period(), 27777u);
  EXPECT_EQ(current_pit_divisor(), 33146u);
  EXPECT_EQ(platform::timer_divisor(), 33146u);

  // Each entry is the tick distance between two successive chained calls, with the first counted
  // from tick 0.
  std::vector<int> gaps;
  int last = 0;
  const int ticks = 5000;
  for (int t = 1; t <= ticks; ++t) {
    int before = chained;
    timer_interrupt();
    if (chained != before) {
      gaps.push_back(t - last);
      last = t;
    }
  }
  EXPECT_EQ(fired[0], ticks);
  ASSERT_FALSE(gaps.empty());
  EXPECT_EQ(gaps[0], 2);
  int ones = 0;
  for (int g : gaps) {
    EXPECT_TRUE(g == 1 || g == 2) << g;
    ones += g == 1;
  }
  EXPECT_GT(ones, 0);
  double average = double(ticks) / double(gaps.size());
  EXPECT_NEAR(average, 54925.0 / 27777.0, 0.01);
}

// A slot started with no period set never fires and leaves the default rate, so every tick is
// chained.
TEST_F(TimerSlots, UnsetPeriodNeverFiresNorChangesTheRate) {
  int slot = allocate_timer(count0);
  start_timer(slot);
  EXPECT_EQ(current_timer_period(), kDefaultTickPeriodUs);
  for (int t = 0; t < 1000; ++t) timer_interrupt();
  EXPECT_EQ(fired[0], 0);
  EXPECT_EQ(chained, 1000);
  EXPECT_EQ(platform::timer_divisor(), platform::kDefaultDivisor);
}

// A 55555 us period is longer than the 54925 us default, so the rate stays at the default. The
// slot then fires on about 54925/55555, or 98.9 %, of the ticks.
TEST_F(TimerSlots, EighteenHertzStaysBelowTheChainRate) {
  int slot = allocate_timer(count0);
  set_timer_frequency(slot, 18);
  start_timer(slot);
  EXPECT_EQ(timer_slot(slot).period, 55555u);
  EXPECT_EQ(current_timer_period(), kDefaultTickPeriodUs);
  for (int t = 0; t < 10000; ++t) timer_interrupt();
  EXPECT_EQ(chained, 10000);
  EXPECT_NEAR(fired[0] / 10000.0, 54925.0 / 55555.0, 0.001);
}

// With slots at 100 Hz and 36 Hz, the shorter 10000 us period sets the rate.
TEST_F(TimerSlots, ReleasingTheLastCallerSlotRestoresTheTimer) {
  int a = allocate_timer(count0);
  int b = allocate_timer(count1);
  EXPECT_EQ(b, 1);
  set_timer_frequency(a, 100);
  set_timer_frequency(b, 36);
  start_timer(a);
  start_timer(b);
  EXPECT_EQ(current_timer_period(), 10000u);
  release_timer(a);
  // No retune on a release that leaves slots allocated.
  EXPECT_EQ(current_timer_period(), 10000u);
  EXPECT_TRUE(timer_hooked());
  // A negative index and an already free slot are both ignored, so the count stays at 1.
  release_timer(-1);
  release_timer(a);  // already free: ignored
  EXPECT_EQ(allocated_timer_count(), 1);
  release_timer(b);
  EXPECT_EQ(allocated_timer_count(), 0);
  EXPECT_FALSE(timer_hooked());
  // After the last caller slot goes, the chain slot keeps running, the divisor is 0, and the
  // platform's default divisor and handler return.
  EXPECT_EQ(timer_slot(kChainSlot).state, kSlotRunning);
  EXPECT_EQ(current_pit_divisor(), 0u);
  EXPECT_EQ(platform::timer_divisor(), platform::kDefaultDivisor);
  EXPECT_EQ(platform::timer_handler(), previous_handler);
}

TEST_F(TimerSlots, SixteenSlotsAtMostAndStopHoldsAnAccumulator) {
  // All kCallerSlots allocations succeed in index order; one more returns -1, and freed slot 5 is
  // handed out again.
  for (int i = 0; i < kCallerSlots; ++i) EXPECT_EQ(allocate_timer(count0), i);
  EXPECT_EQ(allocate_timer(count0), -1);
  release_timer(5);
  EXPECT_EQ(allocate_timer(count1), 5);
  set_timer_period(5, kDefaultTickPeriodUs);
  start_timer(5);
  // A stopped slot does not fire on a tick. After a restart, one tick at the default period fires
  // it once.
  stop_timer(5);
  timer_interrupt();
  EXPECT_EQ(fired[1], 0);
  start_timer(5);
  timer_interrupt();
  EXPECT_EQ(fired[1], 1);
}

// Calls timer_interrupt from inside a slot callback to simulate a tick arriving while one is still
// being handled.
void reenter() {
  ++fired[2];
  timer_interrupt();  // a nested tick: neither counted nor chained
}

TEST_F(TimerSlots, NestedTickIsDropped) {
  int slot = allocate_timer(reenter);
  set_timer_period(slot, kDefaultTickPeriodUs);
  start_timer(slot);
  // Ten ticks give ten callbacks and ten chains, so the nested calls add nothing.
  for (int t = 0; t < 10; ++t) timer_interrupt();
  EXPECT_EQ(fired[2], 10);
  EXPECT_EQ(chained, 10);
}

// Slot that speed_up retunes on its first run; set before the first tick.
int retune_slot = -1;
void speed_up() {
  ++fired[1];
  if (fired[1] == 1) set_timer_period(retune_slot, 10000);
}

TEST_F(TimerSlots, RetuneDuringTheScanRestartsItWithZeroedAccumulators) {
  int a = allocate_timer(count0);
  int b = allocate_timer(speed_up);
  retune_slot = a;
  set_timer_period(a, kDefaultTickPeriodUs);
  set_timer_period(b, kDefaultTickPeriodUs);
  start_timer(a);
  start_timer(b);
  timer_interrupt();
  // Slot 0 fired, slot 1 retuned it to 10 ms: the scan restarted at slot 0 with zeroed
  // accumulators, so slot 0 fired once more at the new period while slots 1 and 16 start over.
  EXPECT_EQ(fired[0], 2);
  EXPECT_EQ(fired[1], 1);
  EXPECT_EQ(chained, 0);
  EXPECT_EQ(current_timer_period(), 10000u);
  // The platform was reprogrammed with the divisor the helper computes for the new 10 ms period.
  EXPECT_EQ(platform::timer_divisor(), pit_divisor_for_period(10000));
}

TEST_F(TimerSlots, VirtualClockDrivesTheSlots) {
  int slot = allocate_timer(count0);
  set_timer_frequency(slot, 36);
  start_timer(slot);
  // Ten virtual seconds at a 27.777 ms tick are about 360 ticks. Passing time on at the default
  // 54.925 ms gives about 182 chains.
  platform::headless::advance_ms(10000);
  // The timer chip runs at 1193182 / 33146 Hz; the slot fires on every tick.
  EXPECT_NEAR(fired[0], 360, 2);
  EXPECT_NEAR(chained, 182, 2);
}

// ---------------------------------------------------------------- driver registry

struct FakeDriver {
  // Describe returns the address of info, or 0 when describe_null is set; calls logs each function
  // number with the index followed by its arguments.
  DriverInfoBlock info;
  std::vector<std::pair<uint32_t, std::vector<DriverWord>>> calls;
  DriverTable table;
  bool describe_null = false;

  FakeDriver() {
    info.version = 200;
    // Builds a handler for function n that logs the index and arguments under n and returns a
    // fixed result.
    auto record = [this](uint32_t n, DriverWord result) {
      return [this, n, result](int index, std::span<const DriverWord> args) {
        std::vector<DriverWord> all{index};
        all.insert(all.end(), args.begin(), args.end());
        calls.emplace_back(n, all);
        return result;
      };
    };
    table.push_back({kDriverDescribe, [this](int, std::span<const DriverWord>) {
                       return describe_null ? DriverWord{0} : reinterpret_cast<DriverWord>(&info);
                     }});
    table.push_back({kDriverDetect, record(kDriverDetect, 1)});
    table.push_back({kDriverInitialise, record(kDriverInitialise, 0)});
    table.push_back({kDriverService, record(kDriverService, 0)});
    table.push_back({kDriverShutdown, record(kDriverShutdown, 0)});
    // Function 121 returns 77, so a test can tell a real call from a missing function's 0.
    table.push_back({121, record(121, 77)});
    table.push_back({kDriverTableEnd, {}});
    table.push_back({130, record(130, 5)});  // after the end: never found
  }
  int count(uint32_t n) const {
    int k = 0;
    for (auto& c : calls) k += c.first == n;
    return k;
  }
};

// A bad signature is refused before any entry is taken. A version of 216 and a null description
// are refused after an entry is taken, so the good driver lands at index 2 until timer_startup
// clears the registry.
TEST_F(TimerSlots, RegistrationChecksSignatureDescriptionAndVersion) {
  FakeDriver good, old, silent;
  old.info.version = 216;
  silent.describe_null = true;
  DriverImage bad_signature{&good.table, {'C', 'o', 'p', 'x'}};
  EXPECT_EQ(register_driver(bad_signature), -1);
  EXPECT_EQ(driver_entry(0).table, nullptr);  // not taken
  EXPECT_EQ(register_driver(DriverImage{&old.table}), -1);
  EXPECT_EQ(driver_entry(0).table, &old.table);  // taken until the next start-up
  EXPECT_EQ(register_driver(DriverImage{&silent.table}), -1);
  EXPECT_EQ(register_driver(DriverImage{&good.table}), 2);
  timer_startup();
  EXPECT_EQ(driver_entry(0).table, nullptr);
  EXPECT_EQ(register_driver(DriverImage{&good.table}), 0);
}

// Function 122 is absent and 130 lies past the end pair; entry 3 is empty, and 16 and -1 are out
// of range. Every one of these returns 0 without calling anything.
TEST_F(TimerSlots, CallsPassTheIndexFirstAndMissingOnesGiveZero) {
  FakeDriver driver;
  int index = register_driver(DriverImage{&driver.table});
  ASSERT_EQ(index, 0);
  const DriverWord args[] = {1, 2, 3};
  EXPECT_EQ(driver_call_121(index, args), 77);
  ASSERT_EQ(driver.calls.back().second, (std::vector<DriverWord>{0, 1, 2, 3}));
  EXPECT_EQ(call_driver(130, index), 0);  // beyond the end pair
  EXPECT_EQ(call_driver(122, index), 0);
  EXPECT_EQ(call_driver(121, 3), 0);     // empty entry
  EXPECT_EQ(call_driver(121, 16), 0);
  EXPECT_EQ(call_driver(121, -1), 0);
  EXPECT_EQ(driver.count(130), 0);
}

// A service rate of 100 gives a 10000 us period on the first free slot, so each of the 50 ticks
// runs the service once. timer_shutdown passes its argument on to the driver's shutdown, clears
// initialised and unhooks the timer.
TEST_F(TimerSlots, InitRunsTheServiceOnItsOwnSlotAndShutdownStopsIt) {
  FakeDriver driver;
  driver.info.service_rate = 100;
  int index = register_driver(DriverImage{&driver.table});
  init_driver(index, 0x220, 5, 1, 9);
  EXPECT_EQ(driver_entry(index).initialised, 1u);
  int slot = driver_entry(index).service_slot;
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(timer_slot(slot).state, kSlotRunning);
  EXPECT_EQ(timer_slot(slot).period, 10000u);
  EXPECT_EQ(driver.calls.back().second, (std::vector<DriverWord>{0, 0x220, 5, 1, 9}));
  for (int t = 0; t < 50; ++t) timer_interrupt();
  EXPECT_EQ(driver.count(kDriverService), 50);

  timer_shutdown(7);
  EXPECT_EQ(driver.count(kDriverShutdown), 1);
  EXPECT_EQ(driver.calls.back().second, (std::vector<DriverWord>{0, 7}));
  EXPECT_EQ(driver_entry(index).initialised, 0u);
  EXPECT_FALSE(timer_hooked());
  EXPECT_EQ(platform::timer_handler(), previous_handler);
  shutdown_driver(index, 7);  // not initialised any more: nothing
  EXPECT_EQ(driver.count(kDriverShutdown), 1);
}

// With every caller slot taken, init still marks the driver initialised but it gets no service
// slot. Index 16 is ignored, and timer_shutdown still shuts the driver down and frees all slots.
TEST_F(TimerSlots, NoFreeSlotSchedulesNoService) {
  for (int i = 0; i < kCallerSlots; ++i) allocate_timer(count0);
  FakeDriver driver;
  driver.info.service_rate = 36;
  int index = register_driver(DriverImage{&driver.table});
  init_driver(index, 1, 2, 3, 4);
  EXPECT_EQ(driver_entry(index).service_slot, -1);
  EXPECT_EQ(driver_entry(index).initialised, 1u);
  for (int i = 0; i < kCallerSlots; ++i) EXPECT_EQ(timer_slot(i).state, kSlotStopped);
  init_driver(16, 1, 2, 3, 4);  // ignored
  timer_shutdown(0);  // while the driver lives
  EXPECT_EQ(driver.count(kDriverShutdown), 1);
  EXPECT_EQ(allocated_timer_count(), 0);
}

}  // namespace
