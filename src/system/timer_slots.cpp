/*
 * Multiplexes the platform's PC timer among slots, each with its own period and callback.
 * allocate_timer hooks timer_interrupt on the first slot handed out and release_timer unhooks it
 * with the last; set_timer_period retunes the timer to the shortest period in use. On every tick
 * timer_interrupt takes the shared cpu_held flag and scan_slots adds the tick period to each
 * running slot's accumulator, calling the callback when it reaches the slot's period; kChainSlot
 * passes ticks on to the handler found at hooking time. Drivers registered with a function table
 * get a timer slot for their service function in init_driver and lose it in shutdown_driver.
 */
#include "system/timer_slots.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace {

constexpr uint32_t kPitDivisorMax = 65535;  // larger quotients mean 65,536, written as 0
constexpr uint32_t kMicrosecondsPerSecond = 1000000;

// Slots below kCallerSlots are handed to callers; kChainSlot is this layer's own and is never
// returned by allocate_timer.
std::array<TimerSlot, kTimerSlots> slots;
std::array<DriverEntry, kMaxDrivers> drivers;
// The timer's tick in microseconds: the shortest period among the slots in use, kPeriodUnset after
// clear_timer_slots.
uint32_t current_period = kPeriodUnset;
// What current_pit_divisor reports; 0 stands for the platform's default divisor.
uint32_t last_divisor = 0;
// The caller slots handed out: going from 0 to 1 hooks the interrupt, going back to 0 unhooks it.
int allocated_count = 0;
// Set to -1 by retune and unhook so that a scan in progress continues at slot 0 after its loop
// increment.
int scan_index = 0;
std::atomic<platform::TimerHandler> previous_handler{nullptr};
bool hooked = false;

// "Interrupts disabled": the handler and any routine that changes the slots hold the CPU flag.
// The handler only tries to take it (it never waits); a tick that finds it held by a routine is
// kept pending and delivered with the next tick, as the PC delivers an interrupt after sti.
std::atomic<bool> cpu_held{false};
// Holds at most one delayed tick; further ticks while the flag is held merge into it.
std::atomic<bool> tick_pending{false};
// The handler sets this to 1, so callbacks it runs can call the slot routines on the same thread
// without spinning on the flag it holds.
thread_local int hold_depth = 0;        // nested routines on this thread
// Lets timer_interrupt tell a tick nested on the handler's own thread from one blocked by a
// routine.
thread_local bool in_handler_here = false;

// Only the outermost hold spins; compare_exchange_weak may fail spuriously, so expected is reset
// on every round.
void hold_interrupts() {
  if (hold_depth++ > 0) return;
  bool expected = false;
  while (!cpu_held.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
    expected = false;
    std::this_thread::yield();
  }
}

// Only the outermost release clears the flag; calls must pair with hold_interrupts on the same
// thread.
void release_interrupts() {
  if (--hold_depth == 0) cpu_held.store(false, std::memory_order_release);
}

