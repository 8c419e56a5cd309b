// The headless backend: the framebuffer stays in memory, input comes from a script, and time is
// a virtual clock that only moves when the program waits, sleeps, reads ports, counts engine
// nodes or spins. Timer interrupts fire synchronously as the clock passes their periods. No SDL.
// A script may also wait in real time for a file (another process's work); while it does, and
// after such a script has run out, every idle wait gives up a little real time.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/internal.h"

namespace platform {
namespace detail {
namespace {

// A scripted key or mouse step that the program does not take within this time is delivered
// anyway.
constexpr uint64_t kStallUnits = 1000 * kUnitsPerMs;

// A script's hash step: the screen's hash appended to the file.
void append_screen_hash(const std::string& path) {
  // Opened in append mode each time, so every hash step adds one line of 16 zero-padded hex digits
  // after what earlier steps or runs wrote; a file that cannot be opened turns the step into a
  // silent no-op.
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%016llx\n", static_cast<unsigned long long>(platform::screen_hash()));
    std::fclose(f);
  }
}

// The real time an idle wait gives up while the script waits for a file: short, so that the
// virtual clock still runs well ahead of the real one, long enough to let another process work.
constexpr auto kIdleYield = std::chrono::milliseconds(1);

// A script's note step: the text and a new line appended to the file.
void append_note(const std::string& path, const std::string& text) {
  // Like the hash step, a file that cannot be opened just skips the note; the script still moves
  // on.
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
  }
}

// Reads the whole file in binary and searches it; a missing or unreadable file counts as not
// containing the text, so a WaitText step keeps waiting instead of failing.
bool file_contains(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return content.find(text) != std::string::npos;
}

// One queued script action; only the fields its kind uses are set (key for Key; x, y and buttons
// for Mouse; ms, path and text as noted below).
struct Step {
  enum Kind { Key, Mouse, Wait, Quit, Hash, WaitFile, WaitGone, WaitText, Note, Png } kind = Key;
  uint16_t key = 0;
  int x = 0, y = 0;
  unsigned buttons = 0;
  uint32_t ms = 0;    // Wait: virtual time; the file waits: the real-time limit
  std::string path;   // Hash, Png, Note and the file waits: the host file
  std::string text;   // Note: the line written; WaitText: the text looked for
};

// These three kinds are the only steps timed against the real clock; push uses this to mark a
// script that must give up real time while idle.
bool waits_in_real_time(Step::Kind kind) {
  return kind == Step::WaitFile || kind == Step::WaitGone || kind == Step::WaitText;
}

// Whether the file step's condition holds now.
bool file_condition_met(const Step& st) {
  // An error from exists counts as "not there": WaitFile keeps waiting, and WaitGone needs the
  // check to succeed before it calls the file gone.
  std::error_code ec;
  switch (st.kind) {
    case Step::WaitFile: return std::filesystem::exists(st.path, ec);
    case Step::WaitGone: return !std::filesystem::exists(st.path, ec) && !ec;
    case Step::WaitText: return file_contains(st.path, st.text);
    default: return true;
  }
}

class Headless final : public BackendImpl {
 public:
  bool start(std::string*) override { return true; }
  void stop() override { close_tone(); }

  void pump(bool) override { process_script(); }
  void present() override {}

  uint64_t now_units() override { return now_; }

  // Moves the virtual clock forward, firing the timer interrupt once for each tick passed, with
  // now_ set to that tick's time while the handler runs. Example: ticks due at 100 and 200, now
  // 50, target 250: fires at 100 and 200, then ends at 250. A target at or before now_ does
  // nothing, so the clock never goes back.
  void advance_to(uint64_t target) {
    if (target <= now_) return;
    // A handler that moves the clock itself (a sleep or port read inside it) only jumps now_, so
    // the interrupt never re-enters itself.
    if (firing_) {  // the handler advanced the clock: no nested interrupts
      now_ = target;
      return;
    }
    while (next_tick_ <= target) {
      now_ = next_tick_;
      // The next tick is scheduled before the handler runs; if the handler changes the divisor,
      // divisor_changed restarts the period from now_.
      next_tick_ += period_units(g_timer_divisor.load());
      firing_ = true;
      fire_timer_interrupt();  // may change the divisor (and so next_tick_)
      firing_ = false;
    }
    now_ = target;
    // Time has moved, so the busy-poll count starts over.
    spins_ = 0;
  }

