// Loading piece sets from disk: the good sets, the fallback to the smallest set with its alert
// when the chosen one is missing, damaged or short of images, the mono set, and the letters.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/dos_files.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "system/program_settings.h"
#include "ui/board_3d.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;

// The file is opened with a fresh ofstream, so any earlier contents are replaced.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Each test gets its own temporary home holding the mono set and the good 3D set. The good 2D
// bytes are kept in memory, and each test writes them to disk only when it wants a good 2D set to
// be present.
class PieceSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = temp_.path();
    fs::create_directories(home_ / "DATAFILE");
    fs::create_directories(home_ / "PIECES");
    fs::copy_file(BuiltHome() / "DATAFILE" / "BWPIECES.MON", home_ / "DATAFILE" / "BWPIECES.MON");
    good_ = ReadBytes(BuiltHome() / "PIECES" / "marb.2ds");
    ASSERT_GT(good_.size(), 2000u);
    good_3d_ = ReadBytes(BuiltHome() / "PIECES" / "staunt.3ds");
    ASSERT_GT(good_3d_.size(), 2000u);
    WriteBytes(home_ / "PIECES" / "staunt.3ds", good_3d_);
    // The 3D name is set before UseHeadlessScreen so that the screen starts with the 3D set that
    // was just copied.
    std::snprintf(piece_set_3d_name, kPieceSetNameSize, "PIECES\\staunt.3ds");
    UseHeadlessScreen(home_);
    CapturedLog().clear();
    CapturedAlerts().clear();
    sprite_font = 1;
    no_background_texture = 0;
    // graphics_ready is cleared so that each test can see LoadPieceSets set it back to 1.
    graphics_ready = 0;
    std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  }
  // The set names and flags are globals that other suites read. Putting them back to the marble
  // and Staunton sets keeps those suites independent of this one.
  void TearDown() override {
    no_3d_sets = 0;
    std::snprintf(piece_set_3d_name, kPieceSetNameSize, "PIECES\\staunt.3ds");
    FreeAllImages();
    FreeMonoImages();
    no_background_texture = 0;
    sprite_font = 1;
    std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  }
  // A damaged copy made larger than the good set, so that the good one is the smallest file.
  void WriteDamaged(const std::string& name, std::vector<uint8_t> bytes) {
    // The copy is padded with zeros to 100 bytes past the larger of the two sizes. With a
    // 30000-byte good set, for example, the copy becomes at least 30100 bytes, so a fallback to
    // the smallest file always lands on marb.2ds.
    bytes.resize(std::max(bytes.size(), good_.size()) + 100, 0);
    WriteBytes(home_ / "PIECES" / name, bytes);
  }
  void Choose(const std::string& name) { std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\%s", name.c_str()); }
  bool Logged(const std::string& prefix) {
    for (const std::string& line : CapturedLog())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }

  test_support::TempDir temp_;
  fs::path home_;
  std::vector<uint8_t> good_, good_3d_;
};

TEST_F(PieceSetTest, GoodSetFillsTheImageTable) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  LoadMonoSet();
  LoadPieceSets();
  EXPECT_TRUE(CapturedAlerts().empty());
  EXPECT_EQ(graphics_ready, 1);
  // Slots 16 to 31 are not checked here; they are what kSlotInterface3D refers to in the 3D tests.
  for (int slot = 0; slot < 16; ++slot) EXPECT_NE(image_table[slot], nullptr) << slot;
  for (int slot = 32; slot < 95; ++slot) {
    if (slot == kSlotLetterStripUpper || slot == kSlotLetterStripLower) continue;
    EXPECT_NE(image_table[slot], nullptr) << slot;
  }
  // The strips are cut into 52 letters and freed.
  EXPECT_EQ(image_table[kSlotLetterStripUpper], nullptr);
  EXPECT_EQ(sprite_font, 1);
  for (Image* sprite : letter_sprites) ASSERT_NE(sprite, nullptr);
  EXPECT_GT(letter_height, 8);
  ASSERT_NE(board_picture_2d, nullptr);
  // The board picture is eight squares of 40 pixels plus a frame on each side. A frame of 10, for
  // example, gives 340.
  EXPECT_EQ(board_picture_2d->width, 8 * 40 + 2 * piece_set_header_2d.Word(kHeaderFrameWidth));
  EXPECT_EQ(piece_set_header_2d.Word(kHeaderSquareSize), 40);
  // Three size classes of twelve pieces, each fitting its squares.
  EXPECT_EQ(image_table[kSlotPieces2D]->height, 18);
  EXPECT_EQ(image_table[kSlotPieces2D + 12]->height, 23);
  EXPECT_EQ(image_table[kSlotPieces2D + 24]->height, 38);
  EXPECT_EQ(largest_piece_height_2d, 38);
  ASSERT_NE(sprite_buffer, nullptr);
  EXPECT_GE(sprite_buffer->width, 3 * 39);
}

