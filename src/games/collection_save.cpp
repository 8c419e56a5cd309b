/*
 * Writes a collection pair into a scratch pair beside the target and commits it only after every
 * step has succeeded. write_collection_pair runs open_scratch, then write_games, the name table
 * and a flush of both files, closes the handle and calls commit_collection_replace. In append mode
 * open_scratch first copies the target's files in; otherwise it writes a fresh header. Any early
 * return lets ScratchPair's destructor delete the scratch files.
 */
#include "games/collection_save.h"

#include "games/db_errors.h"
#include "games/record_codecs.h"
#include "platform/dos_files.h"
#include "system/file_utils.h"

namespace {

struct ScratchPair {
  std::string data, index;
  ~ScratchPair() {
    if (!data.empty()) dos::remove_file(data);
    if (!index.empty()) dos::remove_file(index);
  }
};

int open_scratch(const std::string& target_data, const std::string& target_index,
                 const CollectionWriteOptions& o, ScratchPair& scratch, CollectionPtr& handle) {
  scratch.data = scratch_collection_path(target_data, "$CG");
  scratch.index = scratch_collection_path(target_data, "$CI");
  // Scratch files left by an interrupted run are removed before the copy or open sees them.
  dos::remove_file(scratch.data);
  dos::remove_file(scratch.index);
  if (o.append) {
    if (!dos::file_exists(target_data) || !dos::file_exists(target_index)) return kDbMissing;
    if (copy_file(scratch.data.c_str(), target_data.c_str()) ||
        copy_file(scratch.index.c_str(), target_index.c_str()))
      return kDbWriteShort;
  }
  int error = 0;
  handle = open_collection_pair(scratch.data, scratch.index, o.format, &error);
  if (!handle) return error;
  // Read-only handles are refused, except a format-3 pair when allow_format3 is set.
  if (handle->read_only && !(o.allow_format3 && handle->format == 3)) return kDbNoWriter;
  if (o.append) return 0;
  handle->description = o.description;
  write_collection_header(*handle, &error);
  return error;
}

// Loops until next_game returns 0 (error 0) or a negative value, whose negation becomes the error.
// A failed write is offered to skip_game; true counts it in skipped and goes on. after_game
// returning true yields -1, so nothing is committed.
int write_games(CollectionHandle& h, const CollectionWriteOptions& o, CollectionWriteResult& r) {
  GameRecord* game = new GameRecord{};
  int error = 0;
  for (int number = 0;; ++number) {
    const int got = o.next_game(game);
    if (got <= 0) {
      error = got < 0 ? -got : 0;
      break;
    }
    const int e = h.format == 3 ? write_format3_game(h, *game) : write_collection_game(h, *game);
    if (e && o.skip_game && o.skip_game(number, e)) {
      ++r.skipped;
      continue;
    }
    if (e) {
      error = e;
      break;
    }
    ++r.written;
    if (o.after_game && o.after_game(r.written)) {
      error = -1;
      break;
    }
  }
  comments_free(&game->comments);
  delete game;
  return error;
}

}  // namespace

int write_format3_game(CollectionHandle& h, const GameRecord& game) {
  std::vector<uint8_t> bytes;
  if (int e = encode_format3(h, game, bytes)) return e;
  if (int e = append_record_frame(h)) return e;
  return h.data.write(bytes.data(), bytes.size());
}

CollectionWriteResult write_collection_pair(const std::string& target_path,
                                            const CollectionWriteOptions& o) {
  CollectionWriteResult r;
  const std::string target_data = collection_data_path(target_path);
  const std::string target_index = collection_index_path(target_path);
  ScratchPair scratch;
  CollectionPtr handle;
  r.error = open_scratch(target_data, target_index, o, scratch, handle);
  if (!r.error) r.error = write_games(*handle, o, r);
  if (!r.error) write_name_table(*handle, &r.error);
  // handle is null when open_scratch failed before opening; a failed flush counts as
  // kDbWriteShort.
  if (handle && !r.error && (!handle->data.file->flush() || !handle->index.file->flush()))
    r.error = kDbWriteShort;
  close_collection(handle);
  if (r.error) return r;
  if (o.before_commit) o.before_commit();
  r.error = commit_collection_replace(scratch.data, scratch.index, target_data, target_index);
  // Cleared names stop the destructor from removing anything after a successful commit.
  if (!r.error) scratch.data.clear(), scratch.index.clear();
  return r;
}