  // Advances in pieces that stop at each script deadline, so a Wait step ending or a stalled key
  // being forced happens at its exact virtual time during the sleep, not after it.
  void sleep_ms(uint32_t ms) override {
    uint64_t target = now_ + uint64_t(ms) * kUnitsPerMs;
    process_script();
    yield_real_time();
    while (now_ < target) {
      uint64_t step = target;
      uint64_t d = next_script_deadline();
      // A deadline of 0 means none; one at or before now_ (an unstarted head) was just handled by
      // process_script.
      if (d > now_ && d < step) step = d;
      advance_to(step);
      process_script();
    }
  }

  // Acts like halting until the next interrupt: if the script delivered anything, it returns at
  // once so the program sees the input without time passing; otherwise the clock jumps to the next
  // timer tick or an earlier script deadline.
  void wait_for_interrupt() override {
    uint64_t before = progress_;
    process_script();
    if (progress_ != before) return;
    yield_real_time();
    uint64_t target = next_tick_;
    uint64_t d = next_script_deadline();
    if (d > now_ && d < target) target = d;
    advance_to(target);
    process_script();
  }

  // With nothing left to deliver, a key wait would never end on the virtual clock, so quit is
  // requested instead. The message is printed only if any step was ever pushed.
  void key_wait_idle() override {
    if (steps_.empty() && !mouse_change_pending()) {
      if (script_used_)
        std::fprintf(stderr, "headless: the script ran out while the program waits for a key; "
                             "quit requested\n");
      g_quit_requested.store(true);
      return;
    }
    wait_for_interrupt();
  }

  // The new period counts from the current time, not from the tick that was due.
  void divisor_changed() override { next_tick_ = now_ + period_units(g_timer_divisor.load()); }

  // Each port access costs one PIT clock of virtual time, so a loop polling a port sees time pass.
  void port_access() override { advance_to(now_ + kUnitsPerPitClock); }

  // After spin_limit_ polls with no clock movement (advance_to resets spins_), one virtual
  // millisecond passes; a limit of 0 turns this off.
  void poll_made() override {
    if (spin_limit_ && ++spins_ >= spin_limit_) advance_to(now_ + kUnitsPerMs);
  }

  // A timed tone is logged at once as (hz, ms). An open-ended one (ms 0) is logged when the next
  // speaker call or stop closes it, its length taken from the virtual clock. Any open tone is
  // closed first; hz 0 only silences.
  void speaker(uint32_t hz, uint32_t ms) override {
    close_tone();
    if (hz == 0) return;
    if (ms > 0) {
      tones_.emplace_back(hz, ms);
    } else {
      tone_open_ = true;
      tone_hz_ = hz;
      tone_start_ = now_;
    }
  }

  // The sound card plays on the virtual clock: what was queued is taken at the rate as time
  // passes; a queue that runs dry plays silence (not captured) and the time is not owed.
  bool sound_start(uint32_t rate) override {
    sound_rate_ = rate;
    sound_since_ = now_;
    sound_carry_ = 0;
    return true;
  }
  void sound_stop() override { sound_rate_ = 0; }
  // Example: rate 8000 and 1.5 s of virtual units since the last sync gives due / kUnitsPerSecond
  // = 12000 bytes; the remainder is carried so fractions are not lost between calls. When the
  // queue runs dry the carry is dropped.
  void sound_sync() override {
    if (sound_rate_ == 0) return;
    uint64_t due = (now_ - sound_since_) * sound_rate_ + sound_carry_;
    sound_since_ = now_;
    sound_carry_ = due % kUnitsPerSecond;
    size_t want = size_t(due / kUnitsPerSecond);
    uint8_t buffer[4096];
    while (want > 0) {
      size_t n = sound_take(buffer, std::min(want, sizeof buffer));
      if (n == 0) {
        sound_carry_ = 0;
        break;
      }
      capture_.insert(capture_.end(), buffer, buffer + n);
      want -= n;
    }
  }

