/*
 * Loads the piece-set files into the shared image table, palettes, headers and board pictures.
 * LoadPieceSets first tries the chosen 2D and 3D names through LoadChosenSets. LoadChosenSets
 * opens both files, then frees the hash tables and all images, then reads the 3D set and then the
 * 2D set. After that it cuts the letter sprites, prepares the board geometry and reallocates the
 * hash tables. If that fails, the smallest set files in the piece folder are tried. If they fail
 * as well, the program stops with a fatal message. graphics_ready is 0 during loading. LoadMonoSet
 * fills the separate mono image table and treats any fault as fatal.
 */
#include "ui/piece_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dos_files.h"
#include "system/data_file_paths.h"
#include "system/program_settings.h"
#include "ui/board_3d.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/layout.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

PieceSetHeader piece_set_header_2d{};
PieceSetHeader piece_set_header_3d{};
uint8_t piece_set_palette_2d[768];
uint8_t piece_set_palette_3d[768];
uint8_t layout_style_3d = 0;
uint8_t mono_colours[24];
Image* mono_images[kMonoImageCount];
Image* board_picture_2d = nullptr;
Image* board_picture_3d = nullptr;
int largest_piece_width_2d = 0, largest_piece_height_2d = 0;
int largest_piece_width_3d = 0, largest_piece_height_3d = 0;
uint8_t graphics_ready = 0;
uint8_t sprite_font = 1;
int letter_height = 16;
uint8_t no_background_texture = 0;
// Default set names, overwritten by the fallback in LoadPieceSets.
char piece_set_2d_name[kPieceSetNameSize] = "PIECES\\marb.2ds";
char piece_set_3d_name[kPieceSetNameSize] = "PIECES\\staunt.3ds";

namespace {

// Results of the loaders. LoadPieceSets chooses its alert from the first attempt's result.
constexpr int kOk = 0, kCannotOpen = 1, kMemoryShort = 2, kNotPieceSet = 3;
// Pointer shapes used while loading.
constexpr int kPointerArrow = 0, kPointerBusy = 3;
// Files this large are never taken as the smallest set.
constexpr uint32_t kLargestSetFile = 104857600;

bool read_u16(dos::File& file, int* value) {
  uint8_t b[2];
  if (file.read(b, 2) != 2) return false;
  *value = b[0] | (b[1] << 8);
  return true;
}

bool has_magic(const uint8_t* header) {
  return std::memcmp(header + kHeaderMagicOffset, kPieceSetMagic, sizeof kPieceSetMagic) == 0;
}

// Reads one image record into a new image: 0, or kMemoryShort / kNotPieceSet.
int read_image(dos::File& file, Image** out) {
  int w = 0, h = 0;
  if (!read_u16(file, &w) || !read_u16(file, &h)) return kNotPieceSet;
  // Both factors are below 65,536, so the product fits size_t.
  size_t size = size_t(w) * size_t(h);
  // A damaged size that the rest of the file cannot hold is refused before any allocation.
  const long at = file.tell();
  // A failed tell (negative) is refused as well. A 300 x 300 record with 50,000 bytes left is
  // refused here.
  if (at < 0 || size > size_t(file.size()) - size_t(at)) return kNotPieceSet;
  Image* image = CreateImage(w, h);
  if (!image) return kMemoryShort;
  // On a short read the new image is freed and *out keeps its old value.
  if (file.read(image->pixels, size) != size) {
    FreeImage(&image);
    return kNotPieceSet;
  }
  *out = image;
  return kOk;
}

bool skip_image(dos::File& file) {
  int w = 0, h = 0;
  if (!read_u16(file, &w) || !read_u16(file, &h)) return false;
  // Skips the w x h pixel bytes without allocating, computed in long.
  return file.seek(long(w) * long(h), SEEK_CUR);
}

void log_line(const char* format, long value) {
  char line[80];
  std::snprintf(line, sizeof line, format, value);
  ui_log(line);
}

}  // namespace

bool ThreeDSetsOff() { return no_3d_sets || !kThreeDSetsAvailable; }