// Scope guard for one hold; copying is deleted so each object releases exactly once.
class InterruptsOff {
 public:
  InterruptsOff() { hold_interrupts(); }
  ~InterruptsOff() { release_interrupts(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
};

bool caller_slot(int slot) { return slot >= 0 && slot < kCallerSlots; }
bool any_slot(int slot) { return slot >= 0 && slot < kTimerSlots; }

void set_pit_divisor(uint32_t divisor) {
  last_divisor = divisor;
  // Divisor 0 maps to the platform's default divisor.
  platform::set_timer_divisor(divisor == 0 ? platform::kDefaultDivisor : divisor);
}

void set_pit_period(uint32_t microseconds) { set_pit_divisor(pit_divisor_for_period(microseconds)); }

// Example: slots with periods 10000 and 2500 µs tune the timer to 2500; freeing the 2500 slot
// retunes it to 10000. Accumulators are cleared because their counts were made with the old tick
// length, so no slot fires early or late after a change.
void retune_timer() {
  uint32_t minimum = kPeriodUnset;
  for (const TimerSlot& s : slots)
    if (s.state != kSlotFree) minimum = std::min(minimum, s.period);
  if (minimum == current_period) return;
  scan_index = -1;  // a scan in progress starts again at slot 0
  current_period = minimum;
  set_pit_period(minimum);
  for (TimerSlot& s : slots) s.accumulator = 0;
}

void chain_previous_handler() {
  if (platform::TimerHandler previous = previous_handler.load(std::memory_order_relaxed))
    previous();
}

void hook_timer_interrupt() {
  platform::TimerHandler current = platform::timer_handler();
  // If timer_interrupt is already installed it is not kept, so the chain slot cannot call the
  // handler from itself.
  previous_handler = current == timer_interrupt ? nullptr : current;
  // The chain slot forwards ticks to the handler found here.
  slots[kChainSlot].callback = chain_previous_handler;
  platform::set_timer_handler(timer_interrupt);
  hooked = true;
}

void unhook_timer_interrupt() {
  scan_index = -1;
  platform::set_timer_handler(previous_handler.load());
  previous_handler = nullptr;
  hooked = false;
}

// Caller must hold the flag. The slot is stopped while its period changes and retune_timer runs,
// then its earlier state is restored.
void set_period_held(int slot, uint32_t microseconds) {
  TimerSlot& s = slots[slot];
  uint16_t state = s.state;
  s.state = kSlotStopped;
  s.period = microseconds;
  s.accumulator = 0;
  retune_timer();
  s.state = state;
}

// One tick's scan. Returns false when slot 16 chained the previous handler, which has then
// already released the CPU flag.
bool scan_slots() {
  if (current_period == kPeriodUnset) return true;
  for (scan_index = 0; scan_index < kTimerSlots; ++scan_index) {
    TimerSlot& s = slots[scan_index];
    if (s.state != kSlotRunning || s.period == kPeriodUnset) continue;
    s.accumulator += current_period;
    if (s.accumulator < s.period) continue;
    s.accumulator -= s.period;
    // The flag is released before the chained handler runs, and the scan ends, so any slots after
    // kChainSlot are not reached on this tick.
    if (scan_index == kChainSlot) {
      in_handler_here = false;
      hold_depth = 0;
      cpu_held.store(false, std::memory_order_release);
      if (s.callback) s.callback();
      return false;
    }
    if (s.callback) s.callback();
  }
  return true;
}

}  // namespace

TimerInterruptsOff::TimerInterruptsOff() { hold_interrupts(); }
TimerInterruptsOff::~TimerInterruptsOff() { release_interrupts(); }

// Divides by about 0.838 µs per PIT count: 1000 µs gives 1000 × 10000 / 8380 = 1193. Periods of
// kDefaultTickPeriodUs or more, and quotients above 65535, return 0, the default divisor.
uint32_t pit_divisor_for_period(uint32_t microseconds) {
  if (microseconds >= kDefaultTickPeriodUs) return 0;
  uint64_t divisor = uint64_t{microseconds} * 10000 / 8380;
  return divisor > kPitDivisorMax ? 0 : static_cast<uint32_t>(divisor);
}

// Runs each tick; only tries the flag, never waits for it.
void timer_interrupt() {
  bool expected = false;
  if (!cpu_held.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
    // A nested tick is neither counted nor chained; one that found interrupts disabled waits.
    if (!in_handler_here) tick_pending.store(true, std::memory_order_relaxed);
    return;
  }
  in_handler_here = true;
  hold_depth = 1;
  // A tick delayed by a holding routine is run here as a second scan.
  int runs = tick_pending.exchange(false, std::memory_order_relaxed) ? 2 : 1;
  bool held = true;
  for (int run = 0; run < runs && held; ++run) {
    held = scan_slots();
    if (!held && run + 1 < runs) {
      // The chained handler released the flag; take it again for the delayed tick.
      expected = false;
      // If another holder took the flag meanwhile, the delayed tick is not run.
      if (!cpu_held.compare_exchange_strong(expected, true, std::memory_order_acquire)) return;
      in_handler_here = true;
      hold_depth = 1;
      held = true;
    }
  }
  // The chain slot has already released the flag; releasing again would drop another holder's
  // hold.
  if (!held) return;
  in_handler_here = false;
  hold_depth = 0;
  cpu_held.store(false, std::memory_order_release);
}

// Empties the driver table and all slots; the slot callbacks and the hook are left as they are.
void timer_startup() {
  InterruptsOff off;
  allocated_count = 0;
  drivers.fill(DriverEntry{});  // no table, no service slot, not initialised
  clear_timer_slots();
}

// Callbacks are kept and scan_index is not touched; every slot becomes free with period 0.
void clear_timer_slots() {
  InterruptsOff off;
  current_period = kPeriodUnset;
  for (TimerSlot& s : slots) {
    s.state = kSlotFree;
    s.accumulator = 0;
    s.period = 0;
  }
}

// Returns the lowest free caller slot, or -1 when all are taken.
int allocate_timer(TimerCallback callback) {
  InterruptsOff off;
  int slot = 0;
  while (slot < kCallerSlots && slots[slot].state != kSlotFree) ++slot;
  if (slot == kCallerSlots) return -1;
  if (++allocated_count == 1) {
    // On the first allocation the slots are reset and the chain slot is run at the default tick
    // period, so the previous handler keeps its usual rate.
    clear_timer_slots();
    slots[kChainSlot].state = kSlotStopped;
    hook_timer_interrupt();
    set_period_held(kChainSlot, kDefaultTickPeriodUs);
    slots[kChainSlot].state = kSlotRunning;
  }
  // A new slot is stopped with kPeriodUnset, so it neither fires nor shortens the tick until its
  // period is set and it is started.
  slots[slot].state = kSlotStopped;
  slots[slot].callback = callback;
  slots[slot].period = kPeriodUnset;
  slots[slot].accumulator = 0;
  return slot;
}

// Only caller slots are released: slot 16 belongs to the layer.
void release_timer(int slot) {
  InterruptsOff off;
  // Slot -1, the chain slot and a slot already free are ignored, so a double release does not
  // lower the count.
  if (!caller_slot(slot) || slots[slot].state == kSlotFree) return;
  slots[slot].state = kSlotFree;
  if (--allocated_count > 0) return;
  allocated_count = 0;
  // After the last caller slot goes, the timer returns to the default divisor before unhooking.
  set_pit_divisor(0);
  if (hooked) unhook_timer_interrupt();
}

// Each release takes its own hold; the last one unhooks the interrupt.
void release_all_timers() {
  for (int slot = kCallerSlots - 1; slot >= 0; --slot) release_timer(slot);
}

void start_timer(int slot) {
  InterruptsOff off;
  // any_slot admits kChainSlot, so the chained handler can be paused too; only stopped slots
  // start, free ones never do.
  if (any_slot(slot) && slots[slot].state == kSlotStopped) slots[slot].state = kSlotRunning;
}

void stop_timer(int slot) {
  InterruptsOff off;
  if (any_slot(slot) && slots[slot].state == kSlotRunning) slots[slot].state = kSlotStopped;
}

void start_all_timers() {
  for (int slot = kCallerSlots - 1; slot >= 0; --slot) start_timer(slot);
}

void stop_all_timers() {
  for (int slot = kCallerSlots - 1; slot >= 0; --slot) stop_timer(slot);
}

// Out-of-range slots are ignored; the new period retunes the timer at once.
void set_timer_period(int slot, uint32_t microseconds) {
  InterruptsOff off;
  if (!any_slot(slot)) return;
  set_period_held(slot, microseconds);
}

void set_timer_frequency(int slot, uint32_t hz) {
  // Example: 60 Hz gives 1000000 / 60 = 16666 µs; 0 Hz is ignored.
  if (hz == 0) return;
  set_timer_period(slot, kMicrosecondsPerSecond / hz);
}

void set_timer_divisor(int slot, uint32_t divisor) {
  set_timer_period(slot, divisor == 0 ? kDefaultTickPeriodUs
                                      : static_cast<uint32_t>(uint64_t{divisor} * 10000 / 11932));
}

uint32_t current_pit_divisor() { return last_divisor; }

// Out-of-range indices are clamped to the nearest slot.
const TimerSlot& timer_slot(int slot) { return slots[std::clamp(slot, 0, kTimerSlots - 1)]; }
uint32_t current_timer_period() { return current_period; }
int allocated_timer_count() { return allocated_count; }
bool timer_hooked() { return hooked; }

// ---------------------------------------------------------------- driver registry

namespace {

bool valid_driver(int index) { return index >= 0 && index < kMaxDrivers; }

// The timer callbacks take no arguments: one service routine per driver index.
template <int Index>
void service_routine() {
  call_driver(kDriverService, Index);
}

// One instantiation per index, so kServiceRoutines[i] calls the service function of driver i.
template <std::size_t... I>
constexpr std::array<TimerCallback, kMaxDrivers> make_service_routines(std::index_sequence<I...>) {
  return {service_routine<static_cast<int>(I)>...};
}

constexpr std::array<TimerCallback, kMaxDrivers> kServiceRoutines =
    make_service_routines(std::make_index_sequence<kMaxDrivers>{});

// The address of current_pit_divisor, handed to each driver's describe function as an integer
// word.
DriverWord current_pit_divisor_word() {
  uint32_t (*routine)() = current_pit_divisor;
  return reinterpret_cast<DriverWord>(routine);
}

}  // namespace

// Out-of-range indices are clamped to the nearest entry.
const DriverEntry& driver_entry(int index) { return drivers[std::clamp(index, 0, kMaxDrivers - 1)]; }

// Takes the first entry with no table; returns its index, or -1 when all are taken, the image is
// rejected or the description fails.
int register_driver(const DriverImage& image) {
  int index = 0;
  while (index < kMaxDrivers && drivers[index].table != nullptr) ++index;
  if (index == kMaxDrivers) return -1;
  if (image.signature != kDriverSignature || image.table == nullptr) return -1;
  // Stored before describe_driver, which calls through this table.
  drivers[index].table = image.table;
  const DriverInfoBlock* info = describe_driver(index);
  if (info == nullptr || info->version > kMaxDriverVersion) return -1;  // the entry stays taken
  return index;
}

void unregister_driver(int index) {
  if (valid_driver(index)) drivers[index].table = nullptr;
}

const DriverFunction* find_driver_function(uint32_t number, int index) {
  if (!valid_driver(index) || drivers[index].table == nullptr) return nullptr;
  for (const DriverTableEntry& e : *drivers[index].table) {
    // A matching entry with a null function counts as absent.
    if (e.number == number) return e.entry ? &e.entry : nullptr;
    // The scan also stops at the end of the table's range.
    if (e.number == kDriverTableEnd) break;
  }
  return nullptr;
}

DriverWord call_driver(uint32_t number, int index, std::span<const DriverWord> args) {
  const DriverFunction* function = find_driver_function(number, index);
  // Absent drivers and functions give 0.
  return function ? (*function)(index, args) : 0;
}

const DriverInfoBlock* describe_driver(int index) {
  const DriverWord args[] = {current_pit_divisor_word()};
  // The driver's returned word is read as the address of its information block.
  return reinterpret_cast<const DriverInfoBlock*>(call_driver(kDriverDescribe, index, args));
}

DriverWord detect_device(int index, std::span<const DriverWord> args) {
  return call_driver(kDriverDetect, index, args);
}

// A timer slot is allocated only when the driver names a service rate and has a service function;
// the service rate is used as its frequency in Hz.
void init_driver(int index, DriverWord a, DriverWord b, DriverWord c, DriverWord d) {
  if (!valid_driver(index)) return;
  const DriverInfoBlock* info = describe_driver(index);
  int slot = -1;
  if (info != nullptr && info->service_rate != kNoServiceRate &&
      find_driver_function(kDriverService, index) != nullptr) {
    slot = allocate_timer(kServiceRoutines[index]);
    drivers[index].service_slot = slot;
    if (slot != -1) set_timer_frequency(slot, static_cast<uint32_t>(info->service_rate));
  }
  const DriverWord args[] = {a, b, c, d};
  call_driver(kDriverInitialise, index, args);
  drivers[index].initialised = 1;
  // The slot is started only after the initialise call, so the service function never runs on an
  // uninitialised driver.
  if (slot != -1) start_timer(slot);
}

void shutdown_driver(int index, DriverWord x) {
  // Clearing initialised first makes a second shutdown do nothing.
  if (!valid_driver(index) || std::exchange(drivers[index].initialised, 0u) == 0) return;
  // The timer is released before the driver's shutdown call, so its service function cannot run
  // during or after it; slot -1 is ignored.
  release_timer(drivers[index].service_slot);
  drivers[index].service_slot = -1;
  const DriverWord args[] = {x};
  call_driver(kDriverShutdown, index, args);
}

// Shuts down every registered driver, then releases any caller slots still held, which unhooks the
// interrupt.
void timer_shutdown(DriverWord x) {
  for (int index = 0; index < kMaxDrivers; ++index) {
    if (drivers[index].table == nullptr) continue;
    if (drivers[index].service_slot != -1) {
      release_timer(drivers[index].service_slot);
      drivers[index].service_slot = -1;
    }
    shutdown_driver(index, x);
  }
  release_all_timers();
}

// Each of these forwards to one fixed driver function number; 0 when the driver lacks it.
DriverWord driver_call_120(int index, std::span<const DriverWord> args) { return call_driver(120, index, args); }
DriverWord driver_call_121(int index, std::span<const DriverWord> args) { return call_driver(121, index, args); }
DriverWord driver_call_122(int index, std::span<const DriverWord> args) { return call_driver(122, index, args); }
DriverWord driver_call_125(int index, std::span<const DriverWord> args) { return call_driver(125, index, args); }
DriverWord driver_call_129(int index, std::span<const DriverWord> args) { return call_driver(129, index, args); }
