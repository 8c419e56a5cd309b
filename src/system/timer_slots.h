// Timer slots: up to 16 routines run periodically from the timer interrupt, each at its own rate
// in microseconds, while the handler that was installed before still gets its 18.2 calls a
// second through slot 16. The timer chip runs at the fastest rate any allocated slot needs; every
// tick adds the current period to each running slot's accumulator (virtual microseconds), so the
// schedule is exact whatever clock drives the interrupt.
//
// Also the driver registry: drivers are native function tables registered in place of a loaded
// driver image; their functions are called by number. No code is ever loaded from a file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// ---------------------------------------------------------------- timer slots
constexpr int kCallerSlots = 16;           // slots 0-15
constexpr int kChainSlot = 16;             // chains the previous timer handler
constexpr int kTimerSlots = 17;
constexpr uint32_t kPeriodUnset = 0xFFFFFFFFu;
constexpr uint32_t kDefaultTickPeriodUs = 54925;  // 18.2 Hz, divisor 0 (65,536)

enum TimerSlotState : uint16_t { kSlotFree = 0, kSlotStopped = 1, kSlotRunning = 2 };

// Slot callbacks (and driver service functions) run inside the timer interrupt: with the SDL
// backend on its timer thread, so they keep to the timer handler's rules (platform.h): short,
// no blocking, no platform calls.
using TimerCallback = void (*)();

struct TimerSlot {
  uint16_t state = kSlotFree;
  TimerCallback callback = nullptr;
  uint32_t accumulator = 0;
  uint32_t period = 0;
};

void timer_startup();
void clear_timer_slots();
int allocate_timer(TimerCallback callback);  // -1 when all 16 are taken
void release_timer(int slot);
void release_all_timers();
void start_timer(int slot);
void stop_timer(int slot);
void start_all_timers();
void stop_all_timers();
void set_timer_period(int slot, uint32_t microseconds);
void set_timer_frequency(int slot, uint32_t hz);  // hz 0 is ignored
void set_timer_divisor(int slot, uint32_t divisor);
uint32_t current_pit_divisor();

// The divisor written to the timer for a period (0 stands for 65,536).
uint32_t pit_divisor_for_period(uint32_t microseconds);

// The interrupt handler. It is installed on the platform's timer while any slot is allocated;
// tests may also call it directly, one call per tick.
void timer_interrupt();

// Holds the timer interrupt off for a scope, as cli ... popf does: a tick that comes meanwhile
// runs when the scope ends. For code that shares data with a slot callback.
class TimerInterruptsOff {
 public:
  TimerInterruptsOff();
  ~TimerInterruptsOff();
  TimerInterruptsOff(const TimerInterruptsOff&) = delete;
  TimerInterruptsOff& operator=(const TimerInterruptsOff&) = delete;
};

// Read-only views for diagnostics and tests.
const TimerSlot& timer_slot(int slot);
uint32_t current_timer_period();
int allocated_timer_count();
bool timer_hooked();

// ---------------------------------------------------------------- driver registry
constexpr int kMaxDrivers = 16;
constexpr uint32_t kDriverTableEnd = 0xFFFFFFFFu;
constexpr uint32_t kMaxDriverVersion = 215;
constexpr int32_t kNoServiceRate = -1;

enum DriverFunctionNumber : uint32_t {
  kDriverDescribe = 100,
  kDriverDetect = 101,
  kDriverInitialise = 102,
  kDriverService = 103,
  kDriverShutdown = 104,
};

// Driver function arguments and results are machine words: numbers or addresses.
using DriverWord = std::intptr_t;
// A driver function receives its driver index first, then the caller's further arguments.
using DriverFunction = std::function<DriverWord(int index, std::span<const DriverWord> args)>;

struct DriverTableEntry {
  uint32_t number = kDriverTableEnd;
  DriverFunction entry;
};
// Ended by an entry whose number is kDriverTableEnd.
using DriverTable = std::vector<DriverTableEntry>;

// What describe (function 100) returns: ten words, of which the registry reads the version and
// the service rate.
struct DriverInfoBlock {
  uint32_t version = 0;
  uint32_t reserved1 = 0, reserved2 = 0, reserved3 = 0;
  uint32_t port = 0;
  uint32_t irq = 0;
  uint32_t dma = 0;
  uint32_t device_word = 0;
  int32_t service_rate = kNoServiceRate;  // Hz
  uint32_t reserved9 = 0;
};
static_assert(sizeof(DriverInfoBlock) == 40);

// The stand-in for a loaded driver image: its table and the signature "Copy".
constexpr std::array<char, 4> kDriverSignature = {'C', 'o', 'p', 'y'};
struct DriverImage {
  const DriverTable* table = nullptr;
  std::array<char, 4> signature = kDriverSignature;
};

struct DriverEntry {
  const DriverTable* table = nullptr;  // nullptr = free entry
  int32_t service_slot = -1;
  uint32_t initialised = 0;
};

int register_driver(const DriverImage& image);  // the index, or -1
void unregister_driver(int index);
const DriverFunction* find_driver_function(uint32_t number, int index);
// 0 when the driver or the function is missing.
DriverWord call_driver(uint32_t number, int index, std::span<const DriverWord> args = {});
const DriverInfoBlock* describe_driver(int index);
DriverWord detect_device(int index, std::span<const DriverWord> args);
void init_driver(int index, DriverWord a, DriverWord b, DriverWord c, DriverWord d);
void shutdown_driver(int index, DriverWord x);
void timer_shutdown(DriverWord x);
const DriverEntry& driver_entry(int index);

// The device functions the sound layer calls.
DriverWord driver_call_120(int index, std::span<const DriverWord> args);
DriverWord driver_call_121(int index, std::span<const DriverWord> args);
DriverWord driver_call_122(int index, std::span<const DriverWord> args);
DriverWord driver_call_125(int index, std::span<const DriverWord> args);
DriverWord driver_call_129(int index, std::span<const DriverWord> args);
