// Layout of the piece-set files (.2DS, .3DS and DATAFILE\BWPIECES.MON), shared by the loader
// and the piece-set generator. All integers little-endian.
#pragma once

#include <cstdint>

constexpr int kPieceSetHeaderSize = 100;
constexpr int kHeaderMagicOffset = 1;
inline constexpr char kPieceSetMagic[11] = "D PIECESET";  // with its NUL: 11 bytes
constexpr int kHeaderLayoutStyle = 12;   // 3D: piece layout style
constexpr int kHeaderSquareSize = 14;    // 2D: int16 square size of the board picture
constexpr int kHeaderFrameWidth = 18;    // 2D: int16 frame width of the board picture
constexpr int kHeaderPerspective = 20;   // 3D: 27 x int16
constexpr int kHeaderLightColour = 75;
constexpr int kHeaderDarkColour = 76;
constexpr int kHeaderFaceColour = 77;
constexpr int kHeaderMenuColour = 79;
constexpr int kHeaderBackgroundColour = 80;
constexpr int kPaletteOffset = 404;       // 256 x 8-bit red, green, blue
constexpr int kMonoColoursOffset = 407;   // mono set: palette entries 1-8
constexpr int kImageCountOffset = 1172;   // uint16 count, then the image records

// Image slots of the image table.
constexpr int kSlotInterface2D = 0;       // 16 interface images of the 2D set
constexpr int kSlotInterface3D = 16;      // 16 interface images of the 3D set
constexpr int kSlotTitleTexture = 32;
constexpr int kSlotTitleButtonUp = 33;
constexpr int kSlotTitleButtonDown = 34;
constexpr int kSlotClockPanel = 35;
constexpr int kSlotLetterStripUpper = 36;
constexpr int kSlotLetterStripLower = 37;
constexpr int kSlotMeterScore = 38;       // ten score positions
constexpr int kSlotMeterTrend = 48;       // ten trend positions
constexpr int kSlotBackgroundTexture = 58;
constexpr int kSlotPieces2D = 59;         // 3 size classes x 12 kinds
constexpr int kSlotPieces3D = 95;
constexpr int kSlotFirstExtra2D = 32;
constexpr int kInterfaceImages = 16;      // the first images of every set
constexpr int kMaxImages2D = 79;          // after the board picture
constexpr int kMaxImages3D = 400;

// The mono set's image table.
constexpr int kMonoPieces = 0;            // 3 sizes x 12 kinds
constexpr int kMonoLamps = 36;            // two lamp images
constexpr int kMonoPointers = 38;         // eight pointer images
constexpr int kMonoButton = 46;
constexpr int kMonoImageCount = 47;
constexpr int kMonoMaxPixels = 20000;