  // Example: now_ at 90000 s gives total 133200 s, one day past the base: 16 June 1995, 13:00:00.
  DosDateTime now() override {
    // 1995-06-15 12:00:00 (a Thursday) plus the virtual clock.
    uint64_t secs = now_ / kUnitsPerSecond;
    uint8_t hundredths = uint8_t((now_ % kUnitsPerSecond) * 100 / kUnitsPerSecond);
    uint64_t total = 12 * 3600 + secs;
    int64_t days = days_from_civil(1995, 6, 15) + int64_t(total / 86400);
    uint64_t tod = total % 86400;
    int y;
    unsigned m, d;
    civil_from_days(days, &y, &m, &d);
    DosDateTime t;
    t.year = uint16_t(y);
    t.month = uint8_t(m);
    t.day = uint8_t(d);
    t.hour = uint8_t(tod / 3600);
    t.minute = uint8_t(tod / 60 % 60);
    t.second = uint8_t(tod % 60);
    t.hundredths = hundredths;
    t.weekday = uint8_t(((days % 7) + 11) % 7);  // day 0 (1970-01-01) was a Thursday
    return t;
  }

  // ---------------------------------------------------------------- script
  void push(const Step& s) {
    // Any push marks the script as used, so a later key wait on an empty script reports that the
    // script ran out.
    steps_.push_back(s);
    script_used_ = true;
    if (waits_in_real_time(s.kind)) real_time_script_ = true;
  }

  // Only a script that waits for files in real time gives up real time: while such a wait is
  // due, and once such a script has run out (the program then idles until the other process
  // acts). Every other run keeps the pure virtual clock.
  void yield_real_time() {
    if (!real_time_script_) return;
    // While steps remain, only a file wait that is already the started head sleeps; once the
    // script is empty, every idle wait sleeps.
    if (!steps_.empty() && !(head_started_ && waits_in_real_time(steps_.front().kind))) return;
    std::this_thread::sleep_for(kIdleYield);
  }

  // A file wait that lasted its whole limit: the rest of the script is dropped and the program
  // is asked to quit, so that a missing peer ends the run instead of hanging it.
  void give_up(const Step& st) {
    // st.ms is the real-time limit the step was given.
    std::fprintf(stderr, "headless: gave up after %u ms waiting for %s; quit requested\n",
                 st.ms, st.path.c_str());
    steps_.clear();
    head_started_ = false;
    g_quit_requested.store(true);
  }

  bool script_done() { return steps_.empty() && !mouse_change_pending(); }

  // Runs steps in order until one has to wait. Each finished step is popped, clears head_started_
  // and bumps progress_, which wait_for_interrupt compares. A mouse change the program has not yet
  // observed holds back every later step until the program observes it or kStallUnits pass after
  // it was applied, when it is forced.
  void process_script() {
    State& s = state();
    for (;;) {
      size_t queued = s.mouse_queue.size();
      deliver_mouse_changes();
      if (s.mouse_queue.size() != queued) ++progress_;
      if (steps_.empty()) return;
      if (mouse_change_pending()) {
        if (now_ - s.mouse_applied_at < kStallUnits) return;
        force_mouse_observed();
        continue;
      }
      // Wait and stall times count from when a step became the head, not from when it was pushed.
      // Example: a 500 ms wait behind a key delivered at 300 ms ends at 800 ms.
      if (!head_started_) {
        head_started_ = true;
        head_since_ = now_;
        head_real_since_ = std::chrono::steady_clock::now();
      }
      const Step& st = steps_.front();
      bool stalled = now_ - head_since_ >= kStallUnits;
      switch (st.kind) {
        case Step::Key:
          // A key goes only into an empty key buffer, so each key is taken before the next
          // arrives. After a stall of kStallUnits it is forced into a non-empty buffer, as long as
          // the buffer is not full.
          if (!s.keys.empty() && !(stalled && s.keys.size() < kKeyBufferSize)) return;
          queue_key(st.key);
          break;
        case Step::Mouse: {
          MouseChange c;
          c.x = st.x;
          c.y = st.y;
          c.buttons = st.buttons;
          c.needs_observation = true;
          c.queued_at = now_;
          // Flagged as needing observation, so the pending check at the loop's top holds later
          // steps until the program has seen it.
          queue_mouse(c);
          break;
        }
        case Step::Wait:
          // Returns without popping; sleep_ms and wait_for_interrupt stop the clock exactly at
          // this step's deadline.
          if (now_ - head_since_ < uint64_t(st.ms) * kUnitsPerMs) return;
          break;
        case Step::Quit:
          g_quit_requested.store(true);
          break;
        case Step::Hash:
          append_screen_hash(st.path);
          break;
        case Step::Png:
          write_screen_png(st.path);
          break;
        case Step::Note:
          append_note(st.path, st.text);
          break;
        case Step::WaitFile:
        case Step::WaitGone:
        case Step::WaitText:
          // Checked on every pass. The limit is real time since the step became the head; giving
          // up clears the script, and the return leaves the loop with nothing left.
          if (file_condition_met(st)) break;
          if (std::chrono::steady_clock::now() - head_real_since_ >=
              std::chrono::milliseconds(st.ms))
            give_up(st);
          return;
      }
      steps_.pop_front();
      head_started_ = false;
      ++progress_;
    }
  }

