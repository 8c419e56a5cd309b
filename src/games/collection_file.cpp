/*
 * Opens, creates and frames collection pairs: a data file holding a big-endian header, a name
 * table area and the game records, and an index file holding one 32-bit data offset per game.
 * Opening an own pair first completes or undoes an interrupted replace, then either reads the
 * header (magic, format, description, name table) or creates the pair. A foreign pair's game count
 * is derived from its index size. The record codec is installed after that. CollectionStream keeps
 * each file's offset so that repeated seeks to the same place cost nothing; seek_game and
 * append_record_frame reach records through the index. name_code and write_name_table turn
 * frequent names into one-byte dictionary codes.
 */
#include "games/collection_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "games/file_names.h"
#include "games/record_codecs.h"
#include "platform/dos_files.h"

// Used by create_pair whenever the requested format is negative.
int default_collection_format = 1;

namespace {

// with_extension puts these extensions on the target's names to get the staged names; a staged
// index on disk marks a staging that completed.
constexpr const char* kStagedData = "$DG";
constexpr const char* kStagedIndex = "$DI";
// Database error codes returned to callers; a read that ends at end of file (28) becomes 20 when
// it happens while reading a header.
constexpr int kErrIndexCreate = 9, kErrDataOpen = 10, kErrIndexOpen = 11;
constexpr int kErrDataCreate = 12, kErrWriteNothing = 14, kErrWriteShort = 15, kErrSeek = 16;
constexpr int kErrRead = 18, kErrNotCollection = 20, kErrRefused = 24;
constexpr int kErrLocked = 25, kErrEnd = 28;

// Big-endian: the bytes 00 00 01 02 give 258.
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put_be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Only a dot after the last backslash starts an extension: "A\B.CHG" gives "A\B.$DG", while
// "C:\X.D\MAIN" keeps its whole path and gives "C:\X.D\MAIN.$DG".
std::string with_extension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of('\\');
  const size_t dot = path.find_last_of('.');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                              : path;
  return stem + "." + extension;
}

bool is_foreign_path(const std::string& path) {
  return file_extension(path) == kForeignCollectionExtension;
}

// Reads NUL-separated names until an empty name, the end of the area, or 20 slots; each slot's
// code is 0x80 plus its order. For example, "AB\0CDE\0\0" gives AB as 0x80 and CDE as 0x81, with
// 993 bytes free. strnlen is bounded by the bytes left, so an unterminated last name stops at the
// end of the area.
void read_name_table(CollectionHandle& h, const uint8_t* area) {
  h.names = NameDictionary{};
  int at = 0;
  while (at < kNameTableSize && area[at] && static_cast<int>(h.names.slots.size()) < kNameSlots) {
    const char* name = reinterpret_cast<const char*>(area + at);
    const size_t length = strnlen(name, kNameTableSize - at);
    NameSlot slot;
    slot.count_or_code = static_cast<uint8_t>(kFirstNameCode + h.names.slots.size());
    slot.name.assign(name, length);
    h.names.slots.push_back(slot);
    at += static_cast<int>(length) + 1;
  }
  h.names.free_bytes = std::max(0, kNameTableSize - at);
}

// Reads the header together with the name table area (1358 bytes); a shorter file is reported as
// 20, not as a read error. Only formats 1 to 6 pass. Every field is filled before the refused flag
// turns the result into 24.
int read_own_header(CollectionHandle& h) {
  uint8_t header[kFirstRecordOffset];
  if (int e = h.data.read(header, sizeof header)) return e == kErrEnd ? kErrNotCollection : e;
  if (be32(header) != kCollectionMagic) return kErrNotCollection;
  h.format = be16(header + 8);
  if (h.format < 1 || h.format >= kForeignFormat) return kErrNotCollection;
  h.version = be16(header + 10);
  h.creation_time = static_cast<std::time_t>(be32(header + 12));
  h.reserved_byte = header[16];
  h.header_flags = header[17];
  h.description.assign(reinterpret_cast<const char*>(header + kDescriptionOffset),
                       strnlen(reinterpret_cast<const char*>(header + kDescriptionOffset),
                               kDescriptionBytes - 1));
  read_name_table(h, header + kNameTableOffset);
  return (h.header_flags & kHeaderRefused) ? kErrRefused : 0;
}

