/*
 * Reads, creates and extends the opening book file through BookStream, which keeps the open file,
 * its size, its entry count and a damage flag, and checks each offset before any entry is read or
 * written. open_book checks the header and sizes before it hands out a stream. read_list turns a
 * run of records, following continuation records, into a plain list, and find_in_list, walk_line
 * and add_book_line are built on it. add_book_line adds weights along the path the line already
 * has, then appends whatever is new at the end of the file. The entry count it raises in memory
 * reaches the file only when write_book_header is called afterwards.
 */
#include "games/book_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "games/position_record.h"
#include "platform/dos_files.h"

const char kBookTitle[] = "Thornquillmarsby opening book";

namespace {

constexpr size_t kTitleSize = 40;
// The mark walk_line puts in the trail for a move that has no reply list.
constexpr uint32_t kOutOfBook = 0xFFFFFFFF;

void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put_le32(uint8_t* p, uint32_t v) {
  put_le16(p, static_cast<uint16_t>(v));
  put_le16(p + 2, static_cast<uint16_t>(v >> 16));
}
// Lowest byte first: the bytes 0x34, 0x12 give 0x1234.
uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get_le32(const uint8_t* p) { return get_le16(p) | uint32_t{get_le16(p + 2)} << 16; }

// The title text followed by zero bytes up to 40; open_book compares all 40 bytes, so the padding
// must match too.
void title_bytes(uint8_t out[kTitleSize]) {
  std::memset(out, 0, kTitleSize);
  std::memcpy(out, kBookTitle, std::strlen(kBookTitle));
}

// Link at bytes 0-3, move at 4-5, the two weights at 6-9, giving the 10-byte record.
void encode_entry(const BookEntry& e, uint8_t out[kBookEntrySize]) {
  put_le32(out, e.link);
  put_le16(out + 4, e.move);
  put_le16(out + 6, e.weight[0]);
  put_le16(out + 8, e.weight[1]);
}

BookEntry decode_entry(const uint8_t in[kBookEntrySize]) {
  BookEntry e;
  e.link = get_le32(in);
  e.move = get_le16(in + 4);
  e.weight[0] = get_le16(in + 6);
  e.weight[1] = get_le16(in + 8);
  return e;
}

}  // namespace

const char* book_error_text(BookError error) {
  switch (error) {
    case BookError::None: return "no error";
    case BookError::CannotOpen: return "cannot open";
    case BookError::BadHeader: return "bad header";
    case BookError::Damaged: return "damaged";
    case BookError::WriteError: return "write error";
  }
  return "?";
}

BookStream::~BookStream() = default;

// With a header of 56 bytes and entries of 10, offset 66 passes in a file of at least 76 bytes,
// while 60 fails the step test; the 64-bit sum keeps an offset near 2^32 from wrapping past the
// size check.
bool BookStream::valid_offset(uint32_t offset) const {
  return offset >= kBookHeaderSize && (offset - kBookHeaderSize) % kBookEntrySize == 0 &&
         uint64_t{offset} + kBookEntrySize <= size_;
}

bool BookStream::read_entry(uint32_t offset, BookEntry* entry) {
  uint8_t bytes[kBookEntrySize];
  // An offset outside the file, a failed seek and a short read all set the damage flag, so a
  // caller can test damaged() after a lookup that returned 0 to tell a broken book from an absent
  // move.
  if (!valid_offset(offset) || !file_->seek(static_cast<long>(offset), SEEK_SET) ||
      file_->read(bytes, sizeof bytes) != sizeof bytes) {
    damaged_ = true;
    return false;
  }
  *entry = decode_entry(bytes);
  return true;
}

bool BookStream::write_entry(uint32_t offset, const BookEntry& entry) {
  uint8_t bytes[kBookEntrySize];
  encode_entry(entry, bytes);
  // Unlike read_entry, a failure here leaves the damage flag as it is.
  return writable_ && valid_offset(offset) && file_->seek(static_cast<long>(offset), SEEK_SET) &&
         file_->write(bytes, sizeof bytes) == sizeof bytes;
}

