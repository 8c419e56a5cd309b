/*
 * Copies files through one heap buffer, and builds moving, pattern deletion and
 * drive-plus-directory changes on the dos file layer. move_file removes the destination before the
 * copy, and removes the source only after kFileOpDone.
 */
#include "system/file_utils.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/dos_files.h"

namespace {
constexpr size_t kCopyBuffer = 102400;
constexpr size_t kCopyBufferStep = 1024;
}  // namespace

int copy_file(const char* destination, const char* source) {
  if (dos::same_file(destination, source)) return kFileOpFailed;
  auto in = dos::File::open(source, "rb");
  if (!in) return kFileOpFailed;
  auto out = dos::File::open(destination, "wb");
  if (!out) return kFileOpFailed;
  std::unique_ptr<char[]> buffer;
  size_t size = kCopyBuffer;
  while (size > 0) {
    // Starts at 100 KB and shrinks by 1 KB until an allocation succeeds. With nothrow, a failure
    // gives a null instead of an exception.
    buffer.reset(new (std::nothrow) char[size]);
    if (buffer) break;
    size = size > kCopyBufferStep ? size - kCopyBufferStep : 0;
  }
  if (!buffer) return kFileOpFailed;
  size_t got;
  do {
    got = in->read(buffer.get(), size);
    if (got > 0 && out->write(buffer.get(), got) != got) return kFileOpFailed;
  } while (got == size);
  if (in->error()) return kFileOpFailed;
  in->close();
  // The destination's close decides the result, since buffered writes can fail only when flushed
  // at close.
  return out->close() ? kFileOpDone : kFileOpFailed;
}

int move_file(const char* destination, const char* source) {
  if (dos::same_file(destination, source)) return kFileOpFailed;
  dos::remove_file(destination);
  int result = copy_file(destination, source);
  if (result == kFileOpDone) dos::remove_file(source);
  return result;
}

void delete_matching_files(const char* pattern) {
  std::string prefix(pattern);
  size_t cut = prefix.find_last_of("\\:");
  // Keeps the directory or drive part of the pattern, since found names carry no path:
  // "DATABASE\SPLIT*.CH?" gives "DATABASE\".
  prefix.resize(cut == std::string::npos ? 0 : cut + 1);
  dos::FindData found;
  for (bool ok = dos::find_first(pattern, 0, found); ok; ok = dos::find_next(found))
    dos::remove_file(prefix + found.name);
}

int change_directory(const char* path) {
  if (path[0] != '\0' && path[1] == ':') {
    char d = path[0];
    // Lower case is raised, so both 'd' and 'D' give drive index 3.
    if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
    dos::set_current_drive(d - 'A');
  }
  return dos::change_directory(path) ? 0 : -1;
}