  // When the script can move on by time alone (a wait ends, a stalled step is forced); 0: never.
  uint64_t next_script_deadline() {
    State& s = state();
    if (steps_.empty()) return 0;
    if (mouse_change_pending()) return s.mouse_applied_at + kStallUnits;
    if (!head_started_) return now_;
    const Step& st = steps_.front();
    if (st.kind == Step::Wait) return head_since_ + uint64_t(st.ms) * kUnitsPerMs;
    if (waits_in_real_time(st.kind)) return 0;  // ends by the file or the real clock only
    return head_since_ + kStallUnits;
  }

  // ---------------------------------------------------------------- the rest
  void count_nodes(uint32_t nodes) {
    // Converts engine nodes into virtual time and keeps the remainder. Example at 300 nodes/ms:
    // counting 500 advances 1 ms and keeps 200; counting 200 more advances 1 ms and keeps 100. A
    // rate of 0 turns this off.
    if (nodes_per_ms_ == 0) return;
    node_acc_ += nodes;
    if (node_acc_ < nodes_per_ms_) return;
    uint64_t ms = node_acc_ / nodes_per_ms_;
    node_acc_ %= nodes_per_ms_;
    advance_to(now_ + ms * kUnitsPerMs);
  }

  // An open-ended tone's length is taken in whole virtual milliseconds since it started.
  void close_tone() {
    if (!tone_open_) return;
    tone_open_ = false;
    tones_.emplace_back(tone_hz_, uint32_t((now_ - tone_start_) / kUnitsPerMs));
  }

  // Days since 1970-01-01 of a Gregorian date. The year is counted from March so the leap day
  // falls last. Example: (1970, 1, 1) gives y 1969, era 4, yoe 369, doy 306, doe 135080, and
  // 584388 + 135080 − 719468 = 0.
  static int64_t days_from_civil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
  }
  // The inverse of days_from_civil: day 0 gives 1970, 1, 1.
  static void civil_from_days(int64_t z, int* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(int64_t(yoe) + era * 400 + (*m <= 2));
  }

  uint64_t now_ = 0;
  // The first tick comes one period after start at divisor 65536.
  uint64_t next_tick_ = period_units(65536);
  bool firing_ = false;
  std::deque<Step> steps_;
  bool head_started_ = false;
  uint64_t head_since_ = 0;
  std::chrono::steady_clock::time_point head_real_since_;
  bool script_used_ = false;
  bool real_time_script_ = false;
  // Counts every delivered step or mouse change; only differences matter.
  uint64_t progress_ = 0;
  uint32_t nodes_per_ms_ = 0;
  uint64_t node_acc_ = 0;
  uint32_t spin_limit_ = 10000;
  uint32_t spins_ = 0;
  // Everything written through headless_console_write, kept whole for console_output.
  std::string console_;
  bool echo_ = true;
  std::vector<std::pair<uint32_t, uint32_t>> tones_;
  bool tone_open_ = false;
  uint32_t tone_hz_ = 0;
  uint64_t tone_start_ = 0;
  uint32_t sound_rate_ = 0;  // 0: the sound card is closed
  uint64_t sound_since_ = 0;
  uint64_t sound_carry_ = 0;
  std::vector<uint8_t> capture_;

};

// Null unless the platform is initialised with the headless backend, so every free function below
// does nothing otherwise.
Headless* active() {
  State& s = state();
  if (!s.initialised || s.kind != Backend::Headless || !s.impl) return nullptr;
  return static_cast<Headless*>(s.impl.get());
}

