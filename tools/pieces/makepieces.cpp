// Builds the piece sets: the 2D sets (board picture, palette, interface images, textures,
// letter strips, meter images, pieces in three sizes) and the black-and-white set.
// Also the 3D sets (perspective board picture, its table, pieces for the set's layout style).
//   makepieces HOME_DIR FONT.txt [MORE_FONT.txt ...] [--preview DIR]
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "artwork.h"
#include "render3d.h"
#include "ui/piece_set_format.h"

namespace {

// 256 palette entries, stored as 8-bit bytes and zero-initialised, so any entry left unset is
// black.
struct Palette {
  uint8_t rgb[256][3]{};
};

// Fixed entries of every 2D set's palette.
constexpr int kIndexHighlight = 1;
// Entries 2 to 9 hold the eight MonoColours. Entry 0 is black and also serves as the transparent
// index, and entries from 15 on are filled by MedianCut.
constexpr int kIndexMonoFirst = 2;
constexpr int kIndexBackground = 10;
constexpr int kIndexLight = 11;
constexpr int kIndexDark = 12;
constexpr int kIndexFace = 13;
constexpr int kIndexMenu = 14;
constexpr int kFirstFree = 15;

// A colour as the 6-bit DAC shows it, stored as 8-bit values that the colour curve maps back
// exactly (v * 4 + v / 16).
void Store(uint8_t out[3], const Rgb& c) {
  // A channel value is rounded to 6 bits and then spread back to 8 bits. 200 gives 49.4, rounded
  // to 49, stored as 196 + 3 = 199.
  const double v[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    int six = std::clamp(int(std::lround(std::clamp(v[i], 0.0, 255.0) * 63.0 / 255.0)), 0, 63);
    out[i] = uint8_t(six * 4 + six / 16);
  }
}

int Key(const Rgb& c) {
  // Packs the three 6-bit values into an 18-bit key, red in bits 12-17. Colours that the DAC shows
  // alike share a key; pure red gives 63 << 12.
  auto q = [](double v) { return std::clamp(int(std::lround(std::clamp(v, 0.0, 255.0) * 63.0 / 255.0)), 0, 63); };
  return (q(c.r) << 12) | (q(c.g) << 6) | q(c.b);
}

// Turns each 6-bit field back into a value from 0 to 255; 63 gives 255.
Rgb FromKey(int k) { return {((k >> 12) & 63) * 255.0 / 63, ((k >> 6) & 63) * 255.0 / 63, (k & 63) * 255.0 / 63}; }

double Dist(const Rgb& a, const Rgb& b) {
  double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // Squared distance weighted 0.30, 0.59 and 0.11, so green differences count most.
  return 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
}

// The colour an image pixel stands for, or nothing (transparent).
bool PixelColour(const ArtImage& img, size_t i, const Rgb& mid, Rgb* out) {
  // A non-sprite pixel always has a colour. A sprite pixel below 0.35 alpha is transparent; a
  // partly covered one is blended with mid by its alpha.
  if (!img.sprite) {
    *out = img.colour[i];
    return true;
  }
  double a = img.alpha[i];
  if (a < 0.35) return false;
  *out = a >= 0.999 ? img.colour[i] : Mix(mid, img.colour[i], a);
  return true;
}

struct Bin {
  int key;
  double count;
};

// Splits the bins' colour range into `wanted` boxes, then refines the box means with k-means. The
// result can have fewer colours when no box has two bins left to split.
std::vector<Rgb> MedianCut(std::vector<Bin> bins, int wanted) {
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes{{0, bins.size()}};
  auto range = [&](const Box& b, int ch, int* lo, int* hi) {
    *lo = 63, *hi = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      // ch 0, 1 and 2 select the red, green and blue fields of the key.
      int v = (bins[i].key >> (12 - 6 * ch)) & 63;
      *lo = std::min(*lo, v), *hi = std::max(*hi, v);
    }
  };
  while (int(boxes.size()) < wanted) {
    int best = -1, best_ch = 0;
    double best_score = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      double count = 0;
      for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) count += bins[i].count;
      for (int ch = 0; ch < 3; ++ch) {
        int lo, hi;
        range(boxes[b], ch, &lo, &hi);
        // A box's extent on a channel is weighted by the square root of its pixel weight. A range
        // of 20 with weight 100 scores 200, so large but rare spreads still compete.
        double score = (hi - lo) * std::sqrt(count);
        if (score > best_score) best_score = score, best = int(b), best_ch = ch;
      }
    }
    if (best < 0) break;
    Box box = boxes[size_t(best)];
    int shift = 12 - 6 * best_ch;
    // Sorting this box's slice by the chosen channel lets a weighted median split it into two
    // contiguous ranges.
    std::sort(bins.begin() + long(box.begin), bins.begin() + long(box.end),
              [&](const Bin& a, const Bin& b) { return ((a.key >> shift) & 63) < ((b.key >> shift) & 63); });
    double total = 0, half = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += bins[i].count;
    // The split stops at the first bin that brings half the weight and lies between begin + 1 and
    // end - 1, so neither half is empty. Counts 1, 1, 5, 1 give a split after the third bin.
    size_t split = box.begin + 1;
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      half += bins[i].count;
      split = i + 1;
      if (half >= total / 2) break;
    }
    // The first half keeps the box's slot and the second is appended, which keeps the boxes
    // disjoint and covering every bin.
    boxes[size_t(best)] = {box.begin, split};
    boxes.push_back({split, box.end});
  }
  std::vector<Rgb> centres;
  for (const Box& b : boxes) {
    Rgb sum{0, 0, 0};
    double n = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      Rgb c = FromKey(bins[i].key);
      sum.r += c.r * bins[i].count, sum.g += c.g * bins[i].count, sum.b += c.b * bins[i].count;
      n += bins[i].count;
    }
    // Each starting centre is the weighted mean of its box's colours.
    centres.push_back(Scale(sum, 1.0 / n));
  }
  // A few rounds of k-means over the bins.
  for (int round = 0; round < 6; ++round) {
    std::vector<Rgb> sum(centres.size(), Rgb{0, 0, 0});
    std::vector<double> n(centres.size(), 0);
    for (const Bin& bin : bins) {
      Rgb c = FromKey(bin.key);
      size_t best = 0;
      double bd = 1e30;
      for (size_t k = 0; k < centres.size(); ++k)
        if (double d = Dist(c, centres[k]); d < bd) bd = d, best = k;
      sum[best].r += c.r * bin.count, sum[best].g += c.g * bin.count, sum[best].b += c.b * bin.count;
      n[best] += bin.count;
    }
    for (size_t k = 0; k < centres.size(); ++k)
      if (n[k] > 0) centres[k] = Scale(sum[k], 1.0 / n[k]);
  }
  return centres;
}

