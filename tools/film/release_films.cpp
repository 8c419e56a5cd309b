/*
 * Draws and encodes the release's four 320 x 200 films. base_palette builds a 6-bit palette with
 * fixed board entries, a colour cube, a grey ramp and an eight-step text ramp whose brightness is
 * a parameter. Scene draws the board, the pieces (alpha-blended and quantized into the cube and
 * greys) and shadowed text from the loaded font. Each film function steps its animation, draws one
 * picture per frame and hands it to its own Recorder, which turns each picture into a frame; text
 * fades by sending only the text ramp. write_release_films loads the fonts first, then writes the
 * four files, returning false on a font exception or any failed write.
 */
#include "release_films.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "flc_writer.h"
#include "font_text.h"
#include "piece_shapes.h"

namespace film {
namespace {

constexpr int kW = 320, kH = 200;
constexpr int kSquare = 22;
// The board is 176 pixels square, so it starts at x = 72, y = 12.
constexpr int kBoardX = (kW - 8 * kSquare) / 2, kBoardY = (kH - 8 * kSquare) / 2;
constexpr int kPieceSize = 20;
// Palette layout: 0 black, 1 background, 2-4 board, 16-231 a 6x6x6 colour cube, 232-247 greys,
// 248-255 the text ramp (the films fade it with palette chunks).
constexpr int kBackground = 1, kLight = 2, kDark = 3, kFrame = 4;
constexpr int kCube = 16, kGreys = 232, kText = 248, kTextSteps = 8;

struct Colour {
  double r, g, b;
};

using Palette6 = std::array<uint8_t, 768>;

// Maps 0-255 to the palette's 0-63 with rounding and clamping: 128 gives 32 and 255 gives 63.
uint8_t six(double v) { return uint8_t(std::clamp(int(std::lround(v * 63.0 / 255.0)), 0, 63)); }

void set_entry(Palette6& p, int i, Colour c) {
  p[size_t(i) * 3] = six(c.r);
  p[size_t(i) * 3 + 1] = six(c.g);
  p[size_t(i) * 3 + 2] = six(c.b);
}

// t runs from 0 to 1 over the steps and level scales the whole ramp. Level 0 makes every text
// entry black, and step 7 at level 1 is (255, 220, 110).
Colour text_colour(int step, double level) {  // a gold ramp, dark to light
  double t = double(step) / (kTextSteps - 1);
  return {level * (140 + 115 * t), level * (90 + 130 * t), level * (20 + 90 * t)};
}

// Entry 0 and entries 5-15 stay black from the zero initialisation. Cube components step by 51 and
// grey components by 17, so both reach 255.
Palette6 base_palette(double text_level) {
  Palette6 p{};
  set_entry(p, kBackground, {16, 24, 64});
  set_entry(p, kLight, {222, 206, 170});
  set_entry(p, kDark, {140, 98, 62});
  set_entry(p, kFrame, {70, 44, 26});
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) set_entry(p, kCube + r * 36 + g * 6 + b, {r * 51.0, g * 51.0, b * 51.0});
  for (int i = 0; i < 16; ++i) set_entry(p, kGreys + i, {i * 17.0, i * 17.0, i * 17.0});
  for (int i = 0; i < kTextSteps; ++i) set_entry(p, kText + i, text_colour(i, text_level));
  return p;
}

// Nearest entry of the cube and the grey ramp (the board entries are drawn by index).
class Quantizer {
 public:
  explicit Quantizer(const Palette6& p) : palette_(p) {}
  // The cache key packs the colour's 6-bit components, so colours that round alike share one
  // answer. The search covers only the cube and greys, so the palette's text level never affects
  // it; on equal distance the lower index wins.
  uint8_t index(Colour c) {
    int key = six(c.r) << 12 | six(c.g) << 6 | six(c.b);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    int best = kCube;
    double best_d = 1e18;
    for (int i = kCube; i < kText; ++i) {
      double d = dist(i, c);
      if (d < best_d) best_d = d, best = i;
    }
    cache_[key] = uint8_t(best);
    return uint8_t(best);
  }

