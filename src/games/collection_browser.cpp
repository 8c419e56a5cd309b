/*
 * Keeps one collection pair open and presents its games by index position, through entries that
 * each hold a game number and a word of flags and buffer offset. game() serves a position from the
 * cache or the edit buffer when its entry is cached. Otherwise decode_into_cache reads the record
 * from disk into the cache, filling it as a ring and uncaching the games it overwrites. Added and
 * replaced games are packed into the edit buffer and reach disk only when save writes a new pair
 * and reloads it. Sort, search, verify and export all read through game(), and save and export
 * skip marked games.
 */
#include "games/collection_browser.h"

#include <cstring>

#include "games/collection_save.h"
#include "games/database_ui.h"
#include "games/db_errors.h"
#include "games/pgn.h"
#include "games/record_codecs.h"
#include "platform/dos_files.h"

namespace {
constexpr int kFullRequest = kRequestAll;
// The buffers are vectors of uint64_t, so this byte view starts at storage aligned for uint64_t.
uint8_t* bytes_of(std::vector<uint64_t>& v) { return reinterpret_cast<uint8_t*>(v.data()); }
}  // namespace

CollectionBrowser::CollectionBrowser(size_t cache_bytes) : cache_bytes_(cache_bytes) {}
CollectionBrowser::~CollectionBrowser() = default;

// Sizes both buffers in whole 8-byte words, so cache_bytes_ of 1001 gives 125 words, or 1000
// bytes. It also clears the fill counts and ownership, leaving no entry cached.
void CollectionBrowser::reset_buffers() {
  cache_.assign(cache_bytes_ / sizeof(uint64_t), 0);
  edit_.assign(kEditBufferSize / sizeof(uint64_t), 0);
  cache_fill_ = edit_fill_ = 0;
  cache_owner_.clear();
}

// Closes any open pair before opening the new one, so on failure the browser stays closed. Each
// entry starts with the game number of its place in the file and no flags.
int CollectionBrowser::load(const std::string& path) {
  close();
  int error = 0;
  CollectionPtr h = open_collection(path, -1, &error);
  if (!h) return error;
  if (h->game_count == 0 && h->data.size() == 0) {
    // A pair just created: give it its header so that it is a collection on disk.
    if (!write_collection_header(*h, &error) || !write_name_table(*h, &error)) return error;
  }
  handle_ = std::move(h);
  path_ = path;
  entries_.assign(handle_->game_count, CollectionIndexEntry{});
  // This leaves room for kIndexReserve added games; add_game saves before the count passes that
  // limit.
  entries_.reserve(handle_->game_count + kIndexReserve);
  for (int i = 0; i < handle_->game_count; ++i) entries_[i].game_number = i;
  reset_buffers();
  selection = entries_.empty() ? -1 : 0;
  sorted_since_save = description_changed = false;
  return 0;
}

void CollectionBrowser::close() {
  close_collection(handle_);
  entries_.clear();
  cache_.clear();
  edit_.clear();
  cache_fill_ = edit_fill_ = 0;
  cache_owner_.clear();
  selection = -1;
}

// Forgets every cached game whose cache offset lies in [from, to). Its entry loses the cached bit
// and the offset, so the next game() call decodes it again, while the mark stays.
void CollectionBrowser::uncache_range(uint32_t from, uint32_t to) {
  for (auto it = cache_owner_.lower_bound(from); it != cache_owner_.end() && it->first < to;) {
    entries_[it->second].word &= ~(kEntryCached | kEntryOffsetMask);
    it = cache_owner_.erase(it);
  }
}

