// The pictures of a piece set in true colour, before they are put into a palette.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "../font/font_text.h"
#include "raster.h"

struct ArtImage {
  int width = 0, height = 0;
  std::vector<Rgb> colour;
  std::vector<double> alpha;  // 0 = transparent (index 0), 1 = opaque
  bool sprite = false;        // partly covered pixels are blended with the theme's mid tone

  ArtImage() = default;
  ArtImage(int w, int h) : width(w), height(h), colour(size_t(w) * h, Rgb{0, 0, 0}), alpha(size_t(w) * h, 1.0) {}
  Rgb& at(int x, int y) { return colour[size_t(y) * width + x]; }
  double& a(int x, int y) { return alpha[size_t(y) * width + x]; }
};

ArtImage FromPainter(const Painter& painter, bool sprite);

struct Theme {
  std::string name;
  // Interface colours (fixed palette entries).
  Rgb ui_light, ui_dark, ui_face, ui_menu, ui_background, highlight;
  // Piece colours.
  Rgb white_light, white_shade, white_edge, white_detail;
  Rgb black_light, black_shade, black_edge, black_detail;
  Rgb mid_tone;  // what partly covered sprite pixels are blended with
  int kind;      // 0 marble, 1 wood
  uint32_t seed;
};

Theme MarbleTheme();
Theme WoodTheme();

// Square sizes of the three piece size classes and the board picture.
constexpr int kClassSquare[3] = {20, 25, 40};
constexpr int kPictureSquare = 40;
constexpr int kPictureFrame = 12;

ArtImage BoardPicture(const Theme& t);
ArtImage BackgroundTexture(const Theme& t);
ArtImage TitleTexture(const Theme& t);
ArtImage TitleButton(const Theme& t, bool pressed);
ArtImage ClockPanel(const Theme& t);
ArtImage LetterStrip(const Theme& t, const std::array<GlyphText, 256>& font, bool lower);
ArtImage MeterScore(const Theme& t, int index);
ArtImage MeterTrend(const Theme& t, int index);
std::vector<ArtImage> InterfaceImages(const Theme& t);
ArtImage PieceImage(const Theme& t, int size_class, int kind);  // kind 0-11

// The black-and-white set: its eight colours and images.
std::array<Rgb, 8> MonoColours();
std::vector<ArtImage> MonoImages();