 private:
  // Squared distance weighted 0.30, 0.59 and 0.11, after widening the 6-bit entry back to 0-255.
  double dist(int i, Colour c) const {
    double dr = palette_[size_t(i) * 3] * 255.0 / 63 - c.r;
    double dg = palette_[size_t(i) * 3 + 1] * 255.0 / 63 - c.g;
    double db = palette_[size_t(i) * 3 + 2] * 255.0 / 63 - c.b;
    return 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
  }
  Palette6 palette_;
  std::map<int, uint8_t> cache_;
};

// A piece as colour and coverage per pixel.
struct Sprite {
  std::vector<Colour> colour;
  std::vector<double> alpha;
};

// White and black pieces differ only in their style colours and highlight strength. The resolved
// pixels are copied in order, and draw_piece reads them as kPieceSize rows of kPieceSize.
Sprite piece_sprite(int kind, bool black) {
  Painter p(kPieceSize, kPieceSize, 6);
  PieceStyle s;
  s.light = black ? RgbBytes(70, 64, 60) : RgbBytes(250, 246, 236);
  s.shade = black ? RgbBytes(30, 26, 24) : RgbBytes(196, 186, 170);
  s.edge = RgbBytes(0, 0, 0);
  s.detail = black ? RgbBytes(180, 170, 150) : RgbBytes(40, 36, 30);
  s.highlight = RgbBytes(255, 255, 255);
  s.highlight_strength = black ? 0.25 : 0.35;
  s.outline = 0.8;
  s.detail_width = 1.0;
  DrawPiece(p, kind, s);
  Sprite out;
  for (const Painter::Pixel& px : p.Resolve()) {
    out.colour.push_back({px.colour.r, px.colour.g, px.colour.b});
    out.alpha.push_back(px.alpha);
  }
  return out;
}

struct Piece {
  int kind;  // 0 pawn .. 5 king
  bool black;
  double x, y;  // top left on the screen
  bool shown = true;
};

// A piece sits one pixel inside its square, and rank 0 is the bottom row, so square_x(0) is 73 and
// square_y(0) is 167.
double square_x(int file) { return kBoardX + file * kSquare + (kSquare - kPieceSize) / 2.0; }
double square_y(int rank) { return kBoardY + (7 - rank) * kSquare + (kSquare - kPieceSize) / 2.0; }

// Pieces are pushed per file as white back piece, white pawn, black pawn, black back piece; title1
// staggers their arrival in this order.
std::vector<Piece> start_position() {
  const int back[8] = {3, 1, 2, 4, 5, 2, 1, 3};
  std::vector<Piece> pieces;
  for (int f = 0; f < 8; ++f) {
    pieces.push_back({back[f], false, square_x(f), square_y(0)});
    pieces.push_back({0, false, square_x(f), square_y(1)});
    pieces.push_back({0, true, square_x(f), square_y(6)});
    pieces.push_back({back[f], true, square_x(f), square_y(7)});
  }
  return pieces;
}

class Scene {
 public:
  // Only a reference to the font is kept, so the font must outlive the Scene. Sprites 0-5 are
  // white and 6-11 are black.
  Scene(const std::array<GlyphText, 256>& font, const Palette6& palette)
      : font_(font), quantizer_(palette) {
    for (int k = 0; k < 6; ++k) {
      sprites_[k] = piece_sprite(k, false);
      sprites_[k + 6] = piece_sprite(k, true);
    }
  }

  // Pieces are drawn in vector order, each blended over whatever is already there.
  Picture board(const std::vector<Piece>& pieces, bool with_board = true) {
    Picture pic{kW, kH, std::vector<uint8_t>(size_t(kW) * kH, kBackground)};
    if (with_board) draw_board(pic);
    for (const Piece& p : pieces)
      if (p.shown) draw_piece(pic, p);
    return pic;
  }

