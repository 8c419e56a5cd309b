// The collection browser's file layer: one open collection, its list of index entries, the
// header cache that decoded games fill circularly, the edit buffer of new and replaced games,
// marks, and the save that writes every kept game (in list order, converting formats) through
// a scratch pair that then replaces the target. The screen sits on top of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "games/collection_file.h"
#include "games/collection_sort.h"
#include "games/database_tools.h"
#include "games/packed_game.h"

// Index entry word: the low 24 bits the offset of the game's PackedGame in the cache or the
// edit buffer, the top byte flags.
constexpr uint32_t kEntryOffsetMask = 0x00FFFFFF;
constexpr uint32_t kEntryCached = 0x01000000;
constexpr uint32_t kEntryMarked = 0x02000000;
constexpr uint32_t kEntryEdited = 0x04000000;

struct CollectionIndexEntry {
  uint32_t word = 0;
  int32_t game_number = -1;  // in the collection file; -1 for a new game
};

// Sizes chosen for today's memory: a 4 MB header cache (the largest block the old program
// could take was about that) and the largest edit buffer it allowed.
constexpr size_t kHeaderCacheSize = 4u << 20;
constexpr size_t kEditBufferSize = 51200;
constexpr int kIndexReserve = 100;

// What the browser asks the user through the screen (filled by the UI; tests install answers).
struct CollectionBrowserUi {
  // The edit buffer or the index is full: true to save the collection first, false to cancel.
  std::function<bool()> save_before_adding;
};

class TextLines;

class CollectionBrowser {
 public:
  // A smaller cache than the program's for tests of its wrapping.
  explicit CollectionBrowser(size_t cache_bytes = kHeaderCacheSize);
  ~CollectionBrowser();

  // Closes the open collection, opens the pair (creating it when neither file exists, in the
  // default format) and builds the list: 0 or an error (nothing stays open then).
  int load(const std::string& path);
  void close();
  bool is_open() const { return handle_ != nullptr; }
  CollectionHandle* handle() { return handle_.get(); }
  int count() const { return static_cast<int>(entries_.size()); }
  std::vector<CollectionIndexEntry>& entries() { return entries_; }

  // The game at a list position, decoded on demand (null with 21 out of range, or the
  // reader's error, shown through the database alert when `error` is null). The pointer stays
  // valid until the next decode or change.
  const PackedGame* game(int position, int* error, int request = 0x7F);
  // A game into a record (comments as copies); 0 or an error.
  int game_record(int position, GameRecord* out, PositionRecord* position_store);

  // New game at the end of the list: its position, or -1 with the error (7 no room, 42 a
  // collection that cannot be written).
  int add_game(const GameRecord& game, int* error);
  int replace_game(int position, const GameRecord& game);
  // New or replaced games, a sort or a new description since the collection was loaded.
  bool has_unsaved_changes() const {
    return edit_fill_ > 0 || sorted_since_save || description_changed;
  }

  bool marked(int position) const;
  void set_mark(int position, bool on);
  void unmark_all();
  void invert_marks();

  // Saves the kept games (list order) to `target` (empty: the open collection, which is loaded
  // again with the selection kept) or appends them to it; marked games are left out when
  // `drop_marked`. Escape through `progress` stops without change. 0, -1 stopped, or an error
  // (42 for a target format without a writer, 25 read-only open collection).
  int save(const std::string& target, bool append, bool drop_marked, const ProgressFn& progress);

  // Every unmarked game as PGN to a stream: 0, 14 when a write fails, -1 stopped.
  int export_pgn(dos::File& stream, const ProgressFn& progress);
  // Reads PGN games into a new collection `target` of `format` (an existing pair is replaced
  // as one step) and loads it. Games that do not parse are reported by line and skipped;
  // games the format cannot hold by number. The progress is the share of `total_bytes` of the
  // text read. 0, -1 stopped (nothing changed), or an error.
  int import_pgn(TextLines& lines, long total_bytes, const std::string& target, int format,
                 const std::function<void(int line)>& bad_game, const ProgressFn& progress);

  // Sorts the list by a key (the collection then counts as changed once saved).
  int sort(CollectionSortKey key, bool ascending, const ProgressFn& progress);
  // Marks every game that does not match (unmarked games only); 0, or 22 when some game could
  // not be decoded (it is marked too), -1 stopped.
  int search(const SearchFilter& filter, const ProgressFn& progress);
  // Decodes and replays every game; bad ones are marked and reported (game number, code).
  int verify(const std::function<void(int game_number, int code)>& report,
             const ProgressFn& progress);

  CollectionBrowserUi ui;
  int selection = -1;
  bool sorted_since_save = false;
  bool description_changed = false;  // written with the next save

 private:
  int decode_into_cache(int position, int request, const PackedGame** out);
  void uncache_range(uint32_t from, uint32_t to);
  int put_in_edit_buffer(const GameRecord& game, uint32_t* offset);
  void reset_buffers();

  CollectionPtr handle_;
  std::string path_;
  std::vector<CollectionIndexEntry> entries_;
  std::vector<uint64_t> cache_;  // 8-aligned bytes
  std::vector<uint64_t> edit_;
  size_t cache_bytes_;
  size_t cache_fill_ = 0;
  size_t edit_fill_ = 0;
  std::map<uint32_t, int> cache_owner_;  // offset -> list position of a cached game
};

// The browser of the program (one open collection at a time).
CollectionBrowser& collection_browser();
