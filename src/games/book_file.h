// The .BOK opening book file: a 56-byte header, then 10-byte entries. The 20 first moves of
// White form the root list at offset 56; each entry links to the list of its replies. A list is
// read entry by entry until one marked last; a continuation record sends the reading on to
// another offset. Little-endian throughout.
//
// Every offset read from a file is checked before use: a damaged book (bad header, counts past
// the end, links outside the file or a continuation loop) is refused, never read out of bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/packed_move.h"

namespace dos {
class File;
}

inline constexpr uint32_t kBookHeaderSize = 56;
inline constexpr uint32_t kBookEntrySize = 10;
inline constexpr int kBookRootEntries = 20;
inline constexpr uint32_t kBookRootList = kBookHeaderSize;
inline constexpr uint32_t kBookLinkOffset = 0x3FFFFFFF;     // the reply list (0 none)
inline constexpr uint32_t kBookLinkLast = 0x40000000;       // last entry of its list
inline constexpr uint32_t kBookLinkContinue = 0x80000000;   // the list goes on at the offset
inline constexpr int kBookListMax = 100;                    // entries read from one list
inline constexpr int kBookRecordMax = 500;                  // records read for one list
inline constexpr uint16_t kBookWeightLimit = 60000;
inline constexpr uint16_t kBookWeightRescaled = 55000;
inline constexpr uint16_t kBookWeightFloor = 10000;
extern const char kBookTitle[];  // the 40-byte header text, NUL padded

struct BookEntry {
  uint32_t link = 0;
  PackedMove move = 0;          // bit 0 ignored in comparisons
  uint16_t weight[2] = {0, 0};  // when the program plays White, Black
};

// An entry with the offset it is stored at.
struct BookListEntry {
  uint32_t offset;
  BookEntry entry;
};

enum class BookError { None, CannotOpen, BadHeader, Damaged, WriteError };
// A short English text for a book error ("bad header", ...).
const char* book_error_text(BookError error);

// An open book. Reads and writes go through the entry accessors, which check the offsets.
class BookStream {
 public:
  ~BookStream();
  uint32_t kind() const { return kind_; }
  uint32_t entry_count() const { return count_; }
  uint32_t file_size() const { return size_; }
  bool writable() const { return writable_; }
  // Set once a damaged list or link was met.
  bool damaged() const { return damaged_; }
  void mark_damaged() { damaged_ = true; }
  // Whether `offset` is the start of an entry inside the file.
  bool valid_offset(uint32_t offset) const;
  bool read_entry(uint32_t offset, BookEntry* entry);
  bool write_entry(uint32_t offset, const BookEntry& entry);
  // Appends entries at the end of the file; the offset of the first, 0 on a write error.
  uint32_t append_entries(const BookEntry* entries, int count);
  void add_entries(uint32_t n) { count_ += n; }

 private:
  friend std::unique_ptr<BookStream> open_book(std::string_view, std::string_view, BookError*);
  friend bool write_book_header(BookStream& book);
  std::unique_ptr<dos::File> file_;
  uint32_t kind_ = 0, count_ = 0, size_ = 0;
  bool writable_ = false, damaged_ = false;
};

// Opens a book ("rb", "r+b") and checks its header: the text over all 40 bytes, an entry count
// that fits the file, a file of whole entries holding the root list. Null with the reason.
std::unique_ptr<BookStream> open_book(std::string_view dos_path, std::string_view mode,
                                      BookError* error = nullptr);
// Writes the header's text (when it differs), kind and count; false on a write error.
bool write_book_header(BookStream& book);
// A new book with the header and the 20 root entries (weights 0, the last marked last):
// 0, 1 cannot create, 5 write error.
int create_book(const PackedMove first_moves[kBookRootEntries], std::string_view dos_path,
                uint32_t kind);
// create_book with the start position's 20 legal moves as the root list.
int create_start_book(std::string_view dos_path, uint32_t kind);

// The entries of the list at `offset` (the root list at kBookRootList), at most `most`; the
// reading follows continuation records and stops after a last entry, kBookListMax entries or
// kBookRecordMax records. -1 (and the stream marked damaged) for a bad offset or a loop.
int read_list(BookStream& book, uint32_t offset, BookListEntry* out, int most);
// The entry of `move` in the list at `offset`: its offset, 0 when absent (or damaged).
uint32_t find_in_list(BookStream& book, uint32_t offset, PackedMove move, BookEntry* out);
uint32_t find_root_entry(BookStream& book, PackedMove move, BookEntry* out);
// Walks `moves` from the root: the offset of the reply list after the line, 0 when the line
// leaves the book. With `trail`, each move's reply-list offset (0xFFFFFFFF when absent).
uint32_t walk_line(BookStream& book, const PackedMove* moves, int count,
                   std::vector<uint32_t>* trail = nullptr);

// Whether two packed moves name the same squares (bit 0 ignored).
constexpr bool same_book_move(PackedMove a, PackedMove b) { return ((a ^ b) & 0xFFFE) == 0; }

// The weights after adding: at most 60000 each, else the pair is rescaled so that the larger
// is 55000; the smaller keeps its proportion, but a weight of 10000 or more does not fall below
// 10000.
void add_book_weights(uint16_t weight[2], uint32_t white, uint32_t black);

// Adds a line to an open, writable book with a weight per side (a Black weight of 1 is stored
// as 2): 0, 4 the first move is no root entry, 5 write error (or a damaged book). The header's
// count is written by write_book_header.
int add_book_line(BookStream& book, const PackedMove* moves, int count, uint16_t white_weight,
                  uint16_t black_weight);
