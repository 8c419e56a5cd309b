// The SDL2 backend: a window showing the framebuffer through the palette (a streaming texture,
// integer scaling, presented at most ~60 times a second when something changed), keyboard and
// mouse from SDL events pumped on the main thread, the timer interrupt on a thread of its own,
// the speaker as a square wave on the audio device, real time and the local date.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/internal.h"

// LeakSanitizer: the X11, SDL and graphics-driver libraries keep allocations for the life of
// the process; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libGL\nleak:libGLX\n"
         "leak:libEGL\nleak:dri\nleak:libLLVM\nleak:libgallium\nleak:libasound\n"
         "leak:libpulse\nleak:libXi\nleak:libXext\nleak:libXcursor\nleak:libXrandr\n"
         "leak:libfontconfig\nleak:_XlcDynamicLoad\n";
}

namespace platform {
namespace detail {

void install_signal_handlers();
void remove_signal_handlers();
uint8_t pc_scan_for_sdl(SDL_Scancode sc, bool* keypad, bool* printable);

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::microseconds(16000);  // ~60 presents a second
constexpr auto kCompareInterval = std::chrono::milliseconds(100);
// The wait for the next timer interrupt sleeps in steps this long between pumps.
constexpr auto kInterruptWaitStep = std::chrono::milliseconds(5);
constexpr auto kPumpInterval = std::chrono::microseconds(500);

// ---------------------------------------------------------------- the timer interrupt thread
// Calls fire_timer_interrupt() every divisor x 1000 units of real time. The handler only touches
// atomics; this thread's own mutex and condition variable serve only to sleep and to be woken
// by a divisor change or stop.
class TimerThread {
 public:
  // The origin is the same time point the backend uses in now_units, so the interrupt schedule and
  // the backend's time stamps count from one zero.
  explicit TimerThread(Clock::time_point origin) : origin_(origin) {}
  ~TimerThread() { stop(); }

  void start() {
    stop_ = false;
    // stop_ is reset so a TimerThread can be started again after stop(); the thread runs run()
    // until stop() sets stop_ under the mutex.
    thread_ = std::thread([this] { run(); });
  }

  // Safe to call twice and from the destructor: the second call finds the thread not joinable and
  // only sets the flag again.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Bumping the generation wakes run(), which then rereads g_timer_divisor and restarts its
  // schedule from now rather than waiting out the old period.
  void divisor_changed() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
    }
    cv_.notify_all();
  }

 private:
  // Units are thousandths of a 1,193,182 Hz tick: 1 ms gives 1,000,000 × 1193182 / 1,000,000 =
  // 1,193,182 units. The 128-bit product is needed because ns × 1193182 passes 2^64 after about
  // 1.55e13 ns, some 4.3 hours.
  uint64_t units_now() const {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin_).count();
    return uint64_t((unsigned __int128)ns * 1193182u / 1000000u);
  }
  // Inverse of units_now, turning a unit count back into a deadline for wait_until.
  Clock::time_point at(uint64_t units) const {
    return origin_ + std::chrono::nanoseconds(int64_t((unsigned __int128)units * 1000000u / 1193182u));
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = generation_;
    // The first interrupt comes one full period after start, not at once.
    uint64_t period = period_units(g_timer_divisor.load());
    uint64_t next = units_now() + period;
    while (!stop_) {
      // Wakes at the deadline, on stop, on a divisor change, or spuriously; the checks below tell
      // these apart.
      cv_.wait_until(lock, at(next), [&] { return stop_ || generation_ != seen; });
      if (stop_) break;
      if (generation_ != seen) {
        seen = generation_;
        period = period_units(g_timer_divisor.load());
        next = units_now() + period;
        continue;
      }
      uint64_t now = units_now();
      // An early wakeup sends the loop back to wait again for the same deadline.
      if (now < next) continue;
      // The mutex is released while the handler runs, so divisor_changed and stop are not held up
      // by it.
      lock.unlock();
      int fired = 0;
      // After a stall, at most 4 missed interrupts are delivered at once, each advancing the
      // deadline by one period.
      while (next <= now && fired < 4) {
        fire_timer_interrupt();
        next += period;
        ++fired;
      }
      // If still behind after four, the schedule jumps to one period from now instead of firing a
      // burst later.
      if (next <= now) next = now + period;  // lost interrupts are lost
      lock.lock();
    }
  }

  Clock::time_point origin_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  uint64_t generation_ = 0;
};