TEST_F(PieceSetTest, MissingChosenSetFallsBackToTheSmallestWithBothNames) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  Choose("absent.2ds");
  LoadPieceSets();
  ASSERT_EQ(CapturedAlerts().size(), 1u);
  EXPECT_EQ(CapturedAlerts()[0].message, 38);
  EXPECT_EQ(CapturedAlerts()[0].text1, "PIECES\\absent.2ds");
  // The check ignores case. The second name in the alert is the 3D set in use.
  EXPECT_STRCASEEQ(CapturedAlerts()[0].text2.c_str(), piece_set_3d_name);
  EXPECT_TRUE(Logged("Failed loading main sets "));
  // After the fallback, the chosen name is rewritten to the set that was actually loaded.
  EXPECT_STRCASEEQ(piece_set_2d_name, "PIECES\\marb.2ds");
  EXPECT_EQ(graphics_ready, 1);
  EXPECT_NE(image_table[kSlotPieces2D + 35], nullptr);
}

// A 2D set may stop before its last slot: the count says how many images follow.
TEST_F(PieceSetTest, ShorterSetLoadsWithItsLaterSlotsEmpty) {
  std::vector<uint8_t> b = good_;
  const int count = 1 + 50;
  // The count is stored as a little-endian 16-bit word. WriteDamaged is used here only for its
  // padding, because the short set is chosen directly rather than reached by fallback.
  b[kImageCountOffset] = uint8_t(count), b[kImageCountOffset + 1] = 0;
  WriteDamaged("short.2ds", b);
  CapturedAlerts().clear();
  Choose("short.2ds");
  LoadPieceSets();
  EXPECT_TRUE(CapturedAlerts().empty());
  EXPECT_STRCASEEQ(piece_set_2d_name, "PIECES\\short.2ds");
  // The slot at kSlotFirstExtra2D + 33 is filled, while the last slot of the largest class stays
  // empty.
  EXPECT_NE(image_table[kSlotFirstExtra2D + 50 - 16 - 1], nullptr);
  EXPECT_EQ(image_table[kSlotPieces2D + 35], nullptr);
  EXPECT_EQ(graphics_ready, 1);
}

TEST_F(PieceSetTest, DamagedSetsFallBackWithTheNotAPieceSetMessage) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  auto with_count = [&](int count) {
    std::vector<uint8_t> b = good_;
    // Both bytes of the count are written, so 300 does not wrap around within one byte.
    b[kImageCountOffset] = uint8_t(count), b[kImageCountOffset + 1] = uint8_t(count >> 8);
    return b;
  };
  std::vector<uint8_t> bad_magic = good_;
  // Changing byte 3 breaks the file's leading signature.
  bad_magic[3] = 'X';
  // The board picture claims 65535 x 65535 pixels: refused without allocating them.
  std::vector<uint8_t> huge = good_;
  // The four bytes after the count are set to 0xFF, which the comment above reads as a width and
  // height of 65535 each.
  for (int i = 2; i < 6; ++i) huge[kImageCountOffset + i] = 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"magic.2ds", bad_magic},
      {"few.2ds", with_count(10)},     // not even the interface images
      {"many.2ds", with_count(300)},   // more images than the slots hold
      {"huge.2ds", huge},
  };
  // Each case is checked alone: its alert is cleared first, and its file is removed afterwards so
  // the PIECES folder is the same for every case.
  for (Case& c : cases) {
    WriteDamaged(c.name, c.bytes);
    CapturedAlerts().clear();
    Choose(c.name);
    LoadPieceSets();
    ASSERT_EQ(CapturedAlerts().size(), 1u) << c.name;
    EXPECT_EQ(CapturedAlerts()[0].message, 37) << c.name;
    EXPECT_STRCASEEQ(piece_set_2d_name, "PIECES\\marb.2ds") << c.name;
    EXPECT_EQ(graphics_ready, 1);
    fs::remove(home_ / "PIECES" / c.name);
  }
}