// Only one file of the pair present gives 11. The pair opens "rb" when it is foreign or when
// either file cannot be written, otherwise "rb+". A foreign index of 48 bytes gives 48/4 - 2 = 10
// games, and never fewer than 0.
int open_existing(CollectionHandle& h, bool foreign) {
  const bool data_there = dos::file_exists(h.data_path);
  const bool index_there = dos::file_exists(h.index_path);
  if (data_there != index_there) return kErrIndexOpen;
  h.read_only = foreign || file_not_writable(h.data_path.c_str()) ||
                file_not_writable(h.index_path.c_str());
  const char* mode = h.read_only ? "rb" : "rb+";
  h.index.file = dos::File::open(h.index_path, mode);
  if (!h.index.file) return kErrIndexOpen;
  h.data.file = dos::File::open(h.data_path, mode);
  if (!h.data.file) return kErrDataOpen;
  const long index_size = h.index.size();
  if (foreign) {
    h.game_count = std::max(0L, index_size / 4 - 2);
    h.format = kForeignFormat;
    h.creation_time = file_time(h.data_path.c_str());
    h.header_flags = kHeaderDescriptionLocked;
  } else {
    h.game_count = static_cast<int>(index_size / 4);
    if (int e = read_own_header(h)) return e;
  }
  h.count_when_opened = h.game_count;
  return 0;
}