  // Text in the ramp's colours (lighter towards the top of each glyph), with a dark shadow.
  void text(Picture& pic, const std::string& s, int scale, int y) {
    // Each glyph takes (advance + 1) * scale pixels, and the line is centred on the width.
    int width = 0;
    for (char c : s) width += font_[uint8_t(c)].advance * scale + scale;
    int x0 = (kW - width) / 2;
    // Pass 0 draws the shadow in index 0, shifted right and down by scale / 2 + 1; pass 1 draws
    // the text over it.
    for (int pass = 0; pass < 2; ++pass) {
      int x = x0 + (pass == 0 ? scale / 2 + 1 : 0);
      int shadow = pass == 0 ? scale / 2 + 1 : 0;
      for (char c : s) {
        const GlyphText& g = font_[uint8_t(c)];
        // Glyphs are 16 rows of 8 bits with the top bit leftmost. Row 0 uses entry 255 and row 15
        // uses entry 248, two rows per step.
        for (int row = 0; row < 16; ++row)
          for (int col = 0; col < 8; ++col)
            if (g.rows[size_t(row)] & (0x80 >> col))
              fill(pic, x + col * scale, y + shadow + row * scale, scale,
                   pass == 0 ? 0 : uint8_t(kText + kTextSteps - 1 - row * kTextSteps / 16));
        x += g.advance * scale + scale;
      }
    }
  }

 private:
  // Clips each pixel, so text may run off any edge.
  static void fill(Picture& pic, int x, int y, int size, uint8_t colour) {
    for (int dy = 0; dy < size; ++dy)
      for (int dx = 0; dx < size; ++dx)
        if (x + dx >= 0 && x + dx < kW && y + dy >= 0 && y + dy < kH)
          pic.pixels[size_t(y + dy) * kW + x + dx] = colour;
  }

  static void draw_board(Picture& pic) {
    // A frame three pixels wide surrounds the squares; square (0, 0) at the top left is light.
    fill_rect(pic, kBoardX - 3, kBoardY - 3, 8 * kSquare + 6, 8 * kSquare + 6, kFrame);
    for (int r = 0; r < 8; ++r)
      for (int f = 0; f < 8; ++f)
        fill_rect(pic, kBoardX + f * kSquare, kBoardY + r * kSquare, kSquare, kSquare,
                  (r + f) % 2 == 0 ? kLight : kDark);
  }

  static void fill_rect(Picture& pic, int x, int y, int w, int h, uint8_t colour) {
    for (int yy = std::max(0, y); yy < std::min(kH, y + h); ++yy)
      for (int xx = std::max(0, x); xx < std::min(kW, x + w); ++xx) pic.pixels[size_t(yy) * kW + xx] = colour;
  }

  // The colours pieces blend over, repeating base_palette's board values. Any other index,
  // including pieces and text already drawn, blends as the background colour.
  Colour under(uint8_t index) const {
    switch (index) {
      case kLight: return {222, 206, 170};
      case kDark: return {140, 98, 62};
      case kFrame: return {70, 44, 26};
      default: return {16, 24, 64};
    }
  }

  void draw_piece(Picture& pic, const Piece& p) {
    const Sprite& s = sprites_[p.kind + (p.black ? 6 : 0)];
    int x0 = int(std::lround(p.x)), y0 = int(std::lround(p.y));
    for (int y = 0; y < kPieceSize; ++y)
      for (int x = 0; x < kPieceSize; ++x) {
        int sx = x0 + x, sy = y0 + y;
        double a = s.alpha[size_t(y) * kPieceSize + x];
        // Coverage below 0.08 leaves the pixel alone. The rest are blended by alpha and quantized,
        // so piece pixels never use the board entries.
        if (sx < 0 || sx >= kW || sy < 0 || sy >= kH || a < 0.08) continue;
        uint8_t& px = pic.pixels[size_t(sy) * kW + sx];
        Colour c = s.colour[size_t(y) * kPieceSize + x], b = under(px);
        px = quantizer_.index({b.r + (c.r - b.r) * a, b.g + (c.g - b.g) * a, b.b + (c.b - b.b) * a});
      }
  }