// Maps colours to the nearest palette entry in [first, last] and caches the answer per 6-bit key,
// so each distinct quantised colour is searched only once.
class Mapper {
 public:
  Mapper(const Palette& pal, int first, int last) : pal_(pal), first_(first), last_(last) {}
  int Index(const Rgb& c) {
    int key = Key(c);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    int best = first_;
    double bd = 1e30;
    // The search uses the quantised colour, which is consistent with the cache key; it compares
    // against the palette's stored bytes.
    Rgb q = FromKey(key);
    for (int k = first_; k <= last_; ++k) {
      Rgb p{pal_.rgb[k][0] * 1.0, pal_.rgb[k][1] * 1.0, pal_.rgb[k][2] * 1.0};
      if (double d = Dist(q, p); d < bd) bd = d, best = k;
    }
    cache_[key] = best;
    return best;
  }

 private:
  const Palette& pal_;
  int first_, last_;
  std::map<int, int> cache_;
};

struct IndexedImage {
  int width, height;
  std::vector<uint8_t> pixels;
};

IndexedImage Index(const ArtImage& img, Mapper& mapper, const Rgb& mid) {
  // Pixels start at index 0, which transparent pixels keep; the mapper's range never starts at 0.
  IndexedImage out{img.width, img.height, std::vector<uint8_t>(size_t(img.width) * img.height, 0)};
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    Rgb c;
    if (PixelColour(img, i, mid, &c)) out.pixels[i] = uint8_t(mapper.Index(c));
  }
  return out;
}

// Little-endian 16-bit value, low byte first.
void Put16(std::vector<uint8_t>& out, int v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); }

std::vector<uint8_t> SetFile(const uint8_t header[kPieceSetHeaderSize], const Palette& pal,
                             const std::vector<IndexedImage>& images) {
  // Layout: the header, zero padding up to kPaletteOffset, 768 palette bytes, the image count,
  // then for each image its width, its height and its row-major index bytes.
  std::vector<uint8_t> out(header, header + kPieceSetHeaderSize);
  out.resize(kPaletteOffset, 0);
  for (auto& entry : pal.rgb) out.insert(out.end(), entry, entry + 3);
  Put16(out, int(images.size()));
  for (const IndexedImage& img : images) {
    Put16(out, img.width);
    Put16(out, img.height);
    out.insert(out.end(), img.pixels.begin(), img.pixels.end());
  }
  return out;
}