// "wb+" truncates both files. If the data file cannot be created, the new index is closed and
// removed so that no half pair is left. The header is not written here.
int create_pair(CollectionHandle& h, int format) {
  h.index.file = dos::File::open(h.index_path, "wb+");
  if (!h.index.file) return kErrIndexCreate;
  h.data.file = dos::File::open(h.data_path, "wb+");
  if (!h.data.file) {
    h.index.file.reset();
    dos::remove_file(h.index_path);
    return kErrDataCreate;
  }
  h.format = format < 0 ? default_collection_format : format;
  h.version = kCollectionVersion;
  h.creation_time = std::time(nullptr);
  h.names = NameDictionary{};
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- streams
int CollectionStream::read(void* out, size_t n) {
  // The position advances by the bytes actually read, even on a short read; a short read gives 28
  // at end of file and 18 otherwise.
  if (!file) return kErrRead;
  const size_t got = file->read(out, n);
  position += static_cast<long>(got);
  if (got == n) return 0;
  return file->eof() ? kErrEnd : kErrRead;
}
int CollectionStream::read_u8(uint8_t* v) { return read(v, 1); }
int CollectionStream::read_u16(uint16_t* v) {
  uint8_t b[2];
  if (int e = read(b, 2)) return e;
  *v = be16(b);
  return 0;
}
int CollectionStream::read_u32(uint32_t* v) {
  uint8_t b[4];
  if (int e = read(b, 4)) return e;
  *v = be32(b);
  return 0;
}
int CollectionStream::write(const void* data, size_t n) {
  // A zero-length write succeeds without touching the file. Nothing written gives 14, part written
  // gives 15, and the position advances by the bytes written.
  if (!file) return kErrWriteNothing;
  if (n == 0) return 0;
  const size_t put = file->write(data, n);
  position += static_cast<long>(put);
  if (put == 0) return kErrWriteNothing;
  return put < n ? kErrWriteShort : 0;
}
int CollectionStream::write_u16(uint16_t v) {
  uint8_t b[2];
  put_be16(b, v);
  return write(b, 2);
}
int CollectionStream::write_u32(uint32_t v) {
  uint8_t b[4];
  put_be32(b, v);
  return write(b, 4);
}
int CollectionStream::seek(long offset) {
  // The seek is skipped when the kept position already matches, so that position must always equal
  // the file's real offset. A negative offset gives 16.
  if (!file || offset < 0) return kErrSeek;
  if (offset == position) return 0;
  if (!file->seek(offset, SEEK_SET)) return kErrSeek;
  position = offset;
  return 0;
}
int CollectionStream::seek_end() {
  // A negative tell after the seek also counts as a failed seek.
  if (!file || !file->seek(0, SEEK_END)) return kErrSeek;
  position = file->tell();
  return position < 0 ? kErrSeek : 0;
}
long CollectionStream::size() {
  // Measures by seeking to the end and then back to the previous offset, so the kept position
  // stays true. With no file, or when the end cannot be reached, the result is 0.
  if (!file) return 0;
  const long at = file->tell();
  const long size = file->seek(0, SEEK_END) ? file->tell() : 0;
  file->seek(at, SEEK_SET);
  return size;
}

// ---------------------------------------------------------------- paths
std::string collection_data_path(const std::string& path) {
  // The extension of the given path decides between the foreign and the own file name.
  return build_file_name(path, is_foreign_path(path) ? "CBF" : "CHG");
}
std::string collection_index_path(const std::string& path) {
  return build_file_name(path, is_foreign_path(path) ? "CBI" : "CHI");
}

std::string scratch_collection_path(const std::string& target_data, const char* extension) {
  // Keeps the directory up to and including the last backslash: "C:\DB\MAIN.CHG" puts the scratch
  // file in "C:\DB\"; a path without a backslash gives a bare name.
  const size_t slash = target_data.find_last_of('\\');
  const std::string directory = slash == std::string::npos ? "" : target_data.substr(0, slash + 1);
  return directory + dos::scratch_stem() + "." + extension;
}

// ---------------------------------------------------------------- replacing a pair
int commit_collection_replace(const std::string& scratch_data, const std::string& scratch_index,
                              const std::string& target_data, const std::string& target_index) {
  // A pending replace of this target is finished first so that old staged files never mix with new
  // ones. The data is staged before the index because a staged index is what marks staging as
  // complete. If staging the index fails, the staged data is removed and the old pair stays.
  if (finish_collection_replace(target_data, target_index)) return kErrWriteShort;
  const std::string staged_data = with_extension(target_data, kStagedData);
  const std::string staged_index = with_extension(target_index, kStagedIndex);
  if (!dos::replace_file(scratch_data, staged_data)) return kErrWriteShort;
  if (!dos::replace_file(scratch_index, staged_index)) {
    dos::remove_file(staged_data);
    return kErrWriteShort;
  }
  // From here the new pair is complete on disk: an interruption is finished at the next open.
  return finish_collection_replace(target_data, target_index);
}

// A staged index without staged data means the data was already renamed before an interruption, so
// only the index is moved. When nothing is staged, the result is 0 and nothing changes.
int finish_collection_replace(const std::string& target_data, const std::string& target_index) {
  const std::string staged_data = with_extension(target_data, kStagedData);
  const std::string staged_index = with_extension(target_index, kStagedIndex);
  const bool data_staged = dos::file_exists(staged_data);
  if (!dos::file_exists(staged_index)) {
    if (data_staged) dos::remove_file(staged_data);  // staging never completed: the old pair stays
    return 0;
  }
  if (data_staged && !dos::replace_file(staged_data, target_data)) return kErrWriteShort;
  return dos::replace_file(staged_index, target_index) ? 0 : kErrWriteShort;
}

// ---------------------------------------------------------------- open and close
namespace {
CollectionPtr open_paths(const std::string& data_path, const std::string& index_path,
                         bool foreign, int format, int* error) {
  // A null error pointer is allowed; the code then goes to a local.
  int dummy = 0;
  int& err = error ? *error : dummy;
  err = 0;
  auto h = std::make_unique<CollectionHandle>();
  h->data_path = data_path;
  h->index_path = index_path;
  // The result of finishing an old replace is ignored here; the open then proceeds with whatever
  // pair is on disk.
  if (!foreign) finish_collection_replace(h->data_path, h->index_path);
  if (dos::file_exists(data_path) || dos::file_exists(index_path))
    err = open_existing(*h, foreign);
  else if (foreign)
    err = kErrIndexOpen;
  else
    err = create_pair(*h, format);
  if (!err) err = install_record_codec(*h);
  if (err) return nullptr;
  // Re-reads the real data offset (0 after a create or a foreign open), because the streams were
  // moved by the reads above.
  h->data.position = h->data.file->tell();
  return h;
}
}  // namespace

CollectionPtr open_collection(const std::string& path, int format, int* error) {
  return open_paths(collection_data_path(path), collection_index_path(path),
                    is_foreign_path(path), format, error);
}

// Never foreign and no extension check, so scratch pairs with their own extensions open as own
// pairs.
CollectionPtr open_collection_pair(const std::string& data_path, const std::string& index_path,
                                   int format, int* error) {
  return open_paths(data_path, index_path, false, format, error);
}

void close_collection(CollectionPtr& handle) { handle.reset(); }

// Either file alone counts, so a half pair is reported as existing.
int collection_exists(const std::string& path) {
  return dos::file_exists(collection_data_path(path)) ||
         dos::file_exists(collection_index_path(path));
}

// Gives 0 with an empty text when the data file is missing, shorter than 358 bytes, or lacks the
// magic. With n = 10 at most 9 characters are kept; n = 0 keeps none but still gives 1.
int read_collection_description(const std::string& path, std::string* description, size_t n) {
  description->clear();
  auto f = dos::File::open(collection_data_path(path), "rb");
  uint8_t header[kCollectionHeaderBytes];
  if (!f || f->read(header, sizeof header) != sizeof header || be32(header) != kCollectionMagic)
    return 0;
  const char* text = reinterpret_cast<const char*>(header + kDescriptionOffset);
  description->assign(text, strnlen(text, std::min<size_t>(n ? n - 1 : 0, kDescriptionBytes - 1)));
  return 1;
}

bool collection_description_locked(const CollectionHandle& handle) {
  return (handle.header_flags & kHeaderDescriptionLocked) != 0;
}

CollectionInfo collection_info(const CollectionHandle& h) {
  return CollectionInfo{h.read_only,    h.format_flags, h.format,
                        h.creation_time, h.data_path,  h.description,
                        h.game_count,   collection_description_locked(h)};
}

// A locked description gives 25. Otherwise the text is cut to 255 characters and changed only in
// memory until a header or name table is written.
int collection_set_description(CollectionHandle& handle, const std::string& text) {
  if (collection_description_locked(handle)) return kErrLocked;
  handle.description = text.substr(0, kDescriptionBytes - 1);
  return 0;
}

// ---------------------------------------------------------------- header and name table
int write_collection_header(CollectionHandle& h, int* error) {
  // The buffer covers the header and the name table area, so the area is written as zeros. Bytes
  // 356-357 hold the table size. Unlike the other calls, the result is 1 on success.
  uint8_t header[kFirstRecordOffset] = {};
  put_be32(header, kCollectionMagic);
  put_be32(header + 4, kCollectionHeaderLength);
  put_be16(header + 8, static_cast<uint16_t>(h.format));
  put_be16(header + 10, static_cast<uint16_t>(h.version));
  put_be32(header + 12, static_cast<uint32_t>(h.creation_time));
  header[16] = h.reserved_byte;
  header[17] = h.header_flags;
  std::memcpy(header + kDescriptionOffset, h.description.data(),
              std::min<size_t>(h.description.size(), kDescriptionBytes - 1));
  put_be16(header + kCollectionHeaderBytes - 2, kNameTableSize);
  int e = h.data.seek(0);
  if (!e) e = h.data.write(header, sizeof header);
  if (error) *error = e;
  return e ? 0 : 1;
}

// Codes are collected in order from 0x80 and the first missing code ends the table, so
// read_name_table gives back the same codes by position. The table is cut to 999 bytes plus a NUL.
// The description, with its NUL, is rewritten only when it is not empty.
int write_name_table(CollectionHandle& h, int* error) {
  std::string table;
  for (uint8_t code = kFirstNameCode;; ++code) {
    auto slot = std::find_if(h.names.slots.begin(), h.names.slots.end(),
                             [&](const NameSlot& s) { return s.count_or_code == code; });
    if (slot == h.names.slots.end()) break;
    table += slot->name;
    table += '\0';
  }
  table.resize(std::min<size_t>(table.size(), kNameTableSize - 1));
  table += '\0';
  int e = h.data.seek(kNameTableOffset);
  if (!e) e = h.data.write(table.data(), table.size());
  if (!e && !h.description.empty()) {
    e = h.data.seek(kDescriptionOffset);
    if (!e) e = h.data.write(h.description.c_str(), h.description.size() + 1);
  }
  if (error) *error = e;
  return e ? 0 : 1;
}

// The plain byte is the length capped at 0x7F, and an empty name gives 0. A new name gets a slot
// with count 1 if a slot and length + 1 free bytes remain. Later writes raise the count to 5 while
// still returning the plain byte, so the sixth write gets the next code, one past the highest code
// in use.
uint8_t name_code(const char* name, CollectionHandle& h) {
  const size_t length = std::strlen(name);
  if (length == 0) return 0;
  const uint8_t plain = static_cast<uint8_t>(std::min<size_t>(length, kFirstNameCode - 1));
  // Whole names only: a longer name never takes a slot, so no two names share one.
  if (length > kNameSlotLength) return plain;
  uint8_t next_code = kFirstNameCode;
  for (const NameSlot& s : h.names.slots)
    if (s.count_or_code >= next_code) next_code = static_cast<uint8_t>(s.count_or_code + 1);
  for (NameSlot& s : h.names.slots) {
    if (s.name != name) continue;
    if (s.count_or_code >= kFirstNameCode) return s.count_or_code;
    if (s.count_or_code < kPlainCountLimit) {
      ++s.count_or_code;
      return plain;
    }
    s.count_or_code = next_code;
    return next_code;
  }
  if (static_cast<int>(h.names.slots.size()) < kNameSlots &&
      h.names.free_bytes >= static_cast<int>(length) + 1) {
    h.names.slots.push_back(NameSlot{1, name});
    h.names.free_bytes -= static_cast<int>(length) + 1;
  }
  return plain;
}

// Below 0x80 the byte is a length and that many characters follow in the data stream; a code is
// looked up without reading.
int name_decode(std::string* out, uint8_t first, CollectionHandle& h) {
  out->clear();
  if (first < kFirstNameCode) {
    out->resize(first);
    return first ? h.data.read(out->data(), first) : 0;
  }
  *out = coded_name(h, first);
  return 0;
}

std::string coded_name(const CollectionHandle& h, uint8_t code) {
  for (const NameSlot& s : h.names.slots)
    if (s.count_or_code == code) return s.name;
  char text[48];
  // The data position in the text shows where the unknown code was read.
  std::snprintf(text, sizeof text, "??%d??@%lx", code, static_cast<unsigned long>(h.data.position));
  return text;
}

// ---------------------------------------------------------------- record framing
int seek_game(CollectionHandle& h, int n) {
  // A game number outside 0 to count-1 gives 28. The index-head flag skips a leading 4-byte word.
  // For foreign game 3, a stored 105 means data offset 100.
  if (n < 0 || n >= h.game_count) return kErrEnd;
  const bool head = (h.format_flags & kFormatIndexHead) != 0;
  if (int e = h.index.seek(static_cast<long>(n) * 4 + (head ? 4 : 0))) return e;
  uint32_t offset = 0;
  if (int e = h.index.read_u32(&offset)) return e;
  // The foreign index holds each offset plus the game number plus 2.
  if (h.format == kForeignFormat) offset -= static_cast<uint32_t>(n) + 2;
  return h.data.seek(static_cast<long>(offset)) ? kErrSeek : 0;
}

int append_record_frame(CollectionHandle& h) {
  // The data file's end offset becomes the new index entry. The count rises only after that entry
  // is written, and the record is written there afterwards by the caller.
  if (h.data.seek_end() || h.index.seek_end()) return kErrSeek;
  if (int e = h.index.write_u32(static_cast<uint32_t>(h.data.position))) return e;
  ++h.game_count;
  return 0;
}
