// Platform life cycle: choosing and starting the backend, shutting it down from every exit path
// (exit, quick exit, fatal signals), and the calls that only dispatch to the backend (events,
// time, timer interrupt).
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <mutex>

#include "platform/internal.h"

namespace platform {
namespace detail {

std::atomic<TimerHandler> g_timer_handler{nullptr};
std::atomic<uint32_t> g_timer_divisor{65536};
std::atomic<bool> g_quit_requested{false};
std::atomic<uint64_t> g_interrupts{0};

State& state() {
  // Never destroyed: the timer thread and exit hooks may still look at it during exit.
  static State* s = new State();
  return *s;
}

State& ready() {
  State& s = state();
  if (!s.initialised && !init()) {
    std::fprintf(stderr, "platform: cannot start: %s\n", s.error.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  return s;
}

void fire_timer_interrupt() {
  g_interrupts.fetch_add(1, std::memory_order_relaxed);
  TimerHandler h = g_timer_handler.load(std::memory_order_acquire);
  if (h) h();
}

namespace {

// ---------------------------------------------------------------- exit hooks and signals
std::atomic<bool> g_hooks_registered{false};
std::atomic<bool> g_shutting_down{false};
std::atomic<int> g_signal_count{0};
bool g_signals_installed = false;
struct sigaction g_old_int, g_old_term, g_old_hup;

void exit_hook() { shutdown(); }

void on_fatal_signal(int sig) {
  // First signal: a quit request, which the program's input poll turns into its quit path (the
  // exit routine runs, and shutdown() with it). Second: restore at once and leave.
  if (g_signal_count.fetch_add(1) == 0) {
    g_quit_requested.store(true);
    return;
  }
  // Async-signal-safe emergency path: the timer thread is stopped by process exit; the X server
  // closes the window with the connection. Nothing else of ours outlives the process.
  g_timer_handler.store(nullptr);
  const char msg[] = "\nplatform: second signal, leaving at once\n";
  ssize_t unused = write(2, msg, sizeof msg - 1);
  (void)unused;
  _exit(128 + sig);
}

}  // namespace

void install_signal_handlers() {
  if (g_signals_installed) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &g_old_int);
  sigaction(SIGTERM, &sa, &g_old_term);
  sigaction(SIGHUP, &sa, &g_old_hup);
  g_signal_count.store(0);
  g_signals_installed = true;
}

void remove_signal_handlers() {
  if (!g_signals_installed) return;
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGHUP, &g_old_hup, nullptr);
  g_signals_installed = false;
}

}  // namespace detail

using namespace detail;

namespace {

// A headless run of a whole program takes its input from the script file named by
// CHESS_SCRIPT (the format of headless::load_script), when that is set.
bool load_script_file() {
  const char* path = std::getenv("CHESS_SCRIPT");
  if (!path || !*path) return true;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!in || !headless::load_script(text.str(), &error)) {
    state().error = std::string("CHESS_SCRIPT ") + path + ": " + (in ? error : "cannot be read");
    return false;
  }
  return true;
}

// A headless run of a whole program counts its engine nodes as virtual time when
// CHESS_NODES_PER_MS gives the rate (as `chesstool play` does), so a search at a short level
// ends after a bounded number of nodes; unset, the clock moves by waits and polls only.
constexpr long kMaxNodesPerMs = 100000;

bool load_node_rate() {
  const char* text = std::getenv("CHESS_NODES_PER_MS");
  if (!text || !*text) return true;
  char* end = nullptr;
  const long rate = std::strtol(text, &end, 10);
  if (*end != 0 || rate < 1 || rate > kMaxNodesPerMs) {
    state().error = std::string("CHESS_NODES_PER_MS must be a number from 1 to ") +
                    std::to_string(kMaxNodesPerMs) + ", not \"" + text + "\"";
    return false;
  }
  headless::set_nodes_per_ms(static_cast<uint32_t>(rate));
  return true;
}

}  // namespace

bool init() {
  const char* env = std::getenv("CHESS_PLATFORM");
  std::string name = env ? env : "";
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (name.empty() || name == "sdl") return init(Backend::Sdl);
  if (name == "headless") return init(Backend::Headless) && load_script_file() && load_node_rate();
  state().error = "CHESS_PLATFORM must be \"sdl\" or \"headless\", not \"" + name + "\"";
  return false;
}

bool init(Backend backend) {
  State& s = state();
  if (s.initialised) {
    if (s.kind == backend) return true;
    shutdown();
  }
  if (!g_hooks_registered.exchange(true)) {
    std::atexit(exit_hook);
    std::at_quick_exit(exit_hook);
  }
  g_shutting_down.store(false);
  s.kind = backend;
  s.error.clear();
  reset_video_state();
  reset_input_state();
  reset_devices();
  g_timer_handler.store(nullptr);
  g_timer_divisor.store(65536);
  g_quit_requested.store(false);
  g_interrupts.store(0);
  s.impl = backend == Backend::Sdl ? make_sdl_backend() : make_headless_backend();
  std::string error;
  if (!s.impl->start(&error)) {
    s.impl.reset();
    s.error = error.empty() ? "the backend did not start" : error;
    return false;
  }
  s.initialised = true;
  return true;
}

bool initialised() { return state().initialised; }
Backend backend() { return state().kind; }
const std::string& last_error() { return state().error; }

void shutdown() {
  State& s = state();
  if (!s.initialised) {
    std::fflush(stdout);
    return;
  }
  if (g_shutting_down.exchange(true)) return;  // re-entered from a hook during shutdown
  s.initialised = false;
  g_timer_handler.store(nullptr);
  sound_close();
  if (s.impl) {
    s.impl->stop();
    s.impl.reset();
  }
  remove_signal_handlers();
  close_printer();
  std::fflush(stdout);
  g_shutting_down.store(false);
}

void quick_exit(int code) {
  shutdown();
  std::fflush(nullptr);
  std::quick_exit(code);
}

// ---------------------------------------------------------------- events
void pump_events() {
  State& s = ready();
  if (s.in_pump) return;
  s.in_pump = true;
  s.impl->pump(true);
  s.in_pump = false;
}

bool quit_requested() { return g_quit_requested.load(); }
void clear_quit_request() {
  g_quit_requested.store(false);
  g_signal_count.store(0);
}

void wait_for_interrupt() {
  State& s = ready();
  if (s.in_pump) return;
  s.impl->wait_for_interrupt();
}

// ---------------------------------------------------------------- time
void set_timer_handler(TimerHandler handler) { g_timer_handler.store(handler); }
TimerHandler timer_handler() { return g_timer_handler.load(); }

void set_timer_divisor(uint32_t divisor) {
  if (divisor == 0 || divisor > 65536) divisor = 65536;
  State& s = ready();
  g_timer_divisor.store(divisor);
  s.impl->divisor_changed();
}

uint32_t timer_divisor() { return g_timer_divisor.load(); }

uint64_t milliseconds() {
  State& s = ready();
  s.impl->poll_made();
  return s.impl->now_units() / kUnitsPerMs;
}

uint32_t centiseconds() {
  State& s = ready();
  s.impl->poll_made();
  return uint32_t(s.impl->now_units() / (kUnitsPerMs * 10));
}

void sleep_ms(uint32_t ms) {
  State& s = ready();
  s.impl->sleep_ms(ms);
}

DosDateTime now() { return ready().impl->now(); }

void count_nodes(uint32_t nodes) {
  if (state().kind != Backend::Headless || !state().initialised) return;
  headless::count_nodes(nodes);
}

}  // namespace platform