void Header(uint8_t header[kPieceSetHeaderSize]) {
  std::memset(header, 0, kPieceSetHeaderSize);
  std::memcpy(header + kHeaderMagicOffset, kPieceSetMagic, sizeof kPieceSetMagic);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  // Reports the stream's state after the write, which covers both a failed open and a failed
  // write.
  return bool(f);
}

// The palette indices of the board's light and dark squares, the form face, the menu and the
// background.
void SetBoardColours(uint8_t header[kPieceSetHeaderSize]) {
  header[kHeaderLightColour] = kIndexLight;
  header[kHeaderDarkColour] = kIndexDark;
  header[kHeaderFaceColour] = kIndexFace;
  header[kHeaderMenuColour] = kIndexMenu;
  header[kHeaderBackgroundColour] = kIndexBackground;
}

bool WriteSet(const std::string& path, const uint8_t header[kPieceSetHeaderSize], const Palette& pal,
              const std::vector<IndexedImage>& images) {
  if (WriteFile(path, SetFile(header, pal, images))) return true;
  std::cerr << "makepieces: cannot write " << path << "\n";
  return false;
}

bool WritePng(const std::string& path, const IndexedImage& img, const Palette& pal) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Writes 8-bit RGB rows, expanding each index through the palette. Only a failure to open the
  // file makes this return false.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(img.width) * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x)
      std::memcpy(&row[size_t(x) * 3], pal.rgb[img.pixels[size_t(y) * img.width + x]], 3);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// The set's palette (fixed interface entries, then a median cut of the pictures' colours) and
// its images in that palette.
std::vector<IndexedImage> MakePalette(const Theme& t, const std::vector<ArtImage>& art, Palette* out) {
  // Entry 0 is black, 1 the highlight, 2-9 the mono colours, and 10-14 the theme's interface
  // colours.
  Palette& pal = *out;
  Store(pal.rgb[0], RgbBytes(0, 0, 0));
  Store(pal.rgb[kIndexHighlight], t.highlight);
  auto mono = MonoColours();
  for (int i = 0; i < 8; ++i) Store(pal.rgb[kIndexMonoFirst + i], mono[size_t(i)]);
  Store(pal.rgb[kIndexBackground], t.ui_background);
  Store(pal.rgb[kIndexLight], t.ui_light);
  Store(pal.rgb[kIndexDark], t.ui_dark);
  Store(pal.rgb[kIndexFace], t.ui_face);
  Store(pal.rgb[kIndexMenu], t.ui_menu);
  std::map<int, double> histogram;
  for (const ArtImage& img : art) {
    // Pieces weigh more than their pixel count so that their shading keeps its steps.
    double weight = img.sprite ? 6.0 : 1.0;
    for (size_t i = 0; i < img.colour.size(); ++i) {
      Rgb c;
      // The histogram counts quantised keys, so MedianCut works on at most 64³ distinct bins.
      if (PixelColour(img, i, t.mid_tone, &c)) histogram[Key(c)] += weight;
    }
  }
  std::vector<Bin> bins;
  for (auto& [key, count] : histogram) bins.push_back({key, count});
  // 241 free entries are asked for. If fewer colours come back, the entries after the last one are
  // set to black.
  std::vector<Rgb> centres = MedianCut(bins, 256 - kFirstFree);
  for (size_t k = 0; k < centres.size(); ++k) Store(pal.rgb[kFirstFree + k], centres[k]);
  for (size_t k = kFirstFree + centres.size(); k < 256; ++k) Store(pal.rgb[k], RgbBytes(0, 0, 0));

  // The mapper covers entries 10 up to the last computed one, so image pixels never take 0
  // (transparent), the highlight or the mono entries.
  Mapper mapper(pal, kIndexBackground, kFirstFree + int(centres.size()) - 1);
  std::vector<IndexedImage> images;
  for (const ArtImage& img : art) images.push_back(Index(img, mapper, t.mid_tone));

  return images;
}