void FreeBoardPictures() {
  // The 3D view shows the 3D picture itself as its board image.
  if (board_image == board_picture_3d) board_image = nullptr;
  FreeImage(&board_picture_2d);
  FreeImage(&board_picture_3d);
}

void FreeMonoImages() {
  for (Image*& image : mono_images) FreeImage(&image);
}

int LoadPieceSetFile(dos::File& file, bool is2d) {
  PieceSetHeader header{};
  // The header must be complete and carry the magic bytes.
  if (file.read(header.bytes, kPieceSetHeaderSize) != size_t(kPieceSetHeaderSize) || !has_magic(header.bytes))
    return kNotPieceSet;
  uint8_t* palette = is2d ? piece_set_palette_2d : piece_set_palette_3d;
  // The palette and header globals are replaced before any image is read, so a later failure
  // leaves them holding the new set's values.
  if (!file.seek(kPaletteOffset, SEEK_SET) || file.read(palette, 768) != 768) return kNotPieceSet;
  if (is2d) {
    piece_set_header_2d = header;
    largest_piece_width_2d = largest_piece_height_2d = 0;
  } else {
    piece_set_header_3d = header;
    largest_piece_width_3d = largest_piece_height_3d = 0;
    layout_style_3d = header.bytes[kHeaderLayoutStyle];
  }
  int count = 0;
  if (!file.seek(kImageCountOffset, SEEK_SET) || !read_u16(file, &count) || count < 1) return kNotPieceSet;
  // The count includes the board picture, which is read first, so count - 1 images follow it.
  int extra = count - 1;
  // A set brings at least the sixteen interface images and at most what its slots hold; slots
  // past its last image stay empty.
  if (extra < kInterfaceImages || extra > (is2d ? kMaxImages2D : kMaxImages3D)) return kNotPieceSet;
  Image** picture = is2d ? &board_picture_2d : &board_picture_3d;
  FreeImage(picture);
  // The board picture is read first. Its old image is freed just before.
  if (int rc = read_image(file, picture); rc != kOk) return rc;
  // A perspective table that would put squares off the screen is not drawn: the set is refused.
  if (!is2d && !PerspectiveFitsScreen(header, (*picture)->width, (*picture)->height)) return kNotPieceSet;
  int first_piece_slot = is2d ? kSlotPieces2D : kSlotPieces3D;
  for (int i = 0; i < extra; ++i) {
    int slot;
    if (is2d)
      slot = i < 16 ? kSlotInterface2D + i : kSlotFirstExtra2D + (i - 16);
    else
      slot = i < 16 ? kSlotInterface3D + i : kSlotPieces3D + (i - 16);
    // With no_background_texture set, the 2D set's background image is skipped in the file, not
    // loaded.
    if (is2d && slot == kSlotBackgroundTexture && no_background_texture) {
      if (!skip_image(file)) return kNotPieceSet;
      continue;
    }
    if (slot >= kImageTableSize) return kNotPieceSet;
    // Any image already in the slot is freed before its replacement is read.
    FreeImage(&image_table[slot]);
    if (int rc = read_image(file, &image_table[slot]); rc != kOk) return rc;
    // Only slots from the first piece slot on count towards the largest piece size.
    if (slot >= first_piece_slot) {
      int& w = is2d ? largest_piece_width_2d : largest_piece_width_3d;
      int& h = is2d ? largest_piece_height_2d : largest_piece_height_3d;
      w = std::max<int>(w, image_table[slot]->width);
      h = std::max<int>(h, image_table[slot]->height);
    }
    // The busy pointer advances once for each image read.
    UI_SERVICE(animate_busy_pointer)();
  }
  return kOk;
}

