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
// Headless through the environment, it also takes its script from CHESS_SCRIPT and its engine
// node rate from CHESS_NODES_PER_MS (see headless::set_nodes_per_ms), when they are set.
bool init();
bool init(Backend backend);
bool initialised();
Backend backend();
const std::string& last_error();

// Restores the window, the terminal and the timer thread. Safe to call more than once, without
// init(), and from any exit path: init() registers it with atexit() and at_quick_exit(), and
// while an SDL window is open SIGINT, SIGTERM and SIGHUP become a quit request (the first) or an
// immediate restoring exit with code 128 + signal (the second). After shutdown() a new init()
// starts from a fresh state (the headless backend's clock, script and buffers included).
void shutdown();

// The quick exit that skips the program's own exit routine (the input poll's exit code 3):
// shutdown(), flush the C streams, then std::quick_exit(code).
[[noreturn]] void quick_exit(int code);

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

// Tells the backend the framebuffer changed; it presents on the next poll or wait. (The SDL
// backend also compares the framebuffer with the last presented frame before it skips a
// present, so a forgotten mark_dirty() costs at most a frame; palette changes need no mark.)
void mark_dirty();
// Present now when something changed (the SDL backend limits itself to ~60 frames a second).
void present();

// Setting a mode clears that mode's framebuffer and loads the VGA BIOS default palette, as the
// video BIOS does (the program then sets its own palette).

// The DAC: 256 entries of 6-bit red, green, blue (0..63). Values above 63 are masked to 6 bits.
void set_palette(int first, int count, const uint8_t* rgb6);
void get_palette(int first, int count, uint8_t* rgb6);

// True while the emulated display is in vertical retrace (port 0x3DA bit 3): the first 1/20 of
// each frame at 70 frames a second, from the real clock (SDL) or the virtual clock (headless).
// Like every port read it costs one timer-chip clock (about 0.84 us) of virtual time when
// headless, so busy-waits on it terminate there too.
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

// Text console (used in text mode). Output goes to the process's standard output (works also
// before init()); the headless backend records it too (headless::console_output()).
void console_write(std::string_view text);

// The current mode's framebuffer through the palette as an 8-bit palette PNG, and its FNV-1a
// 64-bit hash over the pixels (width x height, row by row) and then the 768 palette bytes
// (6-bit values). Both backends.
bool write_screen_png(const std::string& path);
uint64_t screen_hash();