// Decodes the game at position into the cache at cache_fill_, wrapping to the start of the cache
// at most once when space runs out.
int CollectionBrowser::decode_into_cache(int position, int request, const PackedGame** out) {
  CollectionIndexEntry& entry = entries_[position];
  for (int wraps = 0;;) {
    if (int e = seek_game(*handle_, entry.game_number)) return e;
    uint8_t* start = bytes_of(cache_) + cache_fill_;
    auto* head = reinterpret_cast<PackedGame*>(start);
    const uint8_t* end = bytes_of(cache_) + cache_.size() * sizeof(uint64_t);
    const int e = read_record_packed(*handle_, head, end, request);
    // There is no room from cache_fill_ to the end, so the games after cache_fill_ are dropped and
    // decoding restarts at offset 0. A second failure, or a failure already at offset 0, means the
    // game does not fit into the cache at all.
    if (e == kDbNoMemory) {
      if (++wraps == 2 || cache_fill_ == 0) return kDbNoMemory;
      uncache_range(static_cast<uint32_t>(cache_fill_), static_cast<uint32_t>(cache_bytes_));
      cache_fill_ = 0;
      continue;
    }
    if (e) return e;
    const uint32_t offset = static_cast<uint32_t>(cache_fill_);
    // Any game whose bytes start inside the new record has been overwritten, so it is uncached
    // even when this decode is not kept. A record at 0 of size 300 drops the games cached at 0 and
    // 120, but not one at 300.
    uncache_range(offset, offset + head->size);
    // Only a full request is kept: the fill advances and the entry records its offset and owner. A
    // partial decode stays where the next decode will overwrite it, so its pointer is good only
    // until then.
    if (request == kFullRequest) {
      cache_fill_ += head->size;
      entry.word = (entry.word & kEntryMarked) | kEntryCached | offset;
      cache_owner_[offset] = position;
    }
    *out = head;
    return 0;
  }
}

// With error null, failures are shown to the user instead of returned. No open pair or a position
// out of range gives kDbPositionRefused.
const PackedGame* CollectionBrowser::game(int position, int* error, int request) {
  int dummy = 0;
  int& err = error ? *error : dummy;
  err = 0;
  if (!handle_ || position < 0 || position >= count()) {
    err = kDbPositionRefused;
    return nullptr;
  }
  const CollectionIndexEntry& entry = entries_[position];
  if (entry.word & kEntryCached) {
    // The edited bit picks the edit buffer, where added and replaced games live, instead of the
    // cache.
    uint8_t* base = bytes_of((entry.word & kEntryEdited) ? edit_ : cache_);
    return reinterpret_cast<const PackedGame*>(base + (entry.word & kEntryOffsetMask));
  }
  const PackedGame* out = nullptr;
  err = decode_into_cache(position, request, &out);
  if (err && !error) show_db_error(&err);  // no caller to report it
  return err ? nullptr : out;
}

// Fetches the packed game through game() with a full request, so it stays cached, and hands out
// and store to game_from_packed.
int CollectionBrowser::game_record(int position, GameRecord* out, PositionRecord* store) {
  int error = 0;
  const PackedGame* packed = game(position, &error);
  if (!packed) return error;
  game_from_packed(out, *packed, store);
  return 0;
}

// Packs the game at edit_fill_ and returns its offset. If it does not fit, the user may save once
// and the packing is tried again.
int CollectionBrowser::put_in_edit_buffer(const GameRecord& game, uint32_t* offset) {
  for (int tries = 0; tries < 2; ++tries) {
    auto* head = reinterpret_cast<PackedGame*>(bytes_of(edit_) + edit_fill_);
    if (pack_game(head, game, bytes_of(edit_) + kEditBufferSize) == 0) {
      *offset = static_cast<uint32_t>(edit_fill_);
      edit_fill_ += head->size;
      return 0;
    }
    // The buffer is full: the user may save first, which empties it.
    if (tries || !ui.save_before_adding || !ui.save_before_adding()) return kDbNoMemory;
    // Saving into the open pair reloads it, which sets edit_fill_ back to 0 before the second try.
    if (int e = save("", false, false, nullptr)) return e;
  }
  return kDbNoMemory;
}

// Returns the new game's position, or -1 with *error set. The new entry has game number -1 because
// the game is not in the file yet.
int CollectionBrowser::add_game(const GameRecord& game, int* error) {
  *error = 0;
  if (!handle_) return *error = kDbPositionRefused, -1;
  if (handle_->read_only) return *error = kDbNoWriter, -1;
  if (count() >= handle_->count_when_opened + kIndexReserve) {
    // The index holds 100 new games: the user may save first (which loads the pair again).
    if (!ui.save_before_adding || !ui.save_before_adding()) return *error = kDbNoMemory, -1;
    if ((*error = save("", false, false, nullptr))) return -1;
  }
  uint32_t offset;
  if ((*error = put_in_edit_buffer(game, &offset))) return -1;
  entries_.push_back(CollectionIndexEntry{kEntryCached | kEntryEdited | offset, -1});
  return count() - 1;
}