// Builds one 2D set file; with a preview directory also a picture of it.
bool Build2D(const Theme& t, const std::array<GlyphText, 256>& font, const std::string& path,
             const std::string& preview) {
  std::vector<ArtImage> art;
  art.push_back(BoardPicture(t));
  for (ArtImage& img : InterfaceImages(t)) art.push_back(img);
  art.push_back(TitleTexture(t));          // 32
  art.push_back(TitleButton(t, false));    // 33
  art.push_back(TitleButton(t, true));     // 34
  art.push_back(ClockPanel(t));            // 35
  art.push_back(LetterStrip(t, font, false));  // 36
  art.push_back(LetterStrip(t, font, true));   // 37
  for (int i = 0; i < 10; ++i) art.push_back(MeterScore(t, i));  // 38-47
  for (int i = 0; i < 10; ++i) art.push_back(MeterTrend(t, i));  // 48-57
  art.push_back(BackgroundTexture(t));     // 58
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 12; ++k) art.push_back(PieceImage(t, c, k));  // 59-94
  // The art list must hold the board plus exactly kMaxImages2D further images, or the build stops.
  if (art.size() != size_t(1 + kMaxImages2D)) {
    std::cerr << "makepieces: wrong image count " << art.size() << "\n";
    return false;
  }

  Palette pal;
  std::vector<IndexedImage> images = MakePalette(t, art, &pal);

  uint8_t header[kPieceSetHeaderSize];
  Header(header);
  header[kHeaderSquareSize] = kPictureSquare;
  header[kHeaderFrameWidth] = kPictureFrame;
  SetBoardColours(header);
  if (!WriteSet(path, header, pal, images)) return false;
  if (!preview.empty()) {
    // The board picture with the pieces of the largest class in their start position.
    IndexedImage sheet = images[0];
    // Kind indices for the back rank, files a to h; kind 0 is the pawn.
    static const int kBack[8] = {3, 1, 2, 4, 5, 2, 1, 3};
    auto place = [&](const IndexedImage& piece, int col, int row) {
      // A 38-pixel piece sits 1 pixel in from the left and 2 down in its 40-pixel square. Square
      // (0, 0) starts at (13, 14).
      int x0 = kPictureFrame + col * kPictureSquare + 1, y0 = kPictureFrame + row * kPictureSquare + 2;
      for (int y = 0; y < piece.height; ++y)
        for (int x = 0; x < piece.width; ++x)
          if (uint8_t v = piece.pixels[size_t(y) * piece.width + x]) sheet.pixels[size_t(y0 + y) * sheet.width + x0 + x] = v;
    };
    for (int f = 0; f < 8; ++f) {
      // The offset picks out class 2 among the pieces, skipping 24 images for classes 0 and 1; +6
      // selects black. Black goes on rows 0 and 1 at the top, White on rows 6 and 7.
      place(images[size_t(17 + (kSlotPieces2D - kSlotFirstExtra2D) + 24 + 6 + kBack[f])], f, 0);
      place(images[size_t(17 + (kSlotPieces2D - kSlotFirstExtra2D) + 24 + 6)], f, 1);
      place(images[size_t(17 + (kSlotPieces2D - kSlotFirstExtra2D) + 24)], f, 6);
      place(images[size_t(17 + (kSlotPieces2D - kSlotFirstExtra2D) + 24 + kBack[f])], f, 7);
    }
    WritePng(preview + "/" + t.name + ".png", sheet, pal);
  }
  return true;
}

// The knight's facing on the screen for a board orientation: White's knights look towards the
// a-file and a little forwards, Black's the other way.
double KnightFacing(int kind, int orientation) {
  // df is the file direction, toward the a-file for White, and dr the half-step forwards; each
  // orientation turns these into screen dx and dz. For White in orientation 2, dx = -1 and dz =
  // 0.5, which gives atan2(-0.5, 1), about -0.46 radians.
  double df = kind < 6 ? -1.0 : 1.0, dr = kind < 6 ? 0.5 : -0.5, dx, dz;
  switch (orientation) {
    case 0: dx = dr, dz = -df; break;
    case 1: dx = -dr, dz = df; break;
    case 3: dx = -df, dz = -dr; break;
    default: dx = df, dz = dr; break;
  }
  return std::atan2(-dz, -dx);
}

// Piece images of a 3D set by layout style: 0 and 2 one image per kind, 3 four sets (one per
// orientation), 4 two sets (the second for orientation 3), 1 prescaled images for four
// columns and eight depths per kind (columns 4-7 are mirrored by the program).
std::vector<ArtImage> Pieces3D(const Theme& t, const Camera3D& camera, int style) {
  // Style 1 gives 12 kinds × 4 columns (x from -3.5 to -0.5) × 8 depths (0.5 to 7.5), 384 images
  // all facing as in orientation 2. Other styles give 12 images per orientation set.
  std::vector<ArtImage> out;
  if (style == 1) {
    for (int kind = 0; kind < 12; ++kind)
      for (int column = 0; column < 4; ++column)
        for (int depth = 0; depth < 8; ++depth)
          out.push_back(PieceImage3D(t, camera, kind, -3.5 + column, depth + 0.5, KnightFacing(kind, 2)));
    return out;
  }
  int sets = style == 3 ? 4 : style == 4 ? 2 : 1;
  for (int set = 0; set < sets; ++set) {
    int orientation = style == 3 ? set : style == 4 ? (set ? 3 : 2) : 2;
    for (int kind = 0; kind < 12; ++kind)
      out.push_back(PieceImage3D(t, camera, kind, 0.0, 0.0, KnightFacing(kind, orientation)));
  }
  return out;
}