void set_echo(bool e) {
  if (Headless* h = active()) h->echo_ = e;
}
void set_spin(uint32_t n) {
  if (Headless* h = active()) {
    h->spin_limit_ = n;
    h->spins_ = 0;
  }
}
void set_npm(uint32_t n) {
  if (Headless* h = active()) {
    h->nodes_per_ms_ = n;
    h->node_acc_ = 0;
  }
}
std::string console_text() {
  Headless* h = active();
  return h ? h->console_ : std::string();
}
std::vector<uint8_t> capture() {
  Headless* h = active();
  if (!h) return {};
  // Syncs first, so the capture holds every byte due up to the current virtual time.
  h->sound_sync();
  return h->capture_;
}
void clear_capture() {
  if (Headless* h = active()) h->capture_.clear();
}
void tone_log(std::vector<std::pair<uint32_t, uint32_t>>* tones) {
  Headless* h = active();
  if (tones) *tones = h ? h->tones_ : std::vector<std::pair<uint32_t, uint32_t>>{};
}

// An optional minus, then decimal or 0x hex; the whole text must parse. "-0x10" gives −16; "+5",
// "0x" and out-of-range values give false.
bool parse_int(std::string_view text, long* out) {
  if (text.empty()) return false;
  int base = 10;
  bool neg = false;
  if (text[0] == '-') {
    neg = true;
    text.remove_prefix(1);
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  *out = neg ? -v : v;
  return true;
}

// The words are views into line, so they are valid only while the line's storage lives.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Accepts a name or a raw button mask from 0 to 7.
bool parse_button(std::string_view w, unsigned* b) {
  if (w == "left" || w == "L") {
    *b = kMouseLeft;
    return true;
  }
  if (w == "right" || w == "R") {
    *b = kMouseRight;
    return true;
  }
  if (w == "middle" || w == "M") {
    *b = kMouseMiddle;
    return true;
  }
  long v;
  if (!parse_int(w, &v) || v < 0 || v > 7) return false;
  *b = unsigned(v);
  return true;
}

}  // namespace

std::unique_ptr<BackendImpl> make_headless_backend() { return std::make_unique<Headless>(); }

bool headless_active() { return active() != nullptr; }

// False when the headless backend is not running, so the text is not taken here.
bool headless_console_write(std::string_view text) {
  Headless* h = active();
  if (!h) return false;
  h->console_.append(text);
  if (h->echo_) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return true;
}

}  // namespace detail

namespace headless {
using namespace detail;

void push_key(uint16_t bios_key) {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Key;
    s.key = bios_key;
    h->push(s);
  }
}

void push_text(std::string_view ascii) {
  for (char c : ascii) push_key(bios_key_for_ascii(c));
}

void push_mouse(int x, int y, unsigned buttons) {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Mouse;
    s.x = x;
    s.y = y;
    s.buttons = buttons;
    h->push(s);
  }
}

// Release, press, release at one point, so the program sees a whole press even if a button was
// held before.
void push_click(int x, int y, unsigned button) {
  push_mouse(x, y, 0);
  push_mouse(x, y, button);
  push_mouse(x, y, 0);
}

// Presses at the start, moves in four steps at quarter points (integer division), then releases at
// the end. Example: from x 0 to 10 the held moves are at 2, 5, 7 and 10.
void push_drag(int x0, int y0, int x1, int y1, unsigned button) {
  push_mouse(x0, y0, 0);
  push_mouse(x0, y0, button);
  for (int i = 1; i <= 4; ++i)
    push_mouse(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, button);
  push_mouse(x1, y1, 0);
}

void push_wait_ms(uint32_t ms) {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Wait;
    s.ms = ms;
    h->push(s);
  }
}

void push_hash(std::string_view path) {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Hash;
    s.path = std::string(path);
    h->push(s);
  }
}

void push_wait_file(FileCondition condition, std::string_view path, uint32_t timeout_ms,
                    std::string_view text) {
  if (Headless* h = active()) {
    Step s;
    s.kind = condition == FileCondition::Exists ? Step::WaitFile
             : condition == FileCondition::Gone ? Step::WaitGone
                                                : Step::WaitText;
    s.path = std::string(path);
    s.ms = timeout_ms;
    s.text = std::string(text);
    h->push(s);
  }
}