// SDL and the graphics and sound drivers load libraries with dlopen (X11 client libraries, the
// Mesa DRI driver, ALSA or PulseAudio) and unload them at SDL_Quit. What those libraries keep
// for the process's life would then look like leaks to LeakSanitizer, reported from an unknown
// module, and a later SDL_Init would load them anew. Pinning every library loaded so far
// (RTLD_NODELETE) keeps them mapped until the process ends, like directly linked ones.
int pin_one(struct dl_phdr_info* info, size_t, void*) {
  // The main program's entry has an empty name and is skipped. RTLD_NOLOAD only returns libraries
  // already mapped, so nothing new is loaded; returning 0 lets dl_iterate_phdr go on to the next
  // object.
  if (info->dlpi_name && info->dlpi_name[0])
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
void pin_loaded_libraries() { dl_iterate_phdr(pin_one, nullptr); }

// ---------------------------------------------------------------- the speaker
// A square wave generated in the audio callback from two atomics.
struct Speaker {
  SDL_AudioDeviceID device = 0;
  bool tried = false;
  // Replaced by the rate the device actually grants, so tone lengths are counted in real device
  // samples.
  int rate = 22050;
  std::atomic<uint32_t> hz{0};
  std::atomic<int64_t> samples_left{0};  // -1: until switched off
  double phase = 0;                       // callback only

  // Mono signed 16-bit, so len bytes hold len/2 samples. The phase advances f/rate per sample: 440
  // Hz at 22050 steps about 0.02, giving a period near 50 samples, half at +3000 and half at
  // -3000.
  static void callback(void* user, Uint8* stream, int len) {
    auto* sp = static_cast<Speaker*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    int n = len / 2;
    uint32_t f = sp->hz.load();
    int64_t start_left = sp->samples_left.load();
    int64_t left = start_left;
    for (int i = 0; i < n; ++i) {
      if (f == 0 || left == 0) {
        out[i] = 0;
        continue;
      }
      sp->phase += double(f) / sp->rate;
      if (sp->phase >= 1.0) sp->phase -= 1.0;
      out[i] = sp->phase < 0.5 ? 3000 : -3000;
      // A count of -1 is left alone, so an endless tone keeps playing until play(0, ...) is
      // called.
      if (left > 0) --left;
    }
    // Only count down what this tone had; a new tone set meanwhile replaces the value.
    if (start_left > 0) sp->samples_left.compare_exchange_strong(start_left, left);
  }

  // ms 0 means until switched off; otherwise the length becomes a sample count, e.g. 100 ms at
  // 22050 Hz is 2205 samples. If the device cannot be opened, the tone is dropped silently.
  void play(uint32_t f, uint32_t ms) {
    if (f == 0) {
      samples_left.store(0);
      hz.store(0);
      return;
    }
    if (!open()) return;
    hz.store(f);
    samples_left.store(ms == 0 ? -1 : int64_t(ms) * rate / 1000);
  }

  bool open() {
    if (device) return true;
    // Only one attempt is made to open the device; after a failure every later tone is silent.
    if (tried) return false;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = callback;
    want.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // rate is set before the device is unpaused, so the callback never runs with the requested
    // rate when a different one was granted.
    rate = have.freq;
    SDL_PauseAudioDevice(device, 0);
    // The audio drivers are loaded by opening the device, so they are pinned only now.
    pin_loaded_libraries();
    return true;
  }

  void close() {
    if (device) {
      SDL_CloseAudioDevice(device);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device = 0;
  }
};

// ---------------------------------------------------------------- the sound card
// A second audio device at the card's rate, 8-bit unsigned mono: the callback takes the queued
// samples and plays silence (128) when the queue has run dry. SDL converts to the hardware.
struct SoundCard {
  SDL_AudioDeviceID device = 0;

  // sound_take returns how many bytes it supplied; the rest of the buffer becomes 128, the
  // midpoint of unsigned 8-bit audio.
  static void callback(void*, Uint8* stream, int len) {
    size_t n = sound_take(stream, size_t(len));
    std::fill(stream + n, stream + len, Uint8{128});
  }

  bool open(uint32_t rate) {
    // Unlike the speaker there is no one-attempt flag: each call after a failure tries to open the
    // device again.
    if (device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = int(rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    want.callback = callback;
    // userdata is not set, because the callback reads only the shared queue through sound_take.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device, 0);
    pin_loaded_libraries();
    return true;
  }

  void close() {
    if (!device) return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
  }
};

struct Layout {
  int x = 0, y = 0, scale = 1, w = 640, h = 480;
};

// Largest integer scale that fits, at least 1, centred. For a 1920×1080 output and a 640×480
// picture: scale min(3, 2) = 2, x = (1920 − 1280) / 2 = 320, y = (1080 − 960) / 2 = 60. A smaller
// output keeps scale 1 and gives negative offsets, cropping the picture evenly.
Layout layout_for(int out_w, int out_h, int w, int h) {
  Layout l;
  l.scale = std::max(1, std::min(out_w / w, out_h / h));
  l.w = w;
  l.h = h;
  l.x = (out_w - w * l.scale) / 2;
  l.y = (out_h - h * l.scale) / 2;
  return l;
}

class Sdl final : public BackendImpl {
 public:
  bool start(std::string* error) override {
    // Set first because the timer thread and now_units both measure from it.
    origin_ = Clock::now();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A 640x480 palette picture needs no GPU: the software renderer spares the program the
    // GL stack (some 60 MB resident). SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in
    // the environment still choose otherwise.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // The hints above must be set before SDL_Init to take effect.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      *error = std::string("cannot open a window (no display?): ") + SDL_GetError();
      return false;
    }
    sdl_up_ = true;
    int scale = initial_scale();
    // The window starts hidden; video_mode_changed shows it when the first graphics mode is set.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const char* fs = std::getenv("CHESS_FULLSCREEN");
    // Any non-empty value not starting with '0' asks for fullscreen on the desktop's resolution.
    if (fs && *fs && *fs != '0') flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Chess", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kScreenHeight * scale, flags);
    if (!window_) {
      *error = std::string("cannot create the window: ") + SDL_GetError();
      // Each failure path calls stop(), which copes with whatever was created so far and shuts SDL
      // down.
      stop();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      *error = std::string("cannot create a renderer: ") + SDL_GetError();
      stop();
      return false;
    }
    // One streaming texture per picture size, 640×480 and the 320-wide film mode; render fills
    // whichever the current mode uses.
    tex640_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
    tex320_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kFilmWidth, kFilmHeight);
    if (!tex640_ || !tex320_) {
      *error = std::string("cannot create the screen textures: ") + SDL_GetError();
      stop();
      return false;
    }
    SDL_StartTextInput();
    pin_loaded_libraries();
    install_signal_handlers();
    timer_ = std::make_unique<TimerThread>(origin_);
    // The timer starts last, so no interrupt fires before the window, renderer and signal handlers
    // exist.
    timer_->start();
    return true;
  }

  void stop() override {
    // The timer thread is joined before anything else is torn down, so no interrupt fires during
    // shutdown.
    if (timer_) {
      timer_->stop();
      timer_.reset();
    }
    speaker_.close();
    sound_card_.close();
    remove_signal_handlers();
    if (tex640_) SDL_DestroyTexture(tex640_);
    if (tex320_) SDL_DestroyTexture(tex320_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    tex640_ = tex320_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    // SDL_Quit runs only if SDL_Init succeeded; the cursor is shown again first because graphics
    // modes hide it.
    if (sdl_up_) {
      SDL_ShowCursor(SDL_ENABLE);
      SDL_Quit();
    }
    sdl_up_ = false;
  }

  // ---------------------------------------------------------------- events
  void pump(bool) override {
    auto now = Clock::now();
    // Events are polled at most once every 0.5 ms; mouse delivery and the present check below run
    // on every call.
    if (now - last_pump_ >= kPumpInterval) {
      last_pump_ = now;
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) handle(ev);
      // Read after the queue is drained, so the flags reflect every key event just handled.
      update_shift_flags();
    }
    deliver_mouse_changes();
    maybe_present(false);
  }

  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        g_quit_requested.store(true);
        break;
      case SDL_WINDOWEVENT:
        // These window events mean the picture on screen may be lost or resized, so the next
        // present redraws even if the framebuffer is unchanged.
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
            ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            ev.window.event == SDL_WINDOWEVENT_RESTORED ||
            ev.window.event == SDL_WINDOWEVENT_SHOWN)
          window_dirty_ = true;
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) g_quit_requested.store(true);
        break;
      case SDL_KEYDOWN:
        key_down(ev.key);
        // input_events_ counts every input event so that wait_for_interrupt can return as soon as
        // one arrives.
        ++input_events_;
        break;
      case SDL_TEXTINPUT:
        text_input(ev.text.text);
        ++input_events_;
        break;
      case SDL_MOUSEMOTION:
        mouse_event(ev.motion.x, ev.motion.y, false);
        ++input_events_;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        unsigned bit = ev.button.button == SDL_BUTTON_LEFT    ? kMouseLeft
                       : ev.button.button == SDL_BUTTON_RIGHT ? kMouseRight
                       : ev.button.button == SDL_BUTTON_MIDDLE ? kMouseMiddle
                                                               : 0;
        // Buttons other than left, right and middle are ignored entirely.
        if (!bit) break;
        if (ev.type == SDL_MOUSEBUTTONDOWN) host_buttons_ |= bit;
        else host_buttons_ &= ~bit;
        mouse_event(ev.button.x, ev.button.y, true);
        ++input_events_;
        break;
      }
      default:
        break;
    }
  }

  void update_shift_flags() {
    SDL_Keymod m = SDL_GetModState();
    uint8_t f = 0;
    // The bits follow the layout of the BIOS keyboard shift-flag byte: right shift, left shift,
    // Ctrl, Alt, Scroll Lock, Num Lock, Caps Lock, then Insert.
    if (m & KMOD_RSHIFT) f |= 0x01;
    if (m & KMOD_LSHIFT) f |= 0x02;
    if (m & KMOD_CTRL) f |= 0x04;
    if (m & KMOD_ALT) f |= 0x08;
    if (m & KMOD_SCROLL) f |= 0x10;
    if (m & KMOD_NUM) f |= 0x20;
    if (m & KMOD_CAPS) f |= 0x40;
    if (insert_on_) f |= 0x80;
    set_shift_flags(f);
  }

  void key_down(const SDL_KeyboardEvent& k) {
    bool keypad = false, printable = false;
    uint8_t scan = pc_scan_for_sdl(k.keysym.scancode, &keypad, &printable);
    // Each key press clears the state left by the previous one. An unmapped key (scan 0) leaves
    // suppress_text_ false, so any character it types still arrives through text_input with no
    // scan code.
    suppress_text_ = false;
    pending_scan_ = 0;
    if (!scan) return;
    KeyMods m;
    m.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    m.ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    m.alt = (k.keysym.mod & KMOD_ALT) != 0;
    m.caps = (k.keysym.mod & KMOD_CAPS) != 0;
    m.num = (k.keysym.mod & KMOD_NUM) != 0;
    // The keypad 0 shares scan 0x52 and is excluded; auto-repeat does not toggle, so holding
    // Insert flips it once.
    if (scan == 0x52 && !keypad && !k.repeat) insert_on_ = !insert_on_;
    // Plain printable keys wait for the text event, which carries the character in the user's
    // keyboard layout; Ctrl or Alt combinations such as Ctrl+C are built here from the scan code
    // alone.
    if (printable && !m.ctrl && !m.alt) {
      pending_scan_ = scan;  // the character comes with the text event
      return;
    }
    uint16_t word = bios_key_for_scan(scan, m, keypad);
    suppress_text_ = true;  // any text event of this key press is already handled
    if (word) queue_key(word);
  }

  void text_input(const char* utf8) {
    // Drops exactly one text event, the one belonging to the key already queued by key_down.
    if (suppress_text_) {
      suppress_text_ = false;
      return;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
      uint32_t cp = *p;
      // The lead byte gives the number of continuation bytes. Continuation bytes are consumed only
      // while they have the form 10xxxxxx. Example: "é" is C3 A9, so cp = 0x03, then (0x03 << 6) |
      // 0x29 = 0xE9.
      int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
      cp &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
      ++p;
      for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
      uint16_t word = 0;
      if (cp < 0x80) {
        // ASCII with a pending key gets that key's scan code in the high byte; text without a key
        // press gets both bytes from bios_key_for_ascii.
        word = pending_scan_ ? uint16_t(pending_scan_ << 8 | cp) : bios_key_for_ascii(char(cp));
      } else if (uint8_t c = cp437_from_unicode(cp)) {
        word = uint16_t(pending_scan_ << 8 | c);
      }
      // Only the first character of a text event is paired with the key's scan code.
      pending_scan_ = 0;
      if (word) queue_key(word);
    }
  }

  void mouse_event(int wx, int wy, bool button_change) {
    int x, y;
    to_driver(wx, wy, &x, &y);
    MouseChange c;
    c.x = x;
    c.y = y;
    c.buttons = host_buttons_;
    // Only button changes are flagged as needing observation; plain motion is not.
    c.needs_observation = button_change;
    c.queued_at = now_units();
    queue_mouse(c);
  }

  // Window coordinates to mouse-driver coordinates of the current mode.
  void to_driver(int wx, int wy, int* x, int* y) {
    int ww, wh, ow, oh;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Window sizes are in points while the renderer works in pixels; on a high-DPI window of
    // 640×480 points with 1280×960 output, every coordinate doubles.
    double px = ww > 0 ? double(wx) * ow / ww : wx, py = wh > 0 ? double(wy) * oh / wh : wy;
    State& s = state();
    if (s.mode == VideoMode::Vga320) {
      Layout l = layout_for(ow, oh, kFilmWidth, kFilmHeight);
      // Positions outside the picture are clamped to its edge.
      int fx = std::clamp(int((px - l.x) / l.scale), 0, kFilmWidth - 1);
      int fy = std::clamp(int((py - l.y) / l.scale), 0, kFilmHeight - 1);
      *x = fx * 2;
      *y = fy;
      return;
    }
    Layout l = layout_for(ow, oh, kScreenWidth, kScreenHeight);
    int fx = std::clamp(int((px - l.x) / l.scale), 0, kScreenWidth - 1);
    int fy = std::clamp(int((py - l.y) / l.scale), 0, kScreenHeight - 1);
    *x = fx;
    *y = s.mode == VideoMode::Svga640 ? fy : fy * 200 / 480;
  }

  void mouse_warp(int x, int y) override {
    // The pointer is moved only while it is over this window.
    if (!window_ || SDL_GetMouseFocus() != window_) return;
    int ww, wh, ow, oh;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    State& s = state();
    double px, py;
    if (s.mode == VideoMode::Vga320) {
      Layout l = layout_for(ow, oh, kFilmWidth, kFilmHeight);
      // The inverse of to_driver, aiming at the centre of the target pixel; the final division
      // maps output pixels back to window points, and max(…, 1) guards a zero-sized output.
      px = l.x + (x / 2) * l.scale + l.scale / 2.0;
      py = l.y + y * l.scale + l.scale / 2.0;
    } else {
      Layout l = layout_for(ow, oh, kScreenWidth, kScreenHeight);
      int fy = s.mode == VideoMode::Svga640 ? y : y * 480 / 200;
      px = l.x + x * l.scale + l.scale / 2.0;
      py = l.y + fy * l.scale + l.scale / 2.0;
    }
    SDL_WarpMouseInWindow(window_, int(px * ww / std::max(ow, 1)), int(py * wh / std::max(oh, 1)));
  }

  // ---------------------------------------------------------------- video
  void video_mode_changed() override {
    State& s = state();
    bool graphics = s.mode != VideoMode::Text;
    // The window is first shown at the first graphics mode and stays shown after a return to text.
    if (graphics && !shown_) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      shown_ = true;
    }
    SDL_ShowCursor(graphics ? SDL_DISABLE : SDL_ENABLE);
    window_dirty_ = true;
  }

  void present() override { maybe_present(false); }

  void maybe_present(bool force) {
    if (!renderer_ || !shown_) return;
    auto now = Clock::now();
    // At most one look a frame: comparing the framebuffer with the shown copy on every pump
    // cost more than all the rest of an idle program.
    if (!force && now - last_present_ < kFrameInterval) return;
    last_present_ = now;
    State& s = state();
    const uint8_t* fb = s.mode == VideoMode::Vga320 ? s.fb320.data() : s.fb640.data();
    size_t size = s.mode == VideoMode::Vga320 ? s.fb320.size() : s.fb640.size();
    bool changed = force || s.dirty || window_dirty_ || s.palette_generation != shown_palette_ ||
                   s.mode_generation != shown_mode_;
    // Writes that did not mark the frame dirty are found by comparing with the shown copy, a
    // few times a second.
    if (!changed && s.mode != VideoMode::Text && now - last_compare_ >= kCompareInterval) {
      last_compare_ = now;
      changed = shadow_.size() != size || std::memcmp(shadow_.data(), fb, size) != 0;
    }
    if (!changed) return;
    render(fb, size);
  }

  void render(const uint8_t* fb, size_t size) {
    State& s = state();
    // The lookup table is rebuilt only when the palette generation changes. Palette entries are
    // 6-bit; eight() widens them by repeating the top bits: 63 gives 252 | 3 = 255 and 32 gives
    // 128 | 2 = 130.
    if (s.palette_generation != lut_generation_) {
      for (int i = 0; i < 256; ++i) {
        auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
        lut_[i] = 0xFF000000u | eight(s.palette[i * 3]) << 16 | eight(s.palette[i * 3 + 1]) << 8 |
                  eight(s.palette[i * 3 + 2]);
      }
      lut_generation_ = s.palette_generation;
    }
    int ow, oh;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (s.mode != VideoMode::Text) {
      bool film = s.mode == VideoMode::Vga320;
      int w = film ? kFilmWidth : kScreenWidth, h = film ? kFilmHeight : kScreenHeight;
      SDL_Texture* tex = film ? tex320_ : tex640_;
      void* pixels;
      int pitch;
      if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < h; ++y) {
          // Rows are addressed by the texture's pitch, which may be wider than w × 4 bytes.
          uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
          const uint8_t* src = fb + size_t(y) * w;
          for (int x = 0; x < w; ++x) row[x] = lut_[src[x]];
        }
        SDL_UnlockTexture(tex);
      }
      Layout l = layout_for(ow, oh, w, h);
      SDL_Rect dst{l.x, l.y, w * l.scale, h * l.scale};
      SDL_RenderCopy(renderer_, tex, nullptr, &dst);
      // The shown copy is what the periodic comparison in maybe_present checks against.
      shadow_.assign(fb, fb + size);
    } else {
      // Clearing the copy makes the size test in maybe_present differ after a later switch back to
      // graphics.
      shadow_.clear();
    }
    SDL_RenderPresent(renderer_);
    s.dirty = false;
    window_dirty_ = false;
    shown_palette_ = s.palette_generation;
    shown_mode_ = s.mode_generation;
  }

  // ---------------------------------------------------------------- time
  uint64_t now_units() override {
    // The same unit as TimerThread::units_now from the same origin: 1,193,182,000 units a second.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin_).count();
    return uint64_t((unsigned __int128)ns * 1193182u / 1000000u);
  }

  // Pumps while sleeping, in slices of at most 4 ms, so the window keeps handling input and
  // presenting; ms 0 still pumps once.
  void sleep_ms(uint32_t ms) override {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      pump(true);
      auto now = Clock::now();
      if (now >= deadline) break;
      auto left = deadline - now;
      std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(4)));
    }
  }

  void wait_for_interrupt() override {
    uint64_t ticks = g_interrupts.load();
    uint64_t events = input_events_;
    // Returns on a new timer interrupt, an input event or a quit request, and after 60 ms at most
    // even if none arrives.
    auto until = Clock::now() + std::chrono::milliseconds(60);
    for (;;) {
      pump(true);
      if (g_interrupts.load() != ticks || input_events_ != events || g_quit_requested.load()) break;
      if (Clock::now() >= until) break;
      std::this_thread::sleep_for(kInterruptWaitStep);
    }
  }

  void divisor_changed() override {
    if (timer_) timer_->divisor_changed();
  }

  void speaker(uint32_t hz, uint32_t ms) override { speaker_.play(hz, ms); }
  bool sound_start(uint32_t rate) override { return sound_card_.open(rate); }
  void sound_stop() override { sound_card_.close(); }

  DosDateTime now() override {
    auto sys = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(sys);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
    std::tm tm{};
    localtime_r(&t, &tm);
    DosDateTime d;
    d.year = uint16_t(tm.tm_year + 1900);
    d.month = uint8_t(tm.tm_mon + 1);
    d.day = uint8_t(tm.tm_mday);
    d.hour = uint8_t(tm.tm_hour);
    d.minute = uint8_t(tm.tm_min);
    d.second = uint8_t(tm.tm_sec);
    // Hundredths come from the milliseconds past the second, e.g. 987 ms gives 98; tm_wday counts
    // from 0 for Sunday.
    d.hundredths = uint8_t((ms % 1000) / 10);
    d.weekday = uint8_t(tm.tm_wday);
    return d;
  }

 private:
  static int initial_scale() {
    // The override accepts 1 to 8; a non-number parses as 0 and is rejected.
    if (const char* e = std::getenv("CHESS_WINDOW_SCALE")) {
      int v = std::atoi(e);
      if (v >= 1 && v <= 8) return v;
    }
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
    // Largest integer scale that fits in 90% of the first display's usable area, clamped to 1–4.
    // For a 1920×1040 area: min(1728/640, 936/480) = min(2, 1) = 1.
    int s = std::min((r.w * 9 / 10) / kScreenWidth, (r.h * 9 / 10) / kScreenHeight);
    return std::clamp(s, 1, 4);
  }

  Clock::time_point origin_;
  bool sdl_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* tex640_ = nullptr;
  SDL_Texture* tex320_ = nullptr;
  bool shown_ = false;
  // Starts true so the first present after the window is shown draws the picture.
  bool window_dirty_ = true;
  uint64_t shown_palette_ = 0, shown_mode_ = 0, lut_generation_ = 0;
  uint32_t lut_[256] = {};
  std::vector<uint8_t> shadow_;
  Clock::time_point last_present_{};
  Clock::time_point last_compare_{};
  // A zero time point makes the first pump poll events at once.
  Clock::time_point last_pump_{};
  std::unique_ptr<TimerThread> timer_;
  Speaker speaker_;
  SoundCard sound_card_;
  unsigned host_buttons_ = 0;
  // Scan code of a printable key waiting for its text event; 0 when none is pending.
  uint8_t pending_scan_ = 0;
  bool suppress_text_ = false;
  bool insert_on_ = false;
  uint64_t input_events_ = 0;
};

}  // namespace

// The only way callers get the SDL backend; the Sdl class itself is private to this file.
std::unique_ptr<BackendImpl> make_sdl_backend() { return std::make_unique<Sdl>(); }

}  // namespace detail
}  // namespace platform