// Keeps the mark and points the entry at the new packed copy; the file does not change until save.
int CollectionBrowser::replace_game(int position, const GameRecord& game) {
  if (!handle_ || position < 0 || position >= count()) return kDbPositionRefused;
  if (handle_->read_only) return kDbNoWriter;
  uint32_t offset;
  if (int e = put_in_edit_buffer(game, &offset)) return e;
  CollectionIndexEntry& entry = entries_[position];
  entry.word = (entry.word & kEntryMarked) | kEntryCached | kEntryEdited | offset;
  return 0;
}

bool CollectionBrowser::marked(int position) const {
  return position >= 0 && position < count() && (entries_[position].word & kEntryMarked);
}
void CollectionBrowser::set_mark(int position, bool on) {
  if (position < 0 || position >= count()) return;
  if (on)
    entries_[position].word |= kEntryMarked;
  else
    entries_[position].word &= ~kEntryMarked;
}
void CollectionBrowser::unmark_all() {
  for (CollectionIndexEntry& e : entries_) e.word &= ~kEntryMarked;
}
void CollectionBrowser::invert_marks() {
  // Flips every mark, so marked and unmarked games trade places.
  for (CollectionIndexEntry& e : entries_) e.word ^= kEntryMarked;
}

// An empty target writes the open pair in its own format and then reloads it. Any other target
// uses default_collection_format and leaves the open pair as it is. Format 3 and kForeignFormat
// are refused with kDbNoWriter.
int CollectionBrowser::save(const std::string& target, bool append, bool drop_marked,
                            const ProgressFn& progress) {
  if (!handle_) return kDbPositionRefused;
  const bool into_open = target.empty();
  if (into_open && handle_->read_only) return kDbLocked;
  const int format = into_open ? handle_->format : default_collection_format;
  if (format == 3 || format == kForeignFormat) return kDbNoWriter;
  CollectionWriteOptions o;
  o.format = format;
  o.append = append;
  o.description = handle_->description;
  int next = 0;
  PositionRecord position_store;
  // Hands out games in index order, skipping marked ones when drop_marked is set. It returns 1 per
  // game, 0 at the end, and the negated error when a game cannot be read.
  o.next_game = [&](GameRecord* game) -> int {
    while (next < count() && drop_marked && marked(next)) ++next;
    if (next >= count()) return 0;
    const int e = game_record(next++, game, &position_store);
    return e ? -e : 1;
  };
  if (progress)
    o.after_game = [&](int) { return progress(count() ? static_cast<int>(100LL * next / count()) : 100); };
  const CollectionWriteResult r = write_collection_pair(into_open ? path_ : target, o);
  if (r.error) return r.error;
  if (!into_open) return 0;
  // Reloading rebuilds the index, so the selection is restored and clamped: 5 with 3 games left
  // becomes 2, and 0 games gives -1.
  const int keep = selection;
  if (int e = load(path_)) return e;
  selection = keep < count() ? keep : count() - 1;
  return 0;
}

// Sorts entries_ in place by key. The callbacks reach the browser through context: read fetches
// the header texts, progress may set stop, and escape reports stop. Returns -1 when stopped,
// otherwise the sorter's result.
int CollectionBrowser::sort(CollectionSortKey key, bool ascending, const ProgressFn& progress) {
  CollectionSortSource<CollectionIndexEntry> source;
  struct Context {
    CollectionBrowser* self;
    const ProgressFn* progress;
    std::vector<CollectionIndexEntry>* entries;
    bool stop = false;
  } context{this, &progress, &entries_};
  source.context = &context;
  source.read = [](const CollectionIndexEntry& entry, SortGameTexts* texts, int* error,
                   void* c) {
    auto* ctx = static_cast<Context*>(c);
    // The position is the entry's distance from the start of entries_, which holds while the
    // sorter passes entries that lie inside entries_.
    const int position = static_cast<int>(&entry - ctx->entries->data());
    // A header request is not kept in the cache; it only displaces the cached games its bytes
    // overlap.
    const PackedGame* g = ctx->self->game(position, error, kRequestHeader);
    if (!g) return false;
    *texts = SortGameTexts{g->white, g->black, g->event};
    return true;
  };
  source.escape = [](void* c) { return static_cast<Context*>(c)->stop; };
  source.progress = [](int percent, void* c) {
    auto* ctx = static_cast<Context*>(c);
    if (*ctx->progress && (*ctx->progress)(percent)) ctx->stop = true;
  };
  const int r = sort_collection_entries(std::span<CollectionIndexEntry>(entries_), key, ascending,
                                        source);
  if (r == kSortDone) sorted_since_save = true;
  return r == kSortEscaped ? -1 : r;
}

