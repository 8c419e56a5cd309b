// The machine the program runs on: video, palette, mouse, keyboard, timer, sleeps and clocks,
// speaker, printer and parallel port. Everything the DOS program took from the PC's hardware,
// BIOS and drivers comes through here. Two backends: SDL (a real window) and headless (tests).
// Files live in dos_files.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Backend { Sdl, Headless };

// Start the backend chosen by CHESS_PLATFORM ("sdl" or "headless"; default sdl) unless one is
// given. Returns false (with a message in last_error()) when it cannot start, e.g. no display.
bool init();
bool init(Backend backend);
bool initialised();
Backend backend();
const std::string& last_error();

// Restores the window, the terminal and the timer thread. Safe to call more than once and from
// any exit path (also the quick exit that skips the program's own exit routine).
void shutdown();

// ---------------------------------------------------------------- video
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kFilmWidth = 320;
constexpr int kFilmHeight = 200;

enum class VideoMode {
  Text,        // the console: printf-style output before graphics start and after they stop
  Svga640,     // VESA mode 0x101: 640 x 480 x 256
  Vga320,      // mode 13h: 320 x 200 x 256 (films)
};

void set_video_mode(VideoMode mode);
VideoMode video_mode();

// The 8-bit framebuffer of the current graphics mode: width x height bytes, rows pitch() apart.
// In text mode it is the 640 x 480 buffer left from the last graphics mode.
uint8_t* framebuffer();
int width();
int height();
int pitch();

// Tells the backend the framebuffer changed; it presents on the next poll or wait.
void mark_dirty();
// Present now when something changed (the SDL backend limits itself to ~60 frames a second).
void present();

// The DAC: 256 entries of 6-bit red, green, blue (0..63). Values above 63 are masked to 6 bits.
void set_palette(int first, int count, const uint8_t* rgb6);
void get_palette(int first, int count, uint8_t* rgb6);

// True while the emulated display is in vertical retrace (port 0x3DA bit 3). The headless
// backend derives it from its virtual clock (70 frames a second).
bool in_vertical_retrace();

// What a VESA BIOS would report for mode 0x101 (the screen layer logs and checks these).
struct VesaInfo {
  bool present = true;
  std::string oem = "Linux framebuffer";
  uint16_t bytes_per_line = 640;
  uint16_t granularity_kb = 64;
  uint8_t window_a_attributes = 0x07;  // exists, readable, writable
  uint8_t window_b_attributes = 0x00;
};
VesaInfo vesa_info();

// Text console (used in text mode). Output goes to the process's standard output.
void console_write(std::string_view text);

// ---------------------------------------------------------------- mouse
struct MouseState {
  int x = 0;
  int y = 0;
  unsigned buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
constexpr unsigned kMouseLeft = 1;
constexpr unsigned kMouseRight = 2;

bool mouse_reset();  // function 0: true when a mouse is present (always, in both backends)
MouseState mouse_state();  // function 3
void mouse_set_position(int x, int y);  // function 4
void mouse_set_range_x(int min_x, int max_x);  // function 7
void mouse_set_range_y(int min_y, int max_y);  // function 8
// Function 0Ch: a routine called (on the main thread, during polls) whenever the mouse moves or
// a button changes. Pass nullptr to remove it. Event mask bits as the mouse driver's.
using MouseEventRoutine = std::function<void(unsigned events, const MouseState& state)>;
void mouse_set_event_routine(MouseEventRoutine routine);

// ---------------------------------------------------------------- keyboard
// BIOS key words: low byte ASCII (0 for extended keys), high byte scan code.
bool key_available();       // INT 16h function 1 (pumps events)
uint16_t key_read();        // INT 16h function 0: waits for a key
void key_flush();           // drop all pending keys
uint8_t shift_flags();      // BIOS 0040:0017: 1 right shift, 2 left shift, 4 ctrl, 8 alt

// ---------------------------------------------------------------- events
// Processes pending window and input events (presents a dirty frame). Called by every poll.
void pump_events();
// The user closed the window (SDL) or the script asked to quit; the input poll turns this into
// the program's quit command.
bool quit_requested();
void clear_quit_request();

// ---------------------------------------------------------------- time
constexpr uint32_t kPitHz = 1193182;     // timer chip input clock
constexpr uint32_t kDefaultDivisor = 65536;  // 18.2 Hz

// The timer interrupt (INT 8). The handler runs 1193182/divisor times a second: on a timer
// thread in the SDL backend, so it may touch only atomics; synchronously from the virtual clock
// in the headless backend. Only one handler is installed; install nullptr to remove it.
using TimerHandler = void (*)();
void set_timer_handler(TimerHandler handler);
TimerHandler timer_handler();
void set_timer_divisor(uint32_t divisor);  // 1..65536; 65536 (or 0) is the default 18.2 Hz
uint32_t timer_divisor();

uint64_t milliseconds();        // since init; the virtual clock in the headless backend
uint32_t centiseconds();        // clock() style, since init
void sleep_ms(uint32_t ms);     // also pumps events; advances the virtual clock when headless

struct DosDateTime {
  uint16_t year;   // 1980..
  uint8_t month, day, hour, minute, second, hundredths;
  uint8_t weekday;  // 0 Sunday
};
DosDateTime now();

// ---------------------------------------------------------------- devices
void speaker_tone(uint32_t hz, uint32_t ms);

// PRN: the printer device. Written bytes go to a sink file (CHESS_PRN, default PRN.TXT in the
// game directory). printer_status() is the BIOS INT 17h status byte (0x90: ready, selected).
bool printer_write(const void* data, size_t size);
uint8_t printer_status();

// Parallel-port registers (0x3BC, 0x378, 0x278 and the following two) go to a simulated device.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};
void attach_port_device(PortDevice* device);  // nullptr: nothing attached (reads give 0xFF)
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// ---------------------------------------------------------------- headless only
namespace headless {
// Scripted input. Each step is processed when the program polls or waits.
void push_key(uint16_t bios_key);
void push_text(std::string_view ascii);  // one BIOS key per character
void push_mouse(int x, int y, unsigned buttons);
void push_click(int x, int y, unsigned button = kMouseLeft);
void push_drag(int x0, int y0, int x1, int y1, unsigned button = kMouseLeft);
void push_wait_ms(uint32_t ms);
void push_quit();
// Script text, one step per line: "key 0x011B", "text e2e4", "mouse X Y B", "click X Y",
// "drag X0 Y0 X1 Y1", "wait MS", "quit". Returns false with a message on a bad line.
bool load_script(std::string_view script, std::string* error = nullptr);
bool script_done();
// The virtual clock.
void advance_ms(uint32_t ms);
// Deterministic searches: every `nodes_per_ms` engine nodes advance the clock by 1 ms (0: off).
void set_nodes_per_ms(uint32_t nodes_per_ms);
void count_nodes(uint32_t nodes);
// Framebuffer output.
bool write_png(const std::string& path);  // the current mode's framebuffer through the palette
uint64_t framebuffer_hash();               // FNV-1a over the pixels and the palette
std::string console_output();              // everything written to the console
void speaker_log(std::vector<std::pair<uint32_t, uint32_t>>* tones);
}  // namespace headless

// Engine hook: called by the search every so many nodes; advances the virtual clock when
// headless (see headless::set_nodes_per_ms) and is free otherwise.
void count_nodes(uint32_t nodes);

// Writes an 8-bit image with a 6-bit palette as PNG (used by headless dumps and chesstool).
bool write_png_file(const std::string& path, const uint8_t* pixels, int width, int height,
                    int pitch, const uint8_t* palette_rgb6);

}  // namespace platform