  const std::array<GlyphText, 256>& font_;
  Quantizer quantizer_;
  std::array<Sprite, 12> sprites_;
};

// Cubic ease. t is clamped first, so a frame before the start gives 0 and one after the end gives
// 1; 0.5 gives 0.875.
double ease_out(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - (1 - t) * (1 - t) * (1 - t);
}

// Records frames: the first with the whole palette and picture, the others as line deltas, or
// with the text ramp and the whole picture when the ramp changed.
class Recorder {
 public:
  Recorder(bool flc, const Palette6& palette) : writer_(flc, kW, kH), flc_(flc), palette_(palette) {}
  // The first frame always sends all 256 entries, from the given palette or else the one the
  // Recorder holds. A later frame sends only the text entries when a palette is given, and
  // otherwise a line delta against the previous picture.
  void frame(const Picture& pic, const Palette6* palette = nullptr) {
    std::vector<Chunk> chunks;
    ChunkType type = flc_ ? kColor256 : kColor64;
    if (previous_.pixels.empty()) {
      chunks.push_back(palette_chunk(type, palette ? *palette : palette_, 0, 256));
      chunks.push_back(byte_run_chunk(pic));
    } else if (palette) {
      // A palette chunk also clears the picture: the whole picture follows it.
      chunks.push_back(palette_chunk(type, *palette, kText, kTextSteps));
      chunks.push_back(byte_run_chunk(pic));
    } else {
      chunks.push_back(line_delta_chunk(previous_, pic));
    }
    writer_.add_frame(std::move(chunks));
    // previous_ is updated on every frame, so each delta is against the picture just before it.
    previous_ = pic;
  }
  std::vector<uint8_t> bytes() const { return writer_.bytes(); }