int LoadChosenSets() {
  auto file_2d = dos::File::open(piece_set_2d_name, "rb");
  // Both files are opened before anything is freed. A missing file therefore returns kCannotOpen
  // with the current images untouched.
  if (!file_2d) return kCannotOpen;
  std::unique_ptr<dos::File> file_3d;
  if (kThreeDSetsAvailable) {
    file_3d = dos::File::open(piece_set_3d_name, "rb");
    if (!file_3d) return kCannotOpen;
  }
  UI_SERVICE(free_hash_tables)();
  FreeAllImages();
  // The 3D set is read before the 2D set. With no_3d_sets set, its file is only opened and closed.
  if (file_3d && !no_3d_sets) {
    if (int rc = LoadPieceSetFile(*file_3d, false); rc != kOk) return rc;
  }
  if (int rc = LoadPieceSetFile(*file_2d, true); rc != kOk) return rc;
  file_2d.reset();
  file_3d.reset();
  // A failed cut turns the sprite font off for the rest of the run.
  if (CutLetterSprites() != 0) sprite_font = 0;
  PrepareBoardGeometry();
  UI_SERVICE(allocate_hash_tables)();
  return kOk;
}

void LoadPieceSets() {
  // Copies of the chosen names, kept for the alert, because the fallback overwrites the globals.
  std::string chosen_2d = piece_set_2d_name, chosen_3d = piece_set_3d_name;
  UI_SERVICE(set_pointer_shape)(kPointerBusy);
  graphics_ready = 0;
  int first = LoadChosenSets();
  UI_SERVICE(set_pointer_shape)(kPointerArrow);
  if (first == kOk) {
    graphics_ready = 1;
    return;
  }
  // The largest free block is logged to help tell a memory shortage from a file fault.
  log_line("Failed loading main sets %d\n", UI_SERVICE(largest_free_block)());
  FreeAllImages();
  std::string folder = piece_set_folder;
  std::string smallest_2d = FindSmallestFile(folder + "\\*.2DS");
  if (smallest_2d.empty()) ui_fatal("No 2d pieces");
  std::string smallest_3d;
  if (kThreeDSetsAvailable) {
    smallest_3d = FindSmallestFile(folder + "\\*.3DS");
    if (smallest_3d.empty()) ui_fatal("No 3d pieces");
  }
  // snprintf cuts a longer path to kPieceSetNameSize - 1 characters.
  std::snprintf(piece_set_2d_name, kPieceSetNameSize, "%s", smallest_2d.c_str());
  if (kThreeDSetsAvailable) std::snprintf(piece_set_3d_name, kPieceSetNameSize, "%s", smallest_3d.c_str());
  UI_SERVICE(set_pointer_shape)(kPointerBusy);
  int second = LoadChosenSets();
  UI_SERVICE(set_pointer_shape)(kPointerArrow);
  if (second != kOk) {
    log_line("Failed loading any sets %d\n", UI_SERVICE(largest_free_block)());
    FreeAllImages();
    // With neither the chosen nor the smallest sets loadable, the program stops with message 94.
    ui_fatal_message(94);
  }
  // The view palette and images are selected only on this fallback path.
  SelectViewPalette();
  SelectViewImages();
  graphics_ready = 1;
  // The user is told why the chosen sets were replaced: 38 names both files, 39 is the memory
  // case, 37 is any other failure.
  if (first == kCannotOpen)
    UI_SERVICE(alert)(38, kPlainServiceAlert, chosen_2d.c_str(), chosen_3d.c_str());
  else if (first == kMemoryShort)
    UI_SERVICE(alert)(39, kPlainServiceAlert, nullptr, nullptr);
  else
    UI_SERVICE(alert)(37, kPlainServiceAlert, nullptr, nullptr);
}