uint32_t BookStream::append_entries(const BookEntry* entries, int count) {
  // Refused when the new end would pass kBookLinkOffset, so every appended offset fits a link's 30
  // bits; since any opened stream is at least 56 bytes long, 0 never names a real start.
  const uint32_t at = size_;
  if (!writable_ || uint64_t{at} + uint64_t(count) * kBookEntrySize > kBookLinkOffset ||
      !file_->seek(static_cast<long>(at), SEEK_SET))
    return 0;
  for (int i = 0; i < count; ++i) {
    uint8_t bytes[kBookEntrySize];
    encode_entry(entries[i], bytes);
    if (file_->write(bytes, sizeof bytes) != sizeof bytes) return 0;
    // The size grows per entry written, so valid_offset accepts the new entries at once.
    size_ += kBookEntrySize;
  }
  return at;
}

std::unique_ptr<BookStream> open_book(std::string_view dos_path, std::string_view mode,
                                      BookError* error) {
  // err names the reason for each early null return in turn and becomes None only on success.
  BookError dummy;
  BookError& err = error ? *error : dummy;
  err = BookError::CannotOpen;
  auto file = dos::File::open(dos_path, mode);
  if (!file) return nullptr;
  uint8_t header[kBookHeaderSize];
  uint8_t title[kTitleSize];
  title_bytes(title);
  err = BookError::BadHeader;
  if (file->read(header, sizeof header) != sizeof header ||
      std::memcmp(header, title, kTitleSize) != 0)
    return nullptr;
  auto book = std::unique_ptr<BookStream>(new BookStream);
  book->kind_ = get_le32(header + 40);
  book->count_ = get_le32(header + 44);
  book->size_ = file->size();
  // A fresh book of 56 + 200 bytes has a body of 200: twenty entries, and a count of 20 fits.
  const uint32_t body = book->size_ - kBookHeaderSize;
  // The root list, whole entries, and a count that fits (continuation records come on top).
  if (body < kBookRootEntries * kBookEntrySize || body % kBookEntrySize != 0 ||
      book->count_ > body / kBookEntrySize || book->size_ > kBookLinkOffset)
    return nullptr;
  book->file_ = std::move(file);
  // Any '+' in the mode makes the stream writable; otherwise write_entry and append_entries
  // refuse.
  book->writable_ = mode.find('+') != std::string_view::npos;
  err = BookError::None;
  return book;
}

bool write_book_header(BookStream& book) {
  if (!book.writable_) return false;
  // Bytes 48-55 are written as zeros.
  uint8_t header[kBookHeaderSize] = {};
  title_bytes(header);
  put_le32(header + 40, book.kind_);
  put_le32(header + 44, book.count_);
  return book.file_->seek(0, SEEK_SET) && book.file_->write(header, sizeof header) == sizeof header &&
         book.file_->flush();
}

int create_book(const PackedMove first_moves[kBookRootEntries], std::string_view dos_path,
                uint32_t kind) {
  auto file = dos::File::open(dos_path, "wb");
  if (!file) return 1;
  // The whole new file is built in memory: every root entry has weights 0 and no reply link, and
  // only the twentieth carries the last mark.
  uint8_t bytes[kBookHeaderSize + kBookRootEntries * kBookEntrySize] = {};
  title_bytes(bytes);
  put_le32(bytes + 40, kind);
  put_le32(bytes + 44, kBookRootEntries);
  for (int i = 0; i < kBookRootEntries; ++i) {
    BookEntry e;
    e.move = first_moves[i];
    if (i == kBookRootEntries - 1) e.link = kBookLinkLast;
    encode_entry(e, bytes + kBookHeaderSize + i * kBookEntrySize);
  }
  if (file->write(bytes, sizeof bytes) != sizeof bytes || !file->close()) return 5;
  return 0;
}