// ---------------------------------------------------------------- mouse
struct MouseState {
  int x = 0;
  int y = 0;
  unsigned buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
constexpr unsigned kMouseLeft = 1;
constexpr unsigned kMouseRight = 2;
constexpr unsigned kMouseMiddle = 4;

// Mouse coordinates are the driver's: 0..639 x 0..479 in the 640 x 480 mode, 0..639 x 0..199
// in the 320 x 200 and text modes (x doubled, as the DOS driver does), clamped to the ranges.
//
// Button changes are never lost: when the program polls (function 3) rather than using the event
// routine, each button change (and, headless, each scripted mouse step) stays in effect until
// the program has read the state once, so a quick click is seen as a press and then a release.
bool mouse_reset();  // function 0: true when a mouse is present (always, in both backends);
                     // position to the centre, full ranges, event routine removed
MouseState mouse_state();  // function 3 (pumps events)
void mouse_set_position(int x, int y);  // function 4 (SDL: also moves the host pointer)
void mouse_set_range_x(int min_x, int max_x);  // function 7
void mouse_set_range_y(int min_y, int max_y);  // function 8
// Function 0Ch: a routine called (on the main thread, during polls) whenever the mouse moves or
// a button changes. Pass nullptr to remove it. Event mask bits as the mouse driver's (below);
// one call per change. The routine may draw (framebuffer, mark_dirty) but must not poll.
constexpr unsigned kMouseEventMoved = 0x01;
constexpr unsigned kMouseEventLeftPressed = 0x02;
constexpr unsigned kMouseEventLeftReleased = 0x04;
constexpr unsigned kMouseEventRightPressed = 0x08;
constexpr unsigned kMouseEventRightReleased = 0x10;
constexpr unsigned kMouseEventMiddlePressed = 0x20;
constexpr unsigned kMouseEventMiddleReleased = 0x40;
using MouseEventRoutine = std::function<void(unsigned events, const MouseState& state)>;
void mouse_set_event_routine(MouseEventRoutine routine);

// ---------------------------------------------------------------- keyboard
// BIOS key words: low byte ASCII (0 for extended keys), high byte scan code, as INT 16h
// function 0 gives them (Enter 0x1C0D, Esc 0x011B, F1 0x3B00, Up 0x4800, F11 0x8500, Alt+X
// 0x2D00, Alt+1 0x7800, Ctrl+C 0x2E03, ...). The BIOS buffer holds 15 keys; the SDL backend
// drops further keys, the headless script delivers one key whenever the buffer is empty.
bool key_available();       // INT 16h function 1 (pumps events)
uint16_t key_peek();        // INT 16h function 1's AX: the next key without removing it, 0 if none
uint16_t key_read();        // INT 16h function 0: waits for a key (pumping events). When a quit
                            // request arrives while it waits (window closed; headless: the
                            // script ran out) it returns Esc, 0x011B, and quit_requested() is set.
void key_flush();           // drop all pending keys
uint8_t shift_flags();      // BIOS 0040:0017: 1 right shift, 2 left shift, 4 ctrl, 8 alt,
                            // 0x10 scroll lock, 0x20 num lock, 0x40 caps lock, 0x80 insert
// The BIOS key word of a key name as the headless script accepts it: "Enter", "Esc", "F1".."F12",
// "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "Tab", "Backspace",
// "Space", a single character, with optional "Shift+", "Ctrl+", "Alt+" prefixes ("Alt+X",
// "Ctrl+Home"), or a number ("0x011B"). 0 when unknown.
uint16_t key_from_name(std::string_view name);

// ---------------------------------------------------------------- events
// Processes pending window and input events (presents a dirty frame). Called by every poll.
void pump_events();
// The user closed the window (SDL; also the first SIGINT/SIGTERM while it is open) or the script
// asked to quit; the input poll turns this into the program's quit command.
bool quit_requested();
void clear_quit_request();
// What a DOS busy-wait loop does while it spins on a flag the timer interrupt sets (tick_flag,
// the tick counter, the run-time clock): waits for the next "interrupt". SDL: sleeps in ~1 ms
// slices, pumping events, until a timer tick fired or input arrived (at most ~60 ms). Headless:
// delivers due script steps, or else advances the virtual clock to the next timer tick or the
// end of a scripted wait, whichever comes first. Every busy-wait loop of the program should call
// it; without it a headless busy-wait only ends through the spin guard (below, headless).
void wait_for_interrupt();

// ---------------------------------------------------------------- time
constexpr uint32_t kPitHz = 1193182;     // timer chip input clock
constexpr uint32_t kDefaultDivisor = 65536;  // 18.2 Hz

// The timer interrupt (INT 8). The handler runs 1193182/divisor times a second: on a timer
// thread in the SDL backend, so it MUST touch only atomics (std::atomic variables, or
// volatile sig_atomic_t) and must not call the platform, allocate, lock or do I/O; synchronously
// from the virtual clock in the headless backend (on the thread that advances the clock; it must
// not advance the clock itself). Only one handler is installed; install nullptr to remove it.
// The interrupt runs whether a handler is installed or not (the clock keeps its phase).
// A divisor change restarts the period: the next interrupt comes a full new period later.
// SDL: when the thread falls behind it catches up at most 4 periods and drops the rest, as
// lost interrupts are lost on the PC.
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
// The PC speaker: a square wave of hz for ms milliseconds; it returns at once (the tone plays
// on: SDL through the audio device when there is one, silently otherwise; headless: logged).
// hz 0 or ms 0 stops the speaker. speaker_on/speaker_off: the tone without an end (what the
// program gets by programming timer channel 2 and port 0x61 itself).
void speaker_tone(uint32_t hz, uint32_t ms);
void speaker_on(uint32_t hz);
void speaker_off();

// The sound card's digital output: 8-bit unsigned mono samples (128 = silence) played in the
// order written, at the rate given when it was opened. Between open and close the card plays
// continuously: silence while nothing is queued, the queued samples as they come. The queue is
// a ring of kSoundQueueBytes; sound_write, sound_written and sound_played keep to the timer
// handler's rules (lock-free, no allocation), so a sound driver may call them from the timer
// interrupt. SDL: an audio device (sound_open fails when none opens); headless: the samples are
// played on the virtual clock into a capture sink (headless::sound_capture).
constexpr size_t kSoundQueueBytes = 1 << 16;
bool sound_open(uint32_t rate);   // main thread; true when the card plays
void sound_close();               // main thread; what is still queued is dropped
bool sound_is_open();
size_t sound_write(const uint8_t* samples, size_t count);  // the samples that fitted
uint64_t sound_written();         // samples written since open
uint64_t sound_played();          // samples played since open (never more than written)

// PRN: the printer device. Written bytes go to a sink file (CHESS_PRN, default PRN.TXT in the
// game directory: $CHESS_HOME if set, else the current directory), appended to and flushed on
// every write. printer_status() is the BIOS INT 17h status byte (0x90: ready, selected; 0x08
// I/O error when the sink cannot be opened).
bool printer_write(const void* data, size_t size);
uint8_t printer_status();
void set_printer_sink(const std::string& path);  // overrides CHESS_PRN; "" goes back to it
std::string printer_sink();

// Port I/O. Parallel-port registers (0x3BC, 0x378, 0x278 and the following two) go to the
// attached simulated device. The others that the program uses are emulated:
//   0x3DA (and 0x3BA) VGA input status: bit 3 vertical retrace, bit 0 display disabled (the
//         horizontal or vertical blanking, 31.5 kHz lines); reading it resets the 0x3C0 flip-flop.
//   0x3C8 / 0x3C7 / 0x3C9 the DAC: write index, read index, data (three 6-bit components per
//         entry, index advancing after each entry); 0x3C0 attribute controller: index then
//         data, of which the overscan register (index 0x11, with or without 0x20) is kept.
//   0x43 / 0x40 / 0x42 the timer chip: a channel 0 divisor written low then high byte becomes
//         set_timer_divisor(); channel 2 sets the speaker frequency.
//   0x61 speaker gate (bits 0 and 1: the speaker sounds while both are set); bit 4 reads the
//         refresh toggle (flips every 15 us).
//   0x20 / 0x21 interrupt controller: accepted (end of interrupt needs nothing), reads give 0.
// Anything else reads 0xFF. Headless, each port access costs one timer-chip clock of virtual time.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};
void attach_port_device(PortDevice* device);  // nullptr: nothing attached (reads give 0xFF)
PortDevice* port_device();
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
uint8_t border_colour();  // the overscan colour last written through 0x3C0

// ---------------------------------------------------------------- headless only
// These act on the headless backend; called in the SDL backend they do nothing (or return
// empty values).
namespace headless {
// Scripted input. Steps are delivered in order when the program polls or waits (pump_events,
// key_available, key_read, mouse_state, sleep_ms, wait_for_interrupt):
// - a key goes into the BIOS buffer when the buffer is empty (as if typed after the program
//   read the previous one);
// - a mouse step (mouse, and the parts of click and drag) changes the mouse state; the next
//   step waits until the program has read the state (mouse_state) or the event routine got it;
// - a wait holds the following steps until the virtual clock has advanced that long;
// - quit sets quit_requested();
// - hash appends the screen's hash (screen_hash, 16 hexadecimal digits and a new line) to a
//   file, for tests of a whole program run; png writes the screen as a PNG file;
// - note appends a line of text to a file (a mark another process's script can wait for);
// - a file wait holds the following steps, in real time, until a host file exists (waitfile),
//   no longer exists (waitgone) or holds a text (waittext). One that is not met within its
//   limit prints "headless: gave up after ..." on stderr, drops the rest of the script and
//   requests quit. While a file wait is due, and once a script that had one has run out, each
//   idle wait (wait_for_interrupt with nothing delivered, sleep_ms) also sleeps 1 ms of real
//   time, so another process gets to work; scripts without file waits never sleep.
// A key or mouse step that the program does not take within 1,000 ms of virtual time is
// delivered anyway (the user does not wait for ever). When the script has run out and the
// program blocks in key_read(), quit is requested (key_read returns Esc).
// click X Y: move to (X, Y), press, release. drag X0 Y0 X1 Y1: move to (X0, Y0), press, move in
// four steps to (X1, Y1) with the button held, release.
void push_key(uint16_t bios_key);
void push_text(std::string_view ascii);  // one BIOS key per character (US keyboard scan codes)
void push_mouse(int x, int y, unsigned buttons);
void push_click(int x, int y, unsigned button = kMouseLeft);
void push_drag(int x0, int y0, int x1, int y1, unsigned button = kMouseLeft);
void push_wait_ms(uint32_t ms);
void push_quit();
void push_hash(std::string_view path);
void push_png(std::string_view path);
void push_note(std::string_view path, std::string_view text);
enum class FileCondition { Exists, Gone, Contains };
void push_wait_file(FileCondition condition, std::string_view path, uint32_t timeout_ms,
                    std::string_view text = {});
// Script text, one step per line: "key 0x011B" (or a key name: "key Enter", "key Alt+X", see
// key_from_name), "text e2e4" (the rest of the line), "mouse X Y B", "click X Y [B]",
// "drag X0 Y0 X1 Y1 [B]", "wait MS", "quit", "hash FILE", "png FILE", "note FILE TEXT",
// "waitfile MS FILE", "waitgone MS FILE", "waittext MS FILE TEXT" (MS: the real-time limit,
// 1 to 600000; TEXT: the rest of the line); blank lines and lines starting with '#' are
// skipped. Returns false with a message (naming the line) on a bad line; nothing is pushed then.
bool load_script(std::string_view script, std::string* error = nullptr);
bool script_done();  // every step delivered (and every mouse change read)
// The virtual clock. It counts in units of 1/1193182000 s (a thousandth of a timer-chip clock),
// so milliseconds and timer periods add up exactly. Timer interrupts fire synchronously, one per
// elapsed period, while the clock is advanced (advance_ms, sleep_ms, waits, count_nodes).
void advance_ms(uint32_t ms);
void advance_units(uint64_t units);  // units of 1/1193182000 s
uint64_t clock_units();
constexpr uint64_t kUnitsPerSecond = 1193182000ull;
// Deterministic searches: every `nodes_per_ms` engine nodes advance the clock by 1 ms (0: off,
// the start value unless CHESS_NODES_PER_MS gives one to a whole program run).
void set_nodes_per_ms(uint32_t nodes_per_ms);
void count_nodes(uint32_t nodes);
// Spin guard: when the program polls (key_available, mouse_state, clock reads) this many times
// in a row without the virtual clock moving, the clock advances 1 ms, so a busy-wait on the
// clock ends. Default 10,000; 0 turns it off.
void set_spin_limit(uint32_t polls);
// Framebuffer output.
bool write_png(const std::string& path);  // the current mode's framebuffer through the palette
uint64_t framebuffer_hash();               // FNV-1a over the pixels and the palette
std::string console_output();              // everything written to the console
void set_console_echo(bool echo);          // also to stdout (default true)
// Every tone so far as (hz, ms); a tone started with speaker_on is logged when it stops, with
// its length in virtual time.
void speaker_log(std::vector<std::pair<uint32_t, uint32_t>>* tones);
// Every sample the sound card played since init, in order (silence between sounds is not
// recorded); clear_sound_capture empties it.
std::vector<uint8_t> sound_capture();
void clear_sound_capture();
}  // namespace headless

// Engine hook: called by the search every so many nodes; advances the virtual clock when
// headless (see headless::set_nodes_per_ms) and is free otherwise.
void count_nodes(uint32_t nodes);

// Writes an 8-bit image with a 6-bit palette as PNG (used by headless dumps and chesstool).
bool write_png_file(const std::string& path, const uint8_t* pixels, int width, int height,
                    int pitch, const uint8_t* palette_rgb6);

}  // namespace platform