void LoadMonoSet() {
  auto file = dos::File::open("DATAFILE\\BWPIECES.MON", "rb");
  if (!file) ui_fatal("DATAFILE\\BWPIECES.MON?");
  uint8_t header[kPieceSetHeaderSize];
  if (file->read(header, sizeof header) != sizeof header || !has_magic(header)) ui_fatal("Bad mono pieceset");
  int count = 0;
  if (!file->seek(kMonoColoursOffset, SEEK_SET) || file->read(mono_colours, 24) != 24 ||
      !file->seek(kImageCountOffset, SEEK_SET) || !read_u16(*file, &count))
    ui_fatal("Bad mono pieceset");
  // The table holds at most kMonoImageCount images; those the file lacks stay empty.
  if (count < 1 || count > kMonoImageCount) ui_fatal("Bad mono pieceset");
  FreeMonoImages();
  for (int i = 0; i < count; ++i) {
    int w = 0, h = 0;
    // Each image is bounded by kMonoMaxPixels before it is allocated.
    if (!read_u16(*file, &w) || !read_u16(*file, &h) || long{w} * h > kMonoMaxPixels) ui_fatal("Bad mono pieceset");
    Image* image = CreateImage(w, h);
    if (!image) ui_fatal("Bad mono pieceset");
    mono_images[i] = image;
    if (file->read(image->pixels, size_t(w) * h) != size_t(w) * h) ui_fatal("Bad mono pieceset");
    ShiftImageColours(image, 1);
  }
}

std::string FindSmallestFile(const std::string& pattern) {
  // The folder is the pattern up to its last backslash: "PIECES\\*.2DS" gives "PIECES", and a
  // pattern with no backslash gives "".
  std::string folder = pattern.substr(0, pattern.rfind('\\') == std::string::npos ? 0 : pattern.rfind('\\'));
  dos::FindData data;
  std::string best;
  uint32_t best_size = 0;
  if (!dos::find_first(pattern, 0, data)) return "";
  do {
    if (data.attributes & dos::kAttrDirectory) continue;
    // Directories and files of 100 MiB (104,857,600 bytes) or more are skipped.
    if (data.size >= kLargestSetFile) continue;
    // The strictly smaller size wins, so among equal sizes the first file found is kept.
    if (best.empty() || data.size < best_size) {
      best = data.name;
      best_size = data.size;
    }
  } while (dos::find_next(data));
  if (best.empty()) return "";
  // The name from the search is joined back to the folder, for example "PIECES\\small.2ds".
  return folder.empty() ? best : folder + "\\" + best;
}

int CutLetterSprites() {
  Image** strips[2] = {&image_table[kSlotLetterStripUpper], &image_table[kSlotLetterStripLower]};
  // With the sprite font off, only the strips are freed, and the result is still success.
  if (!sprite_font) {
    FreeImage(strips[0]);
    FreeImage(strips[1]);
    return 0;
  }
  for (Image*& sprite : letter_sprites) FreeImage(&sprite);
  letter_height = 0;
  bool failed = false;
  for (int s = 0; s < 2 && !failed; ++s) {
    const Image* strip = *strips[s];
    if (!strip || strip->height < 2) {
      failed = true;
      break;
    }
    int previous = 0, cut = 0;
    // A nonzero pixel in the strip's first row at column x ends the glyph that began at the
    // previous mark. Marks at 10 and 19 give glyphs 10 and 9 wide. At most 26 glyphs are cut per
    // strip.
    for (int x = 1; x < strip->width && cut < 26; ++x) {
      if (!strip->pixels[x]) continue;
      Image* glyph = CreateImage(x - previous, strip->height - 1);
      if (!glyph) {
        failed = true;
        break;
      }
      // The glyph takes the rows below the mark row, so its height is the strip's height - 1.
      CopyImageRect(strip, glyph, previous, 1, 0, 0, glyph->width, glyph->height, false);
      // The upper strip gives sprites 0 to 25 and the lower strip gives sprites 26 to 51.
      letter_sprites[26 * s + cut++] = glyph;
      letter_height = std::max<int>(letter_height, glyph->height);
      previous = x;
    }
    // A strip with fewer than 26 marks cannot give its letters.
    if (cut < 26) failed = true;
    FreeImage(strips[s]);
  }
  // Frees the strips again for the paths that break out before the per-strip free.
  FreeImage(strips[0]);
  FreeImage(strips[1]);
  if (failed) {
    for (Image*& sprite : letter_sprites) FreeImage(&sprite);
    // On failure every sprite is freed and letter_height returns to 16, the value used without
    // sprites.
    letter_height = 16;
    return 1;
  }
  return 0;
}