TEST_F(PieceSetTest, ShortFileIsNotAPieceSet) {
  std::vector<uint8_t> truncated(good_.begin(), good_.begin() + long(good_.size() / 2));
  WriteBytes(home_ / "PIECES" / "short.2ds", truncated);
  auto file = dos::File::open("PIECES\\short.2ds", "rb");
  ASSERT_NE(file, nullptr);
  // A file cut to half its length is read directly, and the loader answers 3.
  EXPECT_EQ(LoadPieceSetFile(*file, true), 3);
}

TEST_F(PieceSetTest, NoUsableSetIsFatal) {
  Choose("absent.2ds");
  // No 2D file exists at all, so there is nothing to fall back to.
  EXPECT_THROW(LoadPieceSets(), UiFatal);  // "No 2d pieces": nothing at all
  std::vector<uint8_t> truncated(good_.begin(), good_.begin() + 5000);
  // A 5000-byte cut-off copy is now the only 2D set. It is therefore also the smallest, and the
  // fallback reaches it and fails as well.
  WriteBytes(home_ / "PIECES" / "broken.2ds", truncated);
  try {
    LoadPieceSets();
    FAIL() << "a broken only set must stop the program";
  } catch (const UiFatal& e) {
    EXPECT_STREQ(e.what(), "message 94");
  }
  EXPECT_TRUE(Logged("Failed loading any sets "));
}

TEST_F(PieceSetTest, NoBackgroundTextureSkipsSlot58) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  no_background_texture = 1;
  LoadPieceSets();
  EXPECT_TRUE(CapturedAlerts().empty());
  // The skipped texture leaves its own slot empty without moving later images. The slot before it
  // is still filled, and the first and last pieces keep their heights.
  EXPECT_EQ(image_table[kSlotBackgroundTexture], nullptr);
  EXPECT_NE(image_table[kSlotBackgroundTexture - 1], nullptr);
  EXPECT_EQ(image_table[kSlotPieces2D]->height, 18);
  EXPECT_EQ(image_table[kSlotPieces2D + 35]->height, 38);
}

TEST_F(PieceSetTest, LetterStripWithTooFewMarksIsRefused) {
  Image* strips[2];
  for (Image*& strip : strips) {
    // Each strip is 100 by 10 pixels: 1000 pixels filled with colour 4, with the top row then set
    // to 0 so that marks can be placed in it.
    strip = CreateImage(100, 10);
    std::memset(strip->pixels, 4, 1000);
    std::memset(strip->pixels, 0, 100);
  }
  // The upper strip gets 10 marks, at x = 9, 18 up to 90, while the lower strip gets the full 26,
  // at x = 3 up to 78. One short strip is enough to refuse both.
  for (int k = 1; k <= 10; ++k) strips[0]->pixels[k * 9] = 1;  // ten marks only
  for (int k = 1; k <= 26; ++k) strips[1]->pixels[k * 3] = 1;
  image_table[kSlotLetterStripUpper] = strips[0];
  image_table[kSlotLetterStripLower] = strips[1];
  sprite_font = 1;
  int32_t bytes = live_image_bytes;
  EXPECT_EQ(CutLetterSprites(), 1);
  for (Image* sprite : letter_sprites) EXPECT_EQ(sprite, nullptr);
  EXPECT_EQ(image_table[kSlotLetterStripUpper], nullptr);
  EXPECT_EQ(image_table[kSlotLetterStripLower], nullptr);
  // Both strips are freed, and each one was counted as its 1000 pixels plus 8 bytes.
  EXPECT_EQ(live_image_bytes, bytes - 2 * (1000 + 8));
}

