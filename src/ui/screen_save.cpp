// The stack of saved screen rectangles under pop-ups. A rectangle goes into a heap block; when
// the heap cannot hold it, it is written in chunks to DATAFILE\BACKDRO<level>.DAT.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos_files.h"
#include "system/heap.h"
#include "system/program_exit.h"
#include "ui/gfx_library.h"
#include "ui/layout.h"
#include "ui/resources.h"

int screen_save_depth = 0;
void (*screen_repaint_hook)() = nullptr;

namespace {

// Rows kept free for the rest of the program when a rectangle is spilled.
constexpr int kSpillRowsSpared = 30;

struct SaveLevel {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t* block = nullptr;  // null when the rectangle went to the spill file (or was lost)
};

SaveLevel levels[kScreenSaveLevels];

std::string spill_name(int level) { return "DATAFILE\\BACKDRO" + std::to_string(level) + ".DAT"; }

template <typename T>
bool write_value(dos::File& f, T v) {
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  return f.write(bytes, sizeof bytes) == sizeof bytes;
}

template <typename T>
bool read_value(dos::File& f, T* v) {
  uint8_t bytes[sizeof(T)];
  if (f.read(bytes, sizeof bytes) != sizeof bytes) return false;
  uint64_t u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t{bytes[i]} << (8 * i);
  *v = static_cast<T>(u);
  return true;
}

// The rows per chunk: the largest count whose block fits, less 30 when that leaves a row.
int spill_rows(int x1, int y1, int x2, int y2) {
  for (int rows = y2 - y1 + 1; rows >= 1; --rows) {
    void* probe = allocate_block(gfx::image_size(x1, y1, x2, y1 + rows - 1));
    if (!probe) continue;
    free_block(probe);
    return rows > kSpillRowsSpared ? rows - kSpillRowsSpared : rows;
  }
  return 0;
}

bool write_spill(int level, int x1, int y1, int x2, int y2) {
  const int rows = spill_rows(x1, y1, x2, y2);
  if (rows == 0) return false;
  const int d = rows - 1;
  auto* block = static_cast<uint8_t*>(allocate_block(gfx::image_size(x1, y1, x2, y1 + d)));
  if (!block) return false;
  const std::string name = spill_name(level);
  bool ok = false;
  if (auto f = dos::File::open(name, "wb")) {
    ok = write_value<int16_t>(*f, static_cast<int16_t>(y2)) && write_value<int32_t>(*f, d);
    for (int y = y1; ok && y <= y2; y += d + 1) {
      const int bottom = std::min(y + d, y2);
      const size_t size = gfx::image_size(x1, y, x2, bottom);
      gfx::get_image(x1, y, x2, bottom, block);
      ok = write_value<int32_t>(*f, static_cast<int32_t>(size)) && f->write(block, size) == size;
    }
    ok = f->close() && ok;
  }
  free_block(block);
  if (!ok) dos::remove_file(name);
  return ok;
}

bool read_spill(int level, int x, int top) {
  const std::string name = spill_name(level);
  auto f = dos::File::open(name, "rb");
  if (!f) return false;
  int16_t bottom = 0;
  int32_t d = 0;
  bool ok = read_value(*f, &bottom) && read_value(*f, &d) && d >= 0 && bottom >= top;
  uint8_t* block = nullptr;
  size_t capacity = 0;
  for (int y = top; ok && y <= bottom; y += d + 1) {
    int32_t size = 0;
    ok = read_value(*f, &size) && size > 0;
    if (!ok) break;
    if (!block) {
      capacity = static_cast<size_t>(size);
      block = static_cast<uint8_t*>(allocate_block(capacity));
      if (!block) ok = false;
    }
    // Every later chunk is at most as large as the first one.
    ok = ok && size >= 6 && static_cast<size_t>(size) <= capacity &&
         f->read(block, size) == static_cast<size_t>(size);
    // The block's own width and height must fit the bytes read.
    ok = ok && size_t(block[0] | (block[1] << 8)) * size_t(block[2] | (block[3] << 8)) + 6 <=
                   static_cast<size_t>(size);
    if (ok) gfx::put_image(x, y, block);
  }
  free_block(block);
  f->close();
  dos::remove_file(name);
  return ok;
}

}  // namespace

void save_screen(int x1, int y1, int x2, int y2) {
  if (screen_save_depth > kScreenSaveLevels - 1) internal_error("save_screen nesting by too many");
  SaveLevel& level = levels[screen_save_depth];
  level.x = static_cast<int16_t>(x1);
  level.y = static_cast<int16_t>(y1);
  level.block = static_cast<uint8_t*>(allocate_block(gfx::image_size(x1, y1, x2, y2)));
  if (level.block) gfx::get_image(x1, y1, x2, y2, level.block);
  else write_spill(screen_save_depth, x1, y1, x2, y2);
  ++screen_save_depth;
}

void restore_screen() {
  if (screen_save_depth <= 0) return;
  --screen_save_depth;
  SaveLevel& level = levels[screen_save_depth];
  if (level.block) {
    gfx::put_image(level.x, level.y, level.block);
    free_block(level.block);
    level.block = nullptr;
    return;
  }
  if (read_spill(screen_save_depth, level.x, level.y)) return;
  ApplyViewMode(0);
  if (screen_repaint_hook) screen_repaint_hook();
}
