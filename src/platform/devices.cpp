// Devices: the printer device PRN (a sink file), the BIOS printer status, port I/O (the
// parallel-port device and the emulated VGA, timer-chip, speaker and interrupt-controller
// registers) and the speaker.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/internal.h"

namespace platform {
namespace detail {

uint8_t vga_status(uint64_t t);
void dac_write_data(uint8_t value);
uint8_t dac_read_data();

// Resets the timer channels, port 0x61 and the printer stream. A channel 2 count of 65536 is what
// pit_write stores for a written 0.
void reset_devices() {
  State& s = state();
  s.port_device = nullptr;
  for (int i = 0; i < 3; ++i) {
    s.pit_mode[i] = 0;
    s.pit_low[i] = 0;
    s.pit_low_done[i] = false;
  }
  s.pit_count2 = 65536;
  s.port61 = 0;
  close_printer();
}

void close_printer() {
  State& s = state();
  if (s.printer) std::fclose(s.printer);
  s.printer = nullptr;
  s.printer_path.clear();
  s.printer_failed = false;
}

namespace {

std::string default_printer_sink() {
  const char* prn = std::getenv("CHESS_PRN");
  if (prn && *prn) return prn;
  const char* home = std::getenv("CHESS_HOME");
  std::filesystem::path dir = (home && *home) ? std::filesystem::path(home)
                                              : std::filesystem::current_path();
  return (dir / "PRN.TXT").string();
}

// The stream is reopened whenever the sink path changes, so set_printer_sink takes effect at the
// next write. Append mode keeps earlier output, and a failed open is recorded in printer_failed.
std::FILE* printer_stream() {
  State& s = state();
  std::string path = printer_sink();
  if (s.printer && s.printer_path == path) return s.printer;
  if (s.printer) std::fclose(s.printer);
  s.printer = std::fopen(path.c_str(), "ab");
  s.printer_path = path;
  s.printer_failed = s.printer == nullptr;
  return s.printer;
}

bool is_parallel_port(uint16_t port) {
  for (uint16_t base : {uint16_t(0x3BC), uint16_t(0x378), uint16_t(0x278)})
    if (port >= base && port <= base + 2) return true;
  return false;
}

// Bits 0 and 1 of port 0x61 must both be set for a tone. The pitch is kPitHz divided by the
// channel 2 count, with 0 read as 65536.
void update_speaker() {
  State& s = state();
  if ((s.port61 & 3) == 3) {
    uint32_t hz = uint32_t(kPitHz / (s.pit_count2 ? s.pit_count2 : 65536));
    s.impl->speaker(hz, 0);
  } else {
    s.impl->speaker(0, 0);
  }
}

// The access field set through port 0x43 selects low byte only, high byte only, or low then high.
// In the last case the first write waits in pit_low and only the second sets the count. Example:
// writes 0x9C then 0x04 give 0x049C = 1180.
void pit_write(int channel, uint8_t value) {
  State& s = state();
  uint8_t access = (s.pit_mode[channel] >> 4) & 3;
  uint32_t count = 0;
  if (access == 1) {
    count = value;
  } else if (access == 2) {
    count = uint32_t(value) << 8;
  } else {
    if (!s.pit_low_done[channel]) {
      s.pit_low[channel] = value;
      s.pit_low_done[channel] = true;
      return;
    }
    s.pit_low_done[channel] = false;
    count = uint32_t(value) << 8 | s.pit_low[channel];
  }
  if (count == 0) count = 65536;
  if (channel == 0) {
    set_timer_divisor(count);
  } else if (channel == 2) {
    s.pit_count2 = count;
    update_speaker();
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- printer
void set_printer_sink(const std::string& path) {
  State& s = state();
  s.printer_override = path;
}

std::string printer_sink() {
  State& s = state();
  return s.printer_override.empty() ? default_printer_sink() : s.printer_override;
}

// Each write is flushed at once. The result is false when the sink cannot be opened or when the
// write or the flush fails.
bool printer_write(const void* data, size_t size) {
  std::FILE* f = printer_stream();
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fflush(f) == 0 && ok;
}

uint8_t printer_status() { return printer_stream() ? 0x90 : 0x08; }

// ---------------------------------------------------------------- speaker
void speaker_tone(uint32_t hz, uint32_t ms) {
  // A zero frequency or a zero length silences the speaker instead of starting a tone.
  State& s = ready();
  if (hz == 0 || ms == 0) {
    s.impl->speaker(0, 0);
    return;
  }
  s.impl->speaker(hz, ms);
}

void speaker_on(uint32_t hz) {
  State& s = ready();
  s.impl->speaker(hz, 0);
}

void speaker_off() {
  State& s = ready();
  s.impl->speaker(0, 0);
}

// ---------------------------------------------------------------- ports
void attach_port_device(PortDevice* device) { state().port_device = device; }
PortDevice* port_device() { return state().port_device; }

namespace {
constexpr uint8_t kAttrIndexMask = 0x1F;
constexpr uint8_t kAttrOverscan = 0x11;
}  // namespace

uint8_t border_colour() { return state().border_colour; }

uint8_t port_in(uint16_t port) {
  State& s = ready();
  s.impl->port_access();
  // The three parallel-port ranges go to the attached device; with no device attached, reads give
  // 0xFF.
  if (is_parallel_port(port)) return s.port_device ? s.port_device->in(port) : 0xFF;
  switch (port) {
    case 0x3DA:
    case 0x3BA:
      // Reading the status register also sets the attribute controller to expect an index next.
      s.attr_data_next = false;
      return vga_status(s.impl->now_units());
    case 0x3C8:
      return s.dac_write_index;
    case 0x3C9:
      return dac_read_data();
    case 0x61: {
      // Bit 4: the refresh request toggle, flipping every 15 us.
      uint64_t t = s.impl->now_units() / (15 * kUnitsPerMs / 1000);
      return uint8_t((s.port61 & 0x0F) | ((t & 1) ? 0x10 : 0));
    }
    case 0x20:
    case 0x21:
      return 0;
    default:
      return 0xFF;
  }
}

void port_out(uint16_t port, uint8_t value) {
  State& s = ready();
  s.impl->port_access();
  if (is_parallel_port(port)) {
    if (s.port_device) s.port_device->out(port, value);
    return;
  }
  switch (port) {
    case 0x3C8:
      s.dac_write_index = value;
      s.dac_write_sub = 0;
      break;
    case 0x3C7:
      s.dac_read_index = value;
      s.dac_read_sub = 0;
      break;
    case 0x3C9:
      dac_write_data(value);
      break;
    case 0x3C0:
      // Index then data; of the registers only the overscan (border) colour is kept.
      if (!s.attr_data_next) s.attr_index = value;
      else if ((s.attr_index & kAttrIndexMask) == kAttrOverscan) s.border_colour = value;
      s.attr_data_next = !s.attr_data_next;
      break;
    case 0x43: {
      int channel = value >> 6;
      if (channel == 3) break;            // read-back command: not emulated
      if (((value >> 4) & 3) == 0) break;  // counter latch: nothing to do
      // A new mode restarts the low/high byte sequence for that channel.
      s.pit_mode[channel] = value;
      s.pit_low_done[channel] = false;
      break;
    }
    case 0x40:
      pit_write(0, value);
      break;
    case 0x42:
      pit_write(2, value);
      break;
    case 0x61:
      // Writing port 0x61 can start or stop the tone at once.
      s.port61 = value;
      update_speaker();
      break;
    default:
      break;  // 0x20/0x21 (end of interrupt, mask) and the rest: accepted
  }
}

}  // namespace platform