TEST_F(PieceSetTest, MonoSetLoadsRaisedAndStopsWhenBad) {
  LoadMonoSet();
  for (int i = 0; i < kMonoImageCount; ++i) ASSERT_NE(mono_images[i], nullptr) << i;
  int lowest = 255;
  const Image* king = mono_images[35];
  for (int i = 0; i < king->width * king->height; ++i)
    if (king->pixels[i]) lowest = std::min<int>(lowest, king->pixels[i]);
  // Every non-zero pixel of image 35 is at least 2, so the loaded mono images never use values 0
  // or 1 for drawn pixels.
  EXPECT_GE(lowest, 2);
  EXPECT_EQ(mono_images[kMonoLamps]->width, 10);

  std::vector<uint8_t> mono = ReadBytes(home_ / "DATAFILE" / "BWPIECES.MON");
  std::vector<uint8_t> bad = mono;
  // A count of 60 makes the load fatal.
  bad[kImageCountOffset] = 60;
  WriteBytes(home_ / "DATAFILE" / "BWPIECES.MON", bad);
  EXPECT_THROW(LoadMonoSet(), UiFatal);
  // An image size whose product passes the int range is refused too.
  bad = mono;
  for (int i = 2; i < 6; ++i) bad[kImageCountOffset + i] = 0xFF;
  WriteBytes(home_ / "DATAFILE" / "BWPIECES.MON", bad);
  EXPECT_THROW(LoadMonoSet(), UiFatal);
  // Fewer images than the table holds: those given load, the rest stay empty.
  bad = mono;
  // A count of 40 loads images 0 to 39 and leaves the rest of the table empty.
  bad[kImageCountOffset] = 40;
  WriteBytes(home_ / "DATAFILE" / "BWPIECES.MON", bad);
  LoadMonoSet();
  EXPECT_NE(mono_images[39], nullptr);
  EXPECT_EQ(mono_images[40], nullptr);
  bad = mono;
  // A '?' in byte 5 spoils the header.
  bad[5] = '?';
  WriteBytes(home_ / "DATAFILE" / "BWPIECES.MON", bad);
  EXPECT_THROW(LoadMonoSet(), UiFatal);
  fs::remove(home_ / "DATAFILE" / "BWPIECES.MON");
  try {
    LoadMonoSet();
    FAIL();
  } catch (const UiFatal& e) {
    // A missing mono file reports its DOS path followed by '?'.
    EXPECT_STREQ(e.what(), "DATAFILE\\BWPIECES.MON?");
  }
}

TEST_F(PieceSetTest, SmallestFileIsChosen) {
  WriteBytes(home_ / "PIECES" / "big.2ds", std::vector<uint8_t>(300, 1));
  WriteBytes(home_ / "PIECES" / "small.2ds", std::vector<uint8_t>(100, 1));
  WriteBytes(home_ / "PIECES" / "other.3ds", std::vector<uint8_t>(10, 1));
  // The pattern matches by extension. The 10-byte other.3ds is ignored, small.2ds at 100 bytes
  // wins over big.2ds at 300, and a pattern that matches nothing returns an empty string.
  EXPECT_STRCASEEQ(FindSmallestFile("PIECES\\*.2DS").c_str(), "PIECES\\small.2ds");
  EXPECT_EQ(FindSmallestFile("PIECES\\*.XYZ"), "");
}

}  // namespace

namespace {

// Stores a 16-bit value low byte first, the same order that Word reads back.
void Put16(std::vector<uint8_t>& b, int offset, int value) {
  b[size_t(offset)] = uint8_t(value), b[size_t(offset) + 1] = uint8_t(value >> 8);
}

// Reads a signed 16-bit value, so the bytes FD FF give -3.
int Word(const std::vector<uint8_t>& b, int offset) { return int16_t(b[size_t(offset)] | (b[size_t(offset) + 1] << 8)); }

TEST_F(PieceSetTest, ThreeDSetFillsItsSlotsWithItsStyleAndTable) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  LoadMonoSet();
  LoadPieceSets();
  EXPECT_TRUE(CapturedAlerts().empty());
  for (int slot = kSlotInterface3D; slot < kSlotInterface3D + 16; ++slot) EXPECT_NE(image_table[slot], nullptr) << slot;
  // Four orientation sets of twelve pieces, nothing after them.
  for (int slot = kSlotPieces3D; slot < kSlotPieces3D + 48; ++slot) EXPECT_NE(image_table[slot], nullptr) << slot;
  // The 48 pieces are four orientations of twelve, and the slot right after them must stay empty.
  EXPECT_EQ(image_table[kSlotPieces3D + 48], nullptr);
  EXPECT_EQ(layout_style_3d, 3);
  ASSERT_NE(board_picture_3d, nullptr);
  EXPECT_EQ(board_picture_3d->width, 640);
  EXPECT_GT(largest_piece_height_3d, 40);
  // The perspective table must be exactly the 16-bit words stored in the 3D header, read in order.
  for (int i = 0; i < kPerspectiveNumbers; ++i) EXPECT_EQ(perspective_table[i], Word(good_3d_, kHeaderPerspective + 2 * i));
  EXPECT_GT(far_scale, 0);
  EXPECT_LT(far_scale, 1000000);
  EXPECT_GE(sprite_buffer->height, 3 * largest_piece_height_3d);
}