void push_note(std::string_view path, std::string_view text) {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Note;
    s.path = std::string(path);
    s.text = std::string(text);
    h->push(s);
  }
}

void push_png(std::string_view path) {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Png;
    s.path = std::string(path);
    h->push(s);
  }
}

void push_quit() {
  if (Headless* h = active()) {
    Step s;
    s.kind = Step::Quit;
    h->push(s);
  }
}

// A file wait is bounded: at most ten minutes of real time.
constexpr long kMaxFileWaitMs = 600000;

// Lines split on LF, with a trailing CR dropped; blank lines and lines whose first word starts
// with '#' are skipped. On the first bad line it returns false with the line number and text in
// *error.
bool load_script(std::string_view script, std::string* error) {
  // Parse everything first, so a bad line pushes nothing.
  struct Parsed {
    // 0 key, 1 text, 2 mouse, 3 click, 4 drag, 5 wait, 6 quit, 7 hash, 8 png, 9 note,
    // 10 waitfile, 11 waitgone, 12 waittext
    int kind;
    long v[5] = {};
    std::string text;
    std::string path;
  };
  // The rest of the line from `word` on (a text that may hold spaces).
  auto rest_from = [](std::string_view line, std::string_view word) {
    return std::string(line.substr(size_t(word.data() - line.data())));
  };
  std::vector<Parsed> parsed;
  int line_no = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& what, std::string_view line) {
    if (error)
      *error = "script line " + std::to_string(line_no) + ": " + what + ": \"" +
               std::string(line) + "\"";
    return false;
  };
  // The break at the script's end ends the loop after a last line without a newline; an empty
  // script is read as one blank line.
  while (pos <= script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto words = split_words(line);
    // '#' counts only at the start of the first word, so "key F1 # x" fails with the wrong count.
    if (words.empty() || words[0][0] == '#') {
      if (end == script.size()) break;
      continue;
    }
    std::string_view cmd = words[0];
    Parsed p;
    if (cmd == "key") {
      if (words.size() != 2) return fail("key takes one key", line);
      uint16_t k = key_from_name(words[1]);
      long v;
      // Key names are tried first; otherwise a number from 1 to 0xFFFF.
      if (k == 0 && parse_int(words[1], &v) && v > 0 && v <= 0xFFFF) k = uint16_t(v);
      if (k == 0) return fail("unknown key", line);
      p.kind = 0;
      p.v[0] = k;
    } else if (cmd == "text") {
      // The text after the command and one space is kept verbatim, further spaces included.
      size_t at = line.find("text") + 4;
      if (at < line.size() && line[at] == ' ') ++at;
      p.kind = 1;
      p.text = std::string(line.substr(at));
      if (p.text.empty()) return fail("text needs characters", line);
    } else if (cmd == "mouse" || cmd == "click" || cmd == "drag") {
      size_t coords = cmd == "drag" ? 4 : 2;
      bool button_required = cmd == "mouse";
      // mouse needs x, y and a button; click takes x and y, drag x0 y0 x1 y1, each with an
      // optional button that defaults to left.
      if (words.size() < 1 + coords + (button_required ? 1 : 0) || words.size() > 2 + coords)
        return fail("wrong number of values", line);
      for (size_t i = 0; i < coords; ++i)
        if (!parse_int(words[1 + i], &p.v[i])) return fail("bad number", line);
      unsigned b = button_required ? 0 : kMouseLeft;
      if (words.size() == 2 + coords && !parse_button(words[1 + coords], &b))
        return fail("bad button", line);
      p.v[4] = b;
      p.kind = cmd == "mouse" ? 2 : (cmd == "click" ? 3 : 4);
    } else if (cmd == "wait") {
      if (words.size() != 2 || !parse_int(words[1], &p.v[0]) || p.v[0] < 0)
        return fail("wait takes milliseconds", line);
      p.kind = 5;
    } else if (cmd == "quit") {
      if (words.size() != 1) return fail("quit takes nothing", line);
      p.kind = 6;
    } else if (cmd == "hash" || cmd == "png") {
      if (words.size() != 2) return fail(std::string(cmd) + " takes a file", line);
      p.kind = cmd == "hash" ? 7 : 8;
      // The file name goes into text, not path; the push loop reads it from there.
      p.text = std::string(words[1]);
    } else if (cmd == "note") {
      if (words.size() < 3) return fail("note takes a file and a text", line);
      p.kind = 9;
      p.path = std::string(words[1]);
      // The text runs from the third word to the end of the line, with its inner spacing kept.
      p.text = rest_from(line, words[2]);
    } else if (cmd == "waitfile" || cmd == "waitgone" || cmd == "waittext") {
      const bool text = cmd == "waittext";
      // waittext needs at least four words, since its text may hold spaces; waitfile and waitgone
      // need exactly three.
      if (words.size() < (text ? 4u : 3u) || (!text && words.size() != 3))
        return fail(std::string(cmd) + (text ? " takes milliseconds, a file and a text"
                                             : " takes milliseconds and a file"),
                    line);
      if (!parse_int(words[1], &p.v[0]) || p.v[0] <= 0 || p.v[0] > kMaxFileWaitMs)
        return fail("the limit must be 1 to " + std::to_string(kMaxFileWaitMs) + " ms", line);
      p.kind = cmd == "waitfile" ? 10 : cmd == "waitgone" ? 11 : 12;
      p.path = std::string(words[2]);
      if (text) p.text = rest_from(line, words[3]);
    } else {
      return fail("unknown step", line);
    }
    parsed.push_back(std::move(p));
    if (end == script.size()) break;
  }
  // Checked after parsing, so syntax errors are reported even when no headless backend runs.
  if (!active()) {
    if (error) *error = "the headless backend is not running";
    return false;
  }
  for (const Parsed& p : parsed) {
    switch (p.kind) {
      case 0: push_key(uint16_t(p.v[0])); break;
      case 1: push_text(p.text); break;
      case 2: push_mouse(int(p.v[0]), int(p.v[1]), unsigned(p.v[4])); break;
      case 3: push_click(int(p.v[0]), int(p.v[1]), unsigned(p.v[4])); break;
      case 4:
        push_drag(int(p.v[0]), int(p.v[1]), int(p.v[2]), int(p.v[3]), unsigned(p.v[4]));
        break;
      case 5: push_wait_ms(uint32_t(p.v[0])); break;
      case 6: push_quit(); break;
      case 7: push_hash(p.text); break;
      case 8: push_png(p.text); break;
      case 9: push_note(p.path, p.text); break;
      case 10: push_wait_file(FileCondition::Exists, p.path, uint32_t(p.v[0])); break;
      case 11: push_wait_file(FileCondition::Gone, p.path, uint32_t(p.v[0])); break;
      case 12: push_wait_file(FileCondition::Contains, p.path, uint32_t(p.v[0]), p.text); break;
    }
  }
  return true;
}

