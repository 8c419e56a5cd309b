// The board picture saved as BMP, read back by an independent reader (Python's PIL), and the
// failures: no file left behind, the user told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <vector>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/bmp_export.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;

// The whole suite shares one copy of the built game directory and one started graphics screen. The
// copy is set to the 2D view with the marble set and a board of four pieces. Each test writes its
// files into that directory.
class BmpExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = std::make_unique<test_support::TempDir>();
    home_ = temp_->path();
    fs::copy(BuiltHome(), home_, fs::copy_options::recursive);
    UseHeadlessScreen(home_);
    view_mode = 1;
    board_orientation = 2;
    plain_board = 0;
    std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
    PieceIndex squares[64];
    for (auto& s : squares) s = kNoPiece;
    squares[4] = 5, squares[60] = 11, squares[27] = 4, squares[36] = 7;
    SetBoardPosition(squares);
    StartGraphics();
    ApplyViewMode(1);
    // Done before any test, so the palette written into each BMP can be compared with
    // current_palette as it stands.
    SetPaletteLevel(current_palette, 64);
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
    SetBoardPieceSource(nullptr);
    temp_.reset();
  }
  // The alert list is cleared for each test, so the counts in FailuresAreReportedAndLeaveNoFile
  // start at zero.
  void SetUp() override {
    UseHeadlessScreen(home_);
    CapturedAlerts().clear();
  }
  static std::unique_ptr<test_support::TempDir> temp_;
  static fs::path home_;
};
std::unique_ptr<test_support::TempDir> BmpExportTest::temp_;
fs::path BmpExportTest::home_;

TEST_F(BmpExportTest, ReaderSeesTheBoardRectangleAndThePalette) {
  ASSERT_EQ(WriteBoardBmp("BOARD.BMP", board_rect), 0);
  fs::path dump = home_ / "dump.bin";
  // The dump holds the width and height as 16-bit little-endian values. Then come the pixel
  // indices row by row from the top, then exactly 768 palette bytes, padded with zeros.
  std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "assert im.mode == 'P', im.mode\n"
      "w, h = im.size\n"
      "pal = im.getpalette()[:768]\n"
      "pal += [0] * (768 - len(pal))\n"
      "out = bytes([w & 255, w >> 8, h & 255, h >> 8]) + bytes(im.getdata()) + bytes(pal)\n"
      "open(sys.argv[2], 'wb').write(out)\n";
  std::ofstream(home_ / "read.py") << script;
  std::string command = "/usr/bin/python3 '" + (home_ / "read.py").string() + "' '" + (home_ / "BOARD.BMP").string() + "' '" +
                        dump.string() + "'";
  // Exit status 0 requires that PIL opened the file and that the image is in palette mode.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<uint8_t> data = ReadBytes(dump);
  int w = RectWidth(board_rect), h = RectHeight(board_rect);
  ASSERT_EQ(data.size(), size_t(4 + w * h + 768));
  EXPECT_EQ(data[0] | (data[1] << 8), w);
  EXPECT_EQ(data[2] | (data[3] << 8), h);
  const uint8_t* fb = platform::framebuffer();
  int mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (data[4 + size_t(y) * w + x] != fb[(board_rect.y1 + y) * platform::pitch() + board_rect.x1 + x]) ++mismatches;
  EXPECT_EQ(mismatches, 0);
  // 768 bytes make 256 entries of three bytes each. Entries 2 to 9 start at byte 6 and take 24
  // bytes.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(data[4 + size_t(w) * h + i], current_palette[i]) << i;
  // The mono colours sit in entries 2-9.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(current_palette[6 + i], mono_colours[i]);
}

TEST_F(BmpExportTest, RowsArePaddedToFourBytes) {
  // The rectangle's corners are inclusive: x from 10 to 331 is 322 pixels, and y from 20 to 29 is
  // 10 rows. Each row is padded to 324, the next multiple of four.
  Rect rect{10, 20, 10 + 321, 29};  // 322 wide
  ASSERT_EQ(WriteBoardBmp("WIDE.BMP", rect), 0);
  std::vector<uint8_t> file = ReadBytes(home_ / "WIDE.BMP");
  // 1078 bytes of header are 14 + 40 + 256 * 4 palette bytes, so the file is 1078 + 324 * 10
  // bytes.
  ASSERT_EQ(file.size(), size_t(1078 + 324 * 10));
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[2] | (file[3] << 8) | (file[4] << 16), 1078 + 324 * 10);
  EXPECT_EQ(file[10] | (file[11] << 8), 1078);
  EXPECT_EQ(file[18] | (file[19] << 8), 322);
  EXPECT_EQ(file[22], 10);
  EXPECT_EQ(file[28], 8);
  EXPECT_EQ(file[38] | (file[39] << 8), 2000);
  EXPECT_EQ(file[46] | (file[47] << 8), 256);
  // The two padding bytes of each row are written as zeros.
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(file[1078 + row * 324 + 322], 0);
    EXPECT_EQ(file[1078 + row * 324 + 323], 0);
  }
  // The first stored row is the rectangle's bottom row.
  EXPECT_EQ(file[1078], platform::framebuffer()[29 * platform::pitch() + 10]);
}

// Stands in for the file request. An empty name means the request was cancelled.
std::string g_request_name;
std::string Request() { return g_request_name; }

TEST_F(BmpExportTest, FailuresAreReportedAndLeaveNoFile) {
  // A path into a missing directory fails with 61, and no directory is created.
  EXPECT_EQ(WriteBoardBmp("NODIR\\BOARD.BMP", board_rect), 61);
  EXPECT_FALSE(fs::exists(home_ / "NODIR"));
  SetBmpFileRequest(Request);
  g_request_name = "NODIR\\X.BMP";
  // SaveBoardBmp raises one alert, carrying the same number 61 that WriteBoardBmp returned.
  SaveBoardBmp();
  ASSERT_EQ(CapturedAlerts().size(), 1u);
  EXPECT_EQ(CapturedAlerts()[0].message, 61);
  // Cancelling the request writes nothing and says nothing.
  g_request_name = "";
  auto before = std::distance(fs::directory_iterator(home_), fs::directory_iterator());
  SaveBoardBmp();
  EXPECT_EQ(CapturedAlerts().size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_), fs::directory_iterator()), before);
  g_request_name = "SAVED.BMP";
  SaveBoardBmp();
  EXPECT_TRUE(fs::exists(home_ / "SAVED.BMP"));
  // Cleared so that no later test uses this request.
  SetBmpFileRequest(nullptr);
}

}  // namespace