bool Build3D(const Theme& t, int style, const std::string& path) {
  const Camera3D camera = BoardCamera();
  const PerspectiveTable table = BoardPerspective(camera);
  std::vector<ArtImage> art;
  art.push_back(BoardPicture3D(t, camera));
  for (ArtImage& img : InterfaceImages(t)) art.push_back(img);
  for (ArtImage& img : Pieces3D(t, camera, style)) art.push_back(img);
  // Unlike the 2D set, the count only has an upper limit, since it depends on the style: 65 images
  // for style 3 and 401 for style 1.
  if (art.size() > size_t(1 + kMaxImages3D)) {
    std::cerr << "makepieces: too many 3D images " << art.size() << "\n";
    return false;
  }
  Palette pal;
  std::vector<IndexedImage> images = MakePalette(t, art, &pal);
  uint8_t header[kPieceSetHeaderSize];
  Header(header);
  header[kHeaderLayoutStyle] = uint8_t(style);
  // Three tables of nine int16 values, stored one after another in little-endian order: far_x,
  // then near_x, then row_y. near_x[0] lands at kHeaderPerspective + 18.
  const int16_t* parts[3] = {table.far_x, table.near_x, table.row_y};
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 9; ++i) {
      int at = kHeaderPerspective + 2 * (9 * p + i);
      header[at] = uint8_t(parts[p][i] & 0xFF);
      header[at + 1] = uint8_t((parts[p][i] >> 8) & 0xFF);
    }
  SetBoardColours(header);
  if (!WriteSet(path, header, pal, images)) return false;
  return true;
}

bool BuildMono(const std::string& path) {
  auto colours = MonoColours();
  Palette pal;
  // Entry 0 stays zero and serves as transparency; the eight mono colours fill entries 1-8, and
  // the mapper searches only those.
  for (int i = 0; i < 8; ++i) Store(pal.rgb[1 + i], colours[size_t(i)]);
  Mapper mapper(pal, 1, 8);
  std::vector<IndexedImage> images;
  // Partly covered sprite pixels are blended with a mid grey of 160 before their nearest mono
  // entry is chosen.
  for (const ArtImage& img : MonoImages()) images.push_back(Index(img, mapper, RgbBytes(160, 160, 160)));
  if (images.size() != size_t(kMonoImageCount)) {
    std::cerr << "makepieces: wrong mono image count\n";
    return false;
  }
  // An image larger than kMonoMaxPixels fails the build without a message.
  for (const IndexedImage& img : images)
    if (img.width * img.height > kMonoMaxPixels) return false;
  uint8_t header[kPieceSetHeaderSize];
  Header(header);
  if (!WriteSet(path, header, pal, images)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: makepieces HOME_DIR FONT.txt [MORE.txt ...] [--preview DIR]\n";
    return 2;
  }
  std::string home = argv[1], preview;
  std::array<GlyphText, 256> font{};
  try {
    // `--preview DIR` takes the next argument as the preview directory. Every other argument is
    // read as a glyph file into the same font array, and a read error stops with exit code 1.
    for (int i = 2; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--preview" && i + 1 < argc) {
        preview = argv[++i];
        continue;
      }
      ReadGlyphText(a, font);
    }
  } catch (const std::exception& e) {
    std::cerr << "makepieces: " << e.what() << "\n";
    return 1;
  }
  // The && chain stops at the first set that fails and leaves the later sets unbuilt. Exit codes
  // are 0 on success, 1 on failure and 2 for bad usage.
  bool ok = Build2D(MarbleTheme(), font, home + "/PIECES/marb.2ds", preview) &&
            Build2D(WoodTheme(), font, home + "/PIECES/wood.2ds", preview) &&
            BuildMono(home + "/DATAFILE/BWPIECES.MON") &&
            Build3D(MarbleTheme(), 3, home + "/PIECES/staunt.3ds") &&
            Build3D(WoodTheme(), 1, home + "/PIECES/wood.3ds");
  return ok ? 0 : 1;
}