// Marks every unmarked game that fails the filter or cannot be read, so afterwards the unmarked
// games are the matches. Games already marked are not read. Returns -1 when progress stops it,
// kDbRecordTooLong after any failed read, and 0 otherwise.
int CollectionBrowser::search(const SearchFilter& filter, const ProgressFn& progress) {
  const int request = filter_request(filter);
  // main_line_limit applies to the reads of this search only and is set back to 0 afterwards.
  handle_->main_line_limit = filter_main_line_limit(filter);
  GameRecord* game = new GameRecord{};
  PositionRecord store;
  int result = 0;
  for (int i = 0; i < count(); ++i) {
    if (progress && progress(static_cast<int>(100LL * i / count()))) {
      result = -1;
      break;
    }
    if (marked(i)) continue;
    int error = 0;
    const PackedGame* g = this->game(i, &error, request);
    if (!g) {
      set_mark(i, true);
      result = kDbRecordTooLong;
      continue;
    }
    game_from_packed(game, *g, &store, (request & kRequestComments) != 0);
    if (!game_matches_filter(filter, *game)) set_mark(i, true);
  }
  handle_->main_line_limit = 0;
  comments_free(&game->comments);
  delete game;
  return result;
}

// Clears all marks, then marks each game that cannot be read or whose moves fail db_verify_moves.
// report receives the 1-based game number and the error, with 1000 added from the eleventh bad
// game on. Returns the count of bad games, even when progress stops the loop early.
int CollectionBrowser::verify(const std::function<void(int, int)>& report,
                              const ProgressFn& progress) {
  unmark_all();
  GameRecord* game = new GameRecord{};
  PositionRecord store;
  int bad = 0;
  for (int i = 0; i < count(); ++i) {
    if (progress && progress(static_cast<int>(100LL * i / count()))) break;
    int e = game_record(i, game, &store);
    if (!e && db_verify_moves(game->moves, game->position)) e = kDbBadRecord;
    if (!e) continue;
    set_mark(i, true);
    if (report) report(i + 1, bad++ >= 10 ? e + 1000 : e);
  }
  comments_free(&game->comments);
  delete game;
  return bad;
}

// Writes the unmarked games in index order. It stops at the first read error, at a failed write
// (kDbWriteNothing) or at a progress stop (-1).
int CollectionBrowser::export_pgn(dos::File& stream, const ProgressFn& progress) {
  GameRecord* game = new GameRecord{};
  PositionRecord store;
  int result = 0;
  for (int i = 0; i < count() && !result; ++i) {
    if (progress && progress(static_cast<int>(100LL * i / count()))) result = -1;
    if (result || marked(i)) continue;
    if (int e = game_record(i, game, &store)) {
      result = e;
      break;
    }
    if (!pgn_write_game(*game, stream)) result = kDbWriteNothing;
  }
  comments_free(&game->comments);
  delete game;
  return result;
}

// Writes a new pair at target from the parsed PGN text. On success it sets
// default_collection_format and opens the new pair in place of the current one.
int CollectionBrowser::import_pgn(TextLines& lines, long total_bytes, const std::string& target,
                                  int format,
                                  const std::function<void(int)>& bad_game,
                                  const ProgressFn& progress) {
  PgnReader reader(lines);
  CollectionWriteOptions o;
  o.format = format;
  o.next_game = [&](GameRecord* game) {
    // A bad game is reported by its line and skipped; reading ends when the reader stops without
    // failing.
    for (;;) {
      if (reader.read_game(game)) return 1;
      if (!reader.failed()) return 0;
      if (bad_game) bad_game(reader.line());
    }
  };
  o.skip_game = [](int, int) { return true; };
  if (progress && total_bytes > 0)
    o.after_game = [&](int) { return progress(static_cast<int>(100LL * lines.position() / total_bytes)); };
  const CollectionWriteResult r = write_collection_pair(target, o);
  if (r.error) return r.error;
  default_collection_format = format;
  return load(target);
}

// One browser serves the whole program; as a function-local static it is built on the first call.
CollectionBrowser& collection_browser() {
  static CollectionBrowser browser;
  return browser;
}