bool script_done() {
  Headless* h = active();
  // Without the headless backend there is no script, so it counts as done.
  return h ? h->script_done() : true;
}

void advance_ms(uint32_t ms) {
  if (Headless* h = active()) {
    // The clock moves before the script runs, so steps that time makes due are taken at once.
    h->advance_to(h->now_units() + uint64_t(ms) * kUnitsPerMs);
    h->process_script();
  }
}

void advance_units(uint64_t units) {
  if (Headless* h = active()) {
    h->advance_to(h->now_units() + units);
    h->process_script();
  }
}

uint64_t clock_units() {
  Headless* h = active();
  return h ? h->now_units() : 0;
}

void set_nodes_per_ms(uint32_t nodes_per_ms) { set_npm(nodes_per_ms); }

void count_nodes(uint32_t nodes) {
  if (Headless* h = active()) h->count_nodes(nodes);
}

void set_spin_limit(uint32_t polls) { set_spin(polls); }

// Without the headless backend no PNG is written; the hash is taken either way.
bool write_png(const std::string& path) { return active() ? write_screen_png(path) : false; }
uint64_t framebuffer_hash() { return screen_hash(); }
std::string console_output() { return console_text(); }
void set_console_echo(bool echo) { set_echo(echo); }
void speaker_log(std::vector<std::pair<uint32_t, uint32_t>>* tones) { tone_log(tones); }
std::vector<uint8_t> sound_capture() { return capture(); }
void clear_sound_capture() { clear_capture(); }

}  // namespace headless
}  // namespace platform