// Sets that would overrun the image table or draw squares off the screen are refused: the
// smallest set is loaded instead and message 37 tells why.
TEST_F(PieceSetTest, DamagedThreeDSetsFallBackToTheSmallest) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  auto changed = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> b = good_3d_;
    change(b);
    // The padding keeps every changed file larger than the good 3D set, so the fallback reaches
    // staunt.3ds.
    b.resize(b.size() + 100, 0);  // larger than the good set, which stays the smallest
    return b;
  };
  // The far, near and row groups start 18 bytes apart, which is nine words each.
  constexpr int kFar = kHeaderPerspective, kNear = kHeaderPerspective + 18, kRows = kHeaderPerspective + 36;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"many.3ds", changed([](auto& b) { Put16(b, kImageCountOffset, 1 + kMaxImages3D + 1); })},
      {"slots.3ds", changed([](auto& b) { Put16(b, kImageCountOffset, 1 + kMaxImages3D + 80); })},
      {"left.3ds", changed([](auto& b) { Put16(b, kNear, -3); })},            // a near corner left of the screen
      {"right.3ds", changed([](auto& b) { Put16(b, kNear + 16, 640); })},      // right of it
      {"mirror.3ds", changed([](auto& b) { Put16(b, kNear, 0); })},           // on it, but not once mirrored
      {"below.3ds", changed([](auto& b) { Put16(b, kRows + 16, 480); })},      // the near edge below the screen
      {"above.3ds", changed([](auto& b) { Put16(b, kRows, -1); })},
      {"rows.3ds", changed([](auto& b) { Put16(b, kRows + 8, Word(b, kRows + 6)); })},  // two equal row lines
      {"flat.3ds", changed([](auto& b) { Put16(b, kFar + 16, Word(b, kFar)); })},       // no far width
  };
  for (Case& c : cases) {
    WriteBytes(home_ / "PIECES" / c.name, c.bytes);
    CapturedAlerts().clear();
    std::snprintf(piece_set_3d_name, kPieceSetNameSize, "PIECES\\%s", c.name);
    LoadPieceSets();
    ASSERT_EQ(CapturedAlerts().size(), 1u) << c.name;
    EXPECT_EQ(CapturedAlerts()[0].message, 37) << c.name;
    EXPECT_STRCASEEQ(piece_set_3d_name, "PIECES\\staunt.3ds") << c.name;
    EXPECT_EQ(graphics_ready, 1);
    // After each refused file, the table still holds the good set's near value, so a rejected
    // header's numbers do not stay in use.
    EXPECT_EQ(perspective_table[kNearX], Word(good_3d_, kNear)) << c.name;
    fs::remove(home_ / "PIECES" / c.name);
  }
}

TEST_F(PieceSetTest, WithoutThreeDSetsTheFileIsOpenedButNotLoaded) {
  WriteBytes(home_ / "PIECES" / "marb.2ds", good_);
  // With 3D sets switched off, the 3D file is still opened, but no 3D picture or images are
  // loaded, while the 2D set loads as usual.
  no_3d_sets = 1;
  LoadPieceSets();
  EXPECT_TRUE(CapturedAlerts().empty());
  EXPECT_EQ(board_picture_3d, nullptr);
  EXPECT_EQ(image_table[kSlotInterface3D], nullptr);
  EXPECT_EQ(image_table[kSlotPieces3D], nullptr);
  EXPECT_NE(image_table[kSlotPieces2D], nullptr);
  // A chosen 3D file that does not exist fails the load even so.
  std::snprintf(piece_set_3d_name, kPieceSetNameSize, "PIECES\\absent.3ds");
  LoadPieceSets();
  ASSERT_EQ(CapturedAlerts().size(), 1u);
  EXPECT_EQ(CapturedAlerts()[0].message, 38);
  // For a missing 3D file, the alert's second text is that file's name.
  EXPECT_EQ(CapturedAlerts()[0].text2, "PIECES\\absent.3ds");
}

}  // namespace
