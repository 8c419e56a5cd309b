/*
 * Writes the visible part of the board as an 8-bit BMP. WriteBoardBmp clips the rectangle to the
 * screen, captures its pixels, builds the whole file in memory and only then writes it.
 * SaveBoardBmp gets the name from the request function that SetBmpFileRequest installs, and turns
 * a non-zero result into an alert.
 */
#include "ui/bmp_export.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/dos_files.h"
#include "ui/board_view.h"
#include "ui/gfx_library.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

std::string no_request() { return ""; }
// Until SetBmpFileRequest installs a selector, the request yields an empty name, which
// SaveBoardBmp treats as cancelled.
std::string (*g_request)() = no_request;

// Alert messages for the failures: the file cannot be created, it could not be written
// completely, or there was no memory for the picture.
constexpr int kMessageCannotCreate = 61;
constexpr int kMessageShortWrite = 64;
constexpr int kMessageNoMemory = 69;
constexpr int16_t kScreenWidth = 640;
constexpr int16_t kScreenHeight = 480;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF), put16(out, v >> 16);
}

}  // namespace

void SetBmpFileRequest(std::string (*request)()) { g_request = request ? request : no_request; }

int WriteBoardBmp(const std::string& dos_name, const Rect& board) {
  // Only what is on the screen is saved: a board frame may pass its edge.
  Rect r = board;
  r.x1 = std::max<int16_t>(r.x1, 0), r.y1 = std::max<int16_t>(r.y1, 0);
  // A frame from x -10 to 649 is cut to 0 to 639, a width of 640.
  r.x2 = std::min<int16_t>(r.x2, kScreenWidth - 1), r.y2 = std::min<int16_t>(r.y2, kScreenHeight - 1);
  int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
  // A rectangle lying wholly off the screen leaves nothing to save and is reported with the
  // short-write message.
  if (w <= 0 || h <= 0) return kMessageShortWrite;
  // BMP rows are padded to a multiple of four bytes: a width of 301 gives 304 bytes per row, three
  // of them padding.
  uint32_t row = (uint32_t(w) + 3) & ~3u;
  // 1078 is the 14-byte file header, the 40-byte info header and 256 four-byte palette entries;
  // the pixel rows follow them.
  uint32_t size = 1078 + row * uint32_t(h);
  // The whole file is made in memory first, so a failure leaves nothing behind.
  std::vector<uint8_t> out;
  std::vector<uint8_t> block;
  try {
    out.reserve(size);
    block.resize(gfx::image_size(r.x1, r.y1, r.x2, r.y2));
  } catch (const std::bad_alloc&) {
    return kMessageNoMemory;
  }
  HidePointer();
  gfx::get_image(r.x1, r.y1, r.x2, r.y2, block.data());
  ShowPointer();
  out.push_back('B'), out.push_back('M');
  put32(out, size);
  put32(out, 0);
  put32(out, 1078);
  put32(out, 40);
  put32(out, uint32_t(w));
  put32(out, uint32_t(h));
  put16(out, 1);
  put16(out, 8);
  put32(out, 0);
  put32(out, 0);
  put32(out, 2000);
  put32(out, 2000);
  put32(out, 256);
  put32(out, 256);
  // The palette is held as red, green, blue triples, while BMP entries are blue, green, red and a
  // zero byte.
  for (int i = 0; i < 256; ++i) {
    out.push_back(current_palette[3 * i + 2]);
    out.push_back(current_palette[3 * i + 1]);
    out.push_back(current_palette[3 * i]);
    out.push_back(0);
  }
  const uint8_t* pixels = block.data() + 6;
  // BMP stores the bottom row first, so the captured rows are copied in reverse order, each
  // followed by its padding.
  for (int y = h - 1; y >= 0; --y) {
    out.insert(out.end(), pixels + size_t(y) * w, pixels + size_t(y + 1) * w);
    out.insert(out.end(), row - uint32_t(w), 0);
  }
  auto file = dos::File::open(dos_name, "wb");
  if (!file) return kMessageCannotCreate;
  bool ok = file->write(out.data(), out.size()) == out.size();
  // A failed close counts as a failed write, and the handle is dropped before the file is removed.
  ok = file->close() && ok;
  file.reset();
  if (!ok) {
    dos::remove_file(dos_name);
    return kMessageShortWrite;
  }
  return 0;
}

void SaveBoardBmp() {
  Rect rect = board_rect;
  std::string name = g_request();
  if (name.empty()) return;
  if (int message = WriteBoardBmp(name, rect); message != 0)
    UI_SERVICE(alert)(message, kPlainServiceAlert, name.c_str(), nullptr);
}
