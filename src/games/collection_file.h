// Game collections: a data file (.CHG) with a header, a name table and one record per game,
// and an index file (.CHI) with one big-endian 32-bit data offset per game. The foreign pair
// (.CBF/.CBI) opens read only as format 7. The record layouts are the codecs, installed by
// format number when a pair is opened.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "games/game_record.h"
#include "platform/dos_files.h"

// Header layout (big-endian).
constexpr uint32_t kCollectionMagic = 0x12345678;
constexpr uint32_t kCollectionHeaderLength = 360;
constexpr int kCollectionHeaderBytes = 358;
constexpr int kDescriptionOffset = 20;
constexpr int kDescriptionBytes = 256;
constexpr int kNameTableOffset = 358;
constexpr int kNameTableSize = 1000;
constexpr int kFirstRecordOffset = kNameTableOffset + kNameTableSize;
constexpr int kCollectionVersion = 2;
constexpr uint8_t kHeaderRefused = 0x01;
constexpr uint8_t kHeaderDescriptionLocked = 0x02;

// Format flags of the installed codec.
constexpr uint8_t kFormatFlagsPlain = 0x55;
constexpr uint8_t kFormatFlagsHuffman = 0x75;
constexpr uint8_t kFormatFlagsForeign = 0x58;
constexpr uint8_t kFormatHuffmanRecords = 0x20;
constexpr uint8_t kFormatIndexHead = 0x08;
constexpr int kForeignFormat = 7;

// Name dictionary: frequent names coded as one byte from the sixth record that names them.
constexpr int kNameSlots = 20;
constexpr size_t kNameSlotLength = 25;
constexpr uint8_t kFirstNameCode = 0x80;
constexpr uint8_t kPlainCountLimit = 5;

struct NameSlot {
  uint8_t count_or_code = 0;  // below 0x80: times written so far; 0x80 and above: the code
  std::string name;
};
struct NameDictionary {
  std::vector<NameSlot> slots;
  int free_bytes = kNameTableSize;
};

// A stream of a collection file with its position kept (seeks to the kept position are free).
// Reads give 28 at the end of the file, 18 on another failure; writes 14 when nothing was
// written, 15 when short; seeks 16.
class CollectionStream {
 public:
  std::unique_ptr<dos::File> file;
  long position = 0;

  int read(void* out, size_t n);
  int read_u8(uint8_t* v);
  int read_u16(uint16_t* v);  // big-endian
  int read_u32(uint32_t* v);  // big-endian
  int write(const void* data, size_t n);
  int write_u16(uint16_t v);
  int write_u32(uint32_t v);
  int seek(long offset);
  int seek_end();
  long size();
};

struct CollectionHandle;
// A codec's reader decodes the record at the data position into a game record (cleared
// first) keeping what the request bits ask for; a writer codes one whole record into bytes
// (nothing is written to the files until the record is complete). Both return 0 or a
// database error code.
using RecordReader = int (*)(CollectionHandle& handle, GameRecord* game, int request);
using RecordWriter = int (*)(CollectionHandle& handle, const GameRecord& game,
                             std::vector<uint8_t>& out);

struct CollectionHandle {
  std::string data_path, index_path;
  std::string description;
  bool read_only = false;
  uint8_t reserved_byte = 0;
  uint8_t format_flags = 0;
  uint8_t header_flags = 0;
  int format = 0;
  int version = kCollectionVersion;
  CollectionStream data, index;
  int game_count = 0;
  int count_when_opened = 0;
  std::time_t creation_time = 0;
  NameDictionary names;
  // Readers stop after this many main-line moves when variations are not requested (0: all):
  // for searches that look only at the opening.
  int main_line_limit = 0;
  RecordReader reader = nullptr;
  RecordWriter writer = nullptr;
};
using CollectionPtr = std::unique_ptr<CollectionHandle>;

// Default format of new collections (1 at start-up; the save and import commands set it).
extern int default_collection_format;

// Opens the pair of `path` (".cbf" in any case: the foreign pair), or creates an own pair of
// `format` (-1: the default) when neither file exists. Null with the error code on failure;
// opening never changes an existing pair, except that a save interrupted before it finished
// is completed or undone first.
CollectionPtr open_collection(const std::string& path, int format, int* error);
// The same for an own pair with both names given (scratch pairs).
CollectionPtr open_collection_pair(const std::string& data_path, const std::string& index_path,
                                   int format, int* error);
void close_collection(CollectionPtr& handle);
int collection_exists(const std::string& path);
// 1 and at most n - 1 characters of the description when the data file has the magic.
int read_collection_description(const std::string& path, std::string* description, size_t n);
int collection_set_description(CollectionHandle& handle, const std::string& text);

// What the information form shows of an open pair.
struct CollectionInfo {
  bool read_only = false;
  uint8_t format_flags = 0;
  int format = 0;
  std::time_t creation_time = 0;
  std::string data_path, description;
  int game_count = 0;
  bool description_locked = false;
};
CollectionInfo collection_info(const CollectionHandle& handle);
bool collection_description_locked(const CollectionHandle& handle);

// The header from the handle and the empty name-table area: 1 written, 0 with the error.
int write_collection_header(CollectionHandle& handle, int* error);
// The coded names (code order) and the description: 1 written, 0 with the error.
int write_name_table(CollectionHandle& handle, int* error);

// The byte that stands for a name in a record: a length below 0x80, or a code.
uint8_t name_code(const char* name, CollectionHandle& handle);
// Reads a name field whose first byte is `first` (its characters from the data stream):
// 0 or a read error. An unknown code gives "??%d??@%lx" (code, data position).
int name_decode(std::string* out, uint8_t first, CollectionHandle& handle);

// The name of a dictionary code; an unknown code gives "??%d??@%lx" (code, data position).
std::string coded_name(const CollectionHandle& handle, uint8_t code);

// Seeks the data stream to game n through the index: 0, 28 past the last game, 16, or a read
// error.
int seek_game(CollectionHandle& handle, int n);
// Appends the data file's end offset to the index; the writer then writes the record there.
int append_record_frame(CollectionHandle& handle);

// The data and index names of a pair (DOS names, upper case).
std::string collection_data_path(const std::string& path);
std::string collection_index_path(const std::string& path);

// Replacing a pair as one step: the scratch pair is staged under the target's names with the
// extensions STAGED_DATA and STAGED_INDEX and then renamed over the target. An interrupted
// replace is completed (both staged) or undone (only the data staged) by
// finish_collection_replace, which open_collection runs first. 0 or 15.
int commit_collection_replace(const std::string& scratch_data, const std::string& scratch_index,
                              const std::string& target_data, const std::string& target_index);
int finish_collection_replace(const std::string& target_data, const std::string& target_index);
// The scratch pair of this program in the directory of `target_data`: a name no other running
// program uses, with extensions no collection has ("$CG", "$CI"), so that clearing a
// scratch file never touches a user's file.
std::string scratch_collection_path(const std::string& target_data, const char* extension);