 private:
  FilmWriter writer_;
  bool flc_;
  Palette6 palette_;
  Picture previous_;
};

// The pieces fly in, White's from below and Black's from above, one after another.
std::vector<uint8_t> title1(Scene& scene, const Palette6& palette) {
  Recorder rec(true, palette);
  std::vector<Piece> target = start_position();
  const int frames = 60, flight = 14;
  for (int f = 0; f < frames; ++f) {
    std::vector<Piece> now = target;
    for (size_t i = 0; i < now.size(); ++i) {
      // In integer arithmetic, piece i appears at frame 2 + i * 3 / 2 (2, 3, 5, 6, ...) and is
      // hidden before that.
      int start = 2 + int(i) * 3 / 2;
      double t = ease_out(double(f - start) / flight);
      // Black pieces start above the screen and white ones below it.
      double from = now[i].black ? -30.0 : kH + 10.0;
      now[i].shown = f >= start;
      now[i].y = from + (target[i].y - from) * t;
    }
    rec.frame(scene.board(now));
  }
  return rec.bytes();
}

// The title fades in over the board, then a line below it.
std::vector<uint8_t> title2(Scene& scene, const Palette6&) {
  // The film starts from a palette whose text ramp is black.
  Palette6 dark = base_palette(0.0);
  Recorder rec(true, dark);
  const int frames = 54;
  for (int f = 0; f < frames; ++f) {
    Picture pic = scene.board(start_position());
    scene.text(pic, "CHESS", 5, 40);
    // The second line is drawn from frame 30.
    if (f >= 30) scene.text(pic, "Veldran", 2, 130);
    // (f / 2) / 9 brightens in two-frame steps and reaches 1 at frame 18; the palette is sent only
    // on even frames 0 to 18.
    Palette6 p = base_palette(std::min(1.0, (f / 2) / 9.0));
    rec.frame(pic, f <= 18 && f % 2 == 0 ? &p : nullptr);
  }
  return rec.bytes();
}

struct Move {
  int from_file, from_rank, to_file, to_rank;
};

// 1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7#: each move slides over 8 frames.
std::vector<uint8_t> extro1(Scene& scene, const Palette6& palette) {
  Recorder rec(true, palette);
  std::vector<Piece> pieces = start_position();
  // Moves are (from file, from rank, to file, to rank), with ranks counted from the bottom row.
  const Move moves[] = {{4, 1, 4, 3}, {4, 6, 4, 4}, {5, 0, 2, 3}, {1, 7, 2, 5},
                        {3, 0, 7, 4}, {6, 7, 5, 5}, {7, 4, 5, 6}};
  // Finds a shown piece by its rounded screen position, so a moved piece is found on its new
  // square.
  auto at = [&](int file, int rank) -> Piece* {
    for (Piece& p : pieces)
      if (p.shown && std::lround(p.x) == std::lround(square_x(file)) &&
          std::lround(p.y) == std::lround(square_y(rank)))
        return &p;
    return nullptr;
  };
  const int slide = 8;
  for (const Move& m : moves) {
    Piece* mover = at(m.from_file, m.from_rank);
    // The captured piece is looked up before the slide and hidden only on its last frame.
    Piece* victim = at(m.to_file, m.to_rank);
    for (int f = 1; f <= slide; ++f) {
      double t = ease_out(double(f) / slide);
      mover->x = square_x(m.from_file) + (square_x(m.to_file) - square_x(m.from_file)) * t;
      mover->y = square_y(m.from_rank) + (square_y(m.to_rank) - square_y(m.from_rank)) * t;
      if (f == slide && victim) victim->shown = false;
      rec.frame(scene.board(pieces));
    }
  }
  // Eight frames hold the final position.
  for (int f = 0; f < 8; ++f) rec.frame(scene.board(pieces));
  return rec.bytes();
}

// The farewell on an empty background: the text fades in, stays, fades out.
std::vector<uint8_t> extro2(Scene& scene, const Palette6&) {
  // An FLI film starting from a black text ramp; no board is drawn.
  Recorder rec(false, base_palette(0.0));
  const int frames = 40;
  for (int f = 0; f < frames; ++f) {
    Picture pic = scene.board({}, false);
    scene.text(pic, "Thank you", 3, 50);
    scene.text(pic, "for playing", 3, 110);
    // Level rises as f / 12 up to frame 11 and stays 1. From frame 28 it falls as (39 - f) / 11,
    // reaching 0 at frame 39.
    double level = f < 12 ? f / 12.0 : f >= 28 ? (frames - 1 - f) / 11.0 : 1.0;
    bool fading = f % 2 == 0 && (f <= 12 || f >= 28);
    Palette6 p = base_palette(level);
    // The palette is sent on even frames up to 12 and from 28 on, and also on the last frame, so
    // the film ends with the text black.
    rec.frame(pic, fading || f == frames - 1 ? &p : nullptr);
  }
  return rec.bytes();
}

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

bool write_release_films(const std::filesystem::path& dir, const std::vector<std::string>& fonts) {
  std::array<GlyphText, 256> font{};
  try {
    // Every font file is read into the same table in turn. A read error returns before any
    // directory is created.
    for (const std::string& f : fonts) ReadGlyphText(f, font);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_film: %s\n", e.what());
    return false;
  }
  std::filesystem::create_directories(dir);
  // Quantizer matching ignores the text ramp, so this full-level palette serves Scene for every
  // film.
  Palette6 palette = base_palette(1.0);
  Scene scene(font, palette);
  bool ok = write_file(dir / "title1.fli", title1(scene, palette));
  ok &= write_file(dir / "title2.fli", title2(scene, palette));
  ok &= write_file(dir / "extro1.fli", extro1(scene, palette));
  ok &= write_file(dir / "extro2.fli", extro2(scene, palette));
  return ok;
}

}  // namespace film