int create_start_book(std::string_view dos_path, uint32_t kind) {
  static constexpr const char* kFirstMoves[kBookRootEntries] = {
      "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
      "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
  // Each coordinate text is parsed into m, which starts at 0, then packed in the root order.
  PackedMove root[kBookRootEntries];
  for (int i = 0; i < kBookRootEntries; ++i) {
    Move m = 0;
    parse_coordinate_move(kFirstMoves[i], &m);
    root[i] = pack_move(m);
  }
  return create_book(root, dos_path, kind);
}

int read_list(BookStream& book, uint32_t offset, BookListEntry* out, int most) {
  // Every offset read for this list, so a continuation that leads back is caught at once rather
  // than read until the record limit.
  std::vector<uint32_t> visited;
  int n = 0;
  // records counts continuation records as well, n only the real entries handed out.
  for (int records = 0; records < kBookRecordMax && n < std::min(most, kBookListMax); ++records) {
    // A record met twice in one list is a loop.
    if (std::find(visited.begin(), visited.end(), offset) != visited.end()) {
      book.mark_damaged();
      return -1;
    }
    visited.push_back(offset);
    BookEntry e;
    if (!book.read_entry(offset, &e)) return -1;
    // A continuation record is not handed out; only its offset is followed.
    if (e.link & kBookLinkContinue) {
      offset = e.link & kBookLinkOffset;
      continue;
    }
    out[n++] = BookListEntry{offset, e};
    if (e.link & kBookLinkLast) break;
    // Without the last mark the list goes on in the next 10 bytes.
    offset += kBookEntrySize;
  }
  return n;
}

uint32_t find_in_list(BookStream& book, uint32_t offset, PackedMove move, BookEntry* out) {
  BookListEntry list[kBookListMax];
  // On a damaged list n is -1, the loop does not run, and the result is 0.
  const int n = read_list(book, offset, list, kBookListMax);
  for (int i = 0; i < n; ++i)
    if (same_book_move(list[i].entry.move, move)) {
      if (out) *out = list[i].entry;
      return list[i].offset;
    }
  return 0;
}

uint32_t find_root_entry(BookStream& book, PackedMove move, BookEntry* out) {
  return find_in_list(book, kBookRootList, move, out);
}

uint32_t walk_line(BookStream& book, const PackedMove* moves, int count,
                   std::vector<uint32_t>* trail) {
  uint32_t list = kBookRootList;
  for (int i = 0; i < count; ++i) {
    BookEntry e;
    // Once a move is absent or has no reply list, list stays 0 and each later move is marked out
    // of book as well.
    const uint32_t reply = list ? (find_in_list(book, list, moves[i], &e) ? e.link & kBookLinkOffset : 0) : 0;
    if (trail) trail->push_back(reply ? reply : kOutOfBook);
    list = reply;
  }
  return list;
}

void add_book_weights(uint16_t weight[2], uint32_t white, uint32_t black) {
  // Weights 50000 and 20000 plus 15000 and 5000 give 65000 and 25000; the smaller is rescaled to
  // 25000 * 55000 / 65000 = 21153.
  uint32_t sum[2] = {weight[0] + white, weight[1] + black};
  if (sum[0] > kBookWeightLimit || sum[1] > kBookWeightLimit) {
    // The larger becomes 55000, the smaller keeps its proportion (but one of 10000 or more
    // stays at least 10000; a small weight is never raised).
    const int big = sum[0] >= sum[1] ? 0 : 1;
    const uint32_t small = sum[1 - big];
    uint32_t scaled = static_cast<uint32_t>(uint64_t{small} * kBookWeightRescaled / sum[big]);
    // Sums of 61000 and 10500 scale the smaller to 9467, which is raised back to 10000.
    if (small >= kBookWeightFloor) scaled = std::max<uint32_t>(scaled, kBookWeightFloor);
    sum[big] = kBookWeightRescaled;
    sum[1 - big] = scaled;
  }
  weight[0] = static_cast<uint16_t>(sum[0]);
  weight[1] = static_cast<uint16_t>(sum[1]);
}

namespace {

// The rest of a line as a chain of one-entry lists at the end of the file: the offset of its
// first entry, 0 on a write error.
uint32_t append_chain(BookStream& book, const PackedMove* moves, int count, uint16_t w,
                      uint16_t b) {
  // Each move is a one-entry list linking to the next 10 bytes on: starting at 1000, three moves
  // get links last|1010, last|1020 and plain last.
  std::vector<BookEntry> chain(static_cast<size_t>(count));
  const uint32_t at = book.file_size();
  for (int i = 0; i < count; ++i) {
    BookEntry& e = chain[static_cast<size_t>(i)];
    e.move = moves[i];
    e.weight[0] = w;
    e.weight[1] = b;
    e.link = kBookLinkLast;
    if (i + 1 < count) e.link |= at + static_cast<uint32_t>(i + 1) * kBookEntrySize;
  }
  if (book.append_entries(chain.data(), count) != at) return 0;
  // The count rises only after the append succeeded.
  book.add_entries(static_cast<uint32_t>(count));
  return at;
}

// Puts `move` into the list at `list`: its last entry moves to the end of the file with the
// new entry after it, and its old slot becomes a continuation record. The new entry's offset,
// 0 on a write error.
uint32_t extend_list(BookStream& book, uint32_t list, PackedMove move, uint16_t w, uint16_t b) {
  BookListEntry entries[kBookListMax];
  const int n = read_list(book, list, entries, kBookListMax);
  // A list that ends without its last mark stopped at kBookListMax entries or kBookRecordMax
  // records.
  if (n <= 0 || !(entries[n - 1].entry.link & kBookLinkLast)) return 0;  // full or damaged
  BookEntry moved[2];
  moved[0] = entries[n - 1].entry;
  // The copy keeps its reply link but loses the last mark, so reading goes on to the new entry
  // appended right after it.
  moved[0].link &= ~kBookLinkLast;
  moved[1].move = move;
  moved[1].weight[0] = w;
  moved[1].weight[1] = b;
  moved[1].link = kBookLinkLast;
  const uint32_t at = book.append_entries(moved, 2);
  if (at == 0) return 0;
  BookEntry continuation;
  continuation.link = kBookLinkContinue | at;
  if (!book.write_entry(entries[n - 1].offset, continuation)) return 0;
  // Two entries were appended but one is a copy of an existing entry, so the count rises by one
  // only.
  book.add_entries(1);
  return at + kBookEntrySize;
}

}  // namespace

int add_book_line(BookStream& book, const PackedMove* moves, int count, uint16_t white_weight,
                  uint16_t black_weight) {
  constexpr int kAdded = 0, kNotInBook = 4, kWriteError = 5;
  // The raise happens before any entry is read or written.
  if (black_weight == 1) black_weight = 2;
  if (count <= 0) return kAdded;
  BookEntry e;
  uint32_t at = find_root_entry(book, moves[0], &e);
  // A 0 from a damaged book is a write error here, not a move missing from the root.
  if (book.damaged()) return kWriteError;
  if (at == 0) return kNotInBook;
  for (int i = 0;; ++i) {
    // Each entry on the existing path gets the weights added and is written back before the walk
    // goes deeper.
    add_book_weights(e.weight, white_weight, black_weight);
    if (!book.write_entry(at, e)) return kWriteError;
    if (i + 1 == count) return kAdded;
    const uint32_t reply = e.link & kBookLinkOffset;
    // The rest of the line becomes a fresh chain, whose offset goes into the entry's link with its
    // last mark kept.
    if (reply == 0) {
      const uint32_t chain = append_chain(book, moves + i + 1, count - i - 1, white_weight, black_weight);
      if (chain == 0) return kWriteError;
      e.link = (e.link & kBookLinkLast) | chain;
      return book.write_entry(at, e) ? kAdded : kWriteError;
    }
    BookEntry next;
    const uint32_t found = find_in_list(book, reply, moves[i + 1], &next);
    if (book.damaged()) return kWriteError;
    if (found) {
      at = found;
      e = next;
      continue;
    }
    // The new entry already carries the weights, so the loop ends here; any moves after it hang
    // off it as a chain.
    const uint32_t added = extend_list(book, reply, moves[i + 1], white_weight, black_weight);
    if (added == 0) return kWriteError;
    if (i + 2 == count) return kAdded;
    const uint32_t chain = append_chain(book, moves + i + 2, count - i - 2, white_weight, black_weight);
    if (chain == 0 || !book.read_entry(added, &e)) return kWriteError;
    e.link = (e.link & kBookLinkLast) | chain;
    return book.write_entry(added, e) ? kAdded : kWriteError;
  }
}
