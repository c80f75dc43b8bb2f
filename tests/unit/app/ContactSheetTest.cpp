/*
 * Checks the contact sheet, a PNG that shows clips frame by frame, 16 cells to a row. Layout tests
 * work out rows and cell positions from frame counts alone. The file tests write a sheet into a
 * folder of their own, read it back with libpng, and compare chosen pixels with the same frame
 * drawn separately by bitmap(). They use SheetLayout to find a frame's pixels, so they depend on
 * what the layout tests establish.
 */
#include "app/ContactSheet.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "render/Outfit.h"
#include "tests/support/SeededRandom.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;
using testing::SeededRandom;
using Pixel = std::array<std::uint8_t, 4>;

// Built on first use and shared by the tests in this process, which only read it.
const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// A PNG read back whole as straight RGBA.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // Pixel (x, y) starts at byte (y * width + x) * 4: on a sheet 4080 wide, (1, 2) starts at byte
  // 32644. Both coordinates must lie inside the picture.
  Pixel at(int x, int y) const {
    const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

std::optional<Picture> readPng(const fs::path& path) {
  png_image image{};
  // libpng needs the version before the first call. The format is set between the two calls, once
  // the header is read, and makes libpng convert to four 8-bit channels whatever the file holds.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Picture picture{int(image.width), int(image.height), {}};
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  // The null background is allowed because the alpha channel is kept, and a stride of 0 means rows
  // without padding. On success this call also releases libpng's own state.
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

// `image` at the sheet's scale, premultiplied: the reference for what a cell must show.
Pixel reference(const Bitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

constexpr Pixel black{0, 0, 0, 255};

bool isSheetGrey(const Pixel& p) {
  return (p[0] == 20 || p[0] == 21) && p[1] == p[0] && p[2] == p[0] && p[3] == 255;
}

// A point of a frame scaled into its cell: the centre of canvas cell (row, column), well
// away from the half pixel by which a cell may sit off the pixel grid.
struct CanvasCell {
  // Row comes first here, while a SheetCell is written column first: {12, 17} is row 12, column
  // 17, but the sheet cell {15, 5} is column 15, row 5.
  int row;
  int column;
  int x() const { return int((column + 0.5) * cellPt * sheetScale); }
  int y() const { return int((row + 0.5) * cellPt * sheetScale); }
};

class ContactSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's
    // folder; the removal clears what a broken-off run may have left.
    folder = fs::temp_directory_path() /
             ("pimsel-sheet-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Names only, and sorted because a directory is listed in no fixed order. Comparing the full
  // list also reveals a temporary file left behind.
  std::vector<fs::path> entries() const {
    std::vector<fs::path> result;
    for (const auto& entry : fs::directory_iterator(folder))
      result.push_back(entry.path().filename());
    std::sort(result.begin(), result.end());
    return result;
  }

  // The sheet pixel of `point` in the frame at (clip, frame) of `layout`.
  static Pixel sheetPixel(const Picture& sheet, const SheetLayout& layout, std::size_t clip,
                          std::size_t frame, CanvasCell point) {
    const Rect r = layout.cellRect(layout.cell(clip, frame));
    return sheet.at(int(r.x) + point.x(), int(std::floor(r.y)) + point.y());
  }

  fs::path folder;
};

//  frames:  16 | 17      | 0 | 1 | 32      | 33
//  rows:    0  | 1 2     | - | 3 | 4 5     | 6 7 8
TEST(SheetLayout, EachClipStartsARowAndTakesOneRowPer16Frames) {
  const std::vector<std::size_t> counts{16, 17, 0, 1, 32, 33};
  const SheetLayout layout(counts);
  EXPECT_EQ(layout.rows(), 9);

  struct Case {
    std::size_t clip, frame;
    SheetCell cell;
  };
  // Frame 32 of clip 5, for example: the clips before it take 1 + 2 + 0 + 1 + 2 = 6 rows, and 32 /
  // 16 = 2 more lead to column 0 of row 8.
  for (const Case& c :
       {Case{0, 0, {0, 0}}, Case{0, 15, {15, 0}}, Case{1, 15, {15, 1}}, Case{1, 16, {0, 2}},
        Case{3, 0, {0, 3}}, Case{4, 31, {15, 5}}, Case{5, 32, {0, 8}}}) {
    EXPECT_EQ(layout.cell(c.clip, c.frame), c.cell) << "clip " << c.clip << " frame " << c.frame;
  }
}

TEST(SheetLayout, CellsSitFromTheBottomEdgeAndAnOddRowCountRoundsTheHeightUp) {
  struct Case {
    std::vector<std::size_t> counts;
    int height;
    double firstTop;  // of row 0
  };
  // Three rows of 172.5 make 517.5, rounded up to 518. The spare half pixel stays above row 0, so
  // its top is 0.5 and the last row starts at 518 - 172.5 = 345.5.
  for (const Case& c : {Case{{16, 16}, 345, 0.0}, Case{{16, 16, 1}, 518, 0.5}, Case{{}, 0, 0}}) {
    const SheetLayout layout(c.counts);
    EXPECT_EQ(layout.pixelHeight(), c.height);
    if (c.counts.empty()) continue;
    EXPECT_EQ(layout.cellRect({0, 0}), (Rect{0, c.firstTop, 255, 172.5}));
    const int last = layout.rows() - 1;
    EXPECT_EQ(layout.cellRect({15, last}), (Rect{3825, c.height - 172.5, 255, 172.5}));
  }
}

TEST(SheetLook, BirthdayWinsOverNightAndTheOtherFlagsAddUp) {
  struct Case {
    std::vector<std::string> flags;
    Look look;
  };
  for (const Case& c : {Case{{}, Look{}}, Case{{"--night"}, Look{Hat::nightcap, false, 0}},
                        Case{{"--night", "--birthday"}, Look{Hat::party, false, 0}},
                        Case{{"--music", "--lowbattery"}, Look{std::nullopt, true, 3}},
                        Case{{"--birthday", "--music"}, Look{Hat::party, true, 0}}}) {
    std::vector<std::string> arguments{"--render", "sheet.png"};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(sheetLook(parseCommandLine(arguments)), c.look) << ::testing::PrintToString(c.flags);
  }
}

TEST_F(ContactSheetTest, TheFullSheetIs4080WideAndTallEnoughForEveryClip) {
  const fs::path path = folder / "sheet.png";
  std::string error;
  // Two generators with one seed: the second repeats the draws of the first, so the clips
  // recomputed here match those on the written sheet.
  SeededRandom drawn(7), again(7);
  ASSERT_TRUE(renderContactSheet(library(), path, Look{}, drawn, error)) << error;

  const std::vector<Clip> clips = contactSheetClips(library(), again);
  ASSERT_EQ(clips.size(), 46u);
  int rows = 0;
  // Adding 15 before dividing rounds up: 16 frames give 31 / 16 = 1 row, 17 give 32 / 16 = 2.
  for (const Clip& clip : clips)
    rows += int((clip.size() + 15) / 16);
  const std::optional<Picture> sheet = readPng(path);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width, 4080);
  EXPECT_EQ(sheet->height, int(std::ceil(rows * 172.5)));
  EXPECT_EQ(entries(), std::vector<fs::path>{"sheet.png"});

  // The wave, 40th of the clips, in its place on the full sheet.
  std::vector<std::size_t> counts;
  for (const Clip& clip : clips)
    counts.push_back(clip.size());
  const SheetLayout layout(counts);
  const ImageRef wave = library().wave.front().image;
  ASSERT_EQ(clips[39].front().image, wave);
  const Bitmap expected = bitmap(wave, sheetScale);
  const CanvasCell body{12, 17};
  // An opaque pixel is needed, since the reference is premultiplied and the picture read back is
  // straight; the two agree when alpha is 255.
  ASSERT_EQ(expected.pixel(body.x(), body.y())[3], 255) << "not a body cell";
  EXPECT_EQ(sheetPixel(*sheet, layout, 39, 0, body), reference(expected, body.x(), body.y()));
}

TEST_F(ContactSheetTest, CellsAreBlackInsetOnGreyAndShowTheirFrames) {
  const Clip wave = library().wave;
  const std::vector<Clip> clips{wave, library().cheer};
  const fs::path path = folder / "small.png";
  std::string error;
  ASSERT_TRUE(writeContactSheet(clips, Look{}, path, error)) << error;
  const std::optional<Picture> sheet = readPng(path);
  ASSERT_TRUE(sheet);
  const SheetLayout layout(std::vector<std::size_t>{wave.size(), library().cheer.size()});
  ASSERT_LT(wave.size(), 16u) << "the test needs an empty cell after the wave";

  // An empty cell shows the sheet's grey.
  const Rect empty = layout.cellRect({15, 0});
  EXPECT_TRUE(isSheetGrey(sheet->at(int(empty.x) + 100, 80)));
  EXPECT_TRUE(isSheetGrey(sheet->at(0, 0)));

  // Where the frame is transparent, the cell is black inside a 2 px grey border.
  const Bitmap first = bitmap(wave.front().image, sheetScale);
  const CanvasCell corner{1, 1};
  // The frame is transparent at the points sampled below, so the colours found there are the
  // cell's own and not the frame's.
  ASSERT_EQ(first.pixel(corner.x(), corner.y())[3], 0);
  ASSERT_EQ(first.pixel(1, corner.y())[3], 0);
  ASSERT_EQ(first.pixel(2, corner.y())[3], 0);
  EXPECT_EQ(sheetPixel(*sheet, layout, 0, 0, corner), black);
  const int y = int(std::floor(layout.cellRect({0, 0}).y)) + corner.y();
  EXPECT_TRUE(isSheetGrey(sheet->at(1, y)));
  EXPECT_EQ(sheet->at(2, y), black);

  // Every frame's body cell shows that frame's own colour.
  const CanvasCell body{12, 17};
  for (std::size_t c = 0; c < clips.size(); ++c) {
    for (std::size_t i = 0; i < clips[c].size(); ++i) {
      const Bitmap expected = bitmap(clips[c][i].image, sheetScale);
      const Pixel want = reference(expected, body.x(), body.y());
      // A frame that is not opaque at this spot is skipped, because the cell's black would show
      // through and the values would differ.
      if (want[3] != 255) continue;
      EXPECT_EQ(sheetPixel(*sheet, layout, c, i, body), want) << "clip " << c << " frame " << i;
    }
  }
}

TEST_F(ContactSheetTest, NightAndBirthdayTogetherDressTheFramesInPartyHats) {
  const ImageRef frame = library().wave.front().image;
  const Look look = sheetLook(parseCommandLine({"--render", "x.png", "--night", "--birthday"}));
  const fs::path path = folder / "party.png";
  std::string error;
  ASSERT_TRUE(writeContactSheet(std::vector<Clip>{{{frame, 1.0}}}, look, path, error)) << error;
  const std::optional<Picture> sheet = readPng(path);
  ASSERT_TRUE(sheet);
  const SheetLayout layout(std::vector<std::size_t>{1});

  // The canvas cells where the party hat shows and the nightcap does not.
  const Bitmap partyHat = bitmap(dress(frame, Look{Hat::party, false, 0}), sheetScale);
  const Bitmap nightcap = bitmap(dress(frame, Look{Hat::nightcap, false, 0}), sheetScale);
  // Counts the cells compared, so that the test cannot pass with two hats that look alike or never
  // show.
  int checked = 0;
  for (int row = 0; row < gridRows; ++row) {
    for (int column = 0; column < gridCols; ++column) {
      const CanvasCell cell{row, column};
      const Pixel party = reference(partyHat, cell.x(), cell.y());
      if (party[3] != 255 || party == reference(nightcap, cell.x(), cell.y())) continue;
      EXPECT_EQ(sheetPixel(*sheet, layout, 0, 0, cell), party) << row << "," << column;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3);
}

TEST_F(ContactSheetTest, AClearInAFrameLeavesTheCellBlackBehindIt) {
  const Rect hole{10, 10, 10, 5};
  const ImageRef punched =
      Image::make({Image::Fill{{0, 0, canvasWidth, canvasHeight}, grey(1), Smoothing::off},
                   Image::Clear{hole, Smoothing::off}});
  const fs::path path = folder / "hole.png";
  std::string error;
  ASSERT_TRUE(writeContactSheet(std::vector<Clip>{{{punched, 1.0}}}, Look{}, path, error));
  const std::optional<Picture> sheet = readPng(path);
  ASSERT_TRUE(sheet);
  // The sheet has 6 pixels to a canvas point. Point (15, 12) lies in the hole, which spans 10 to
  // 20 across and 10 to 15 down, and (5, 5) lies outside it.
  EXPECT_EQ(sheet->at(15 * 6, 12 * 6), black);
  EXPECT_EQ(sheet->at(5 * 6, 5 * 6), (Pixel{255, 255, 255, 255}));
}

TEST_F(ContactSheetTest, AnExistingFileIsReplacedWhole) {
  const fs::path path = folder / "sheet.png";
  // Far larger than the new sheet: writing over it without cutting it short would leave the size
  // at 5,000,000 bytes.
  std::ofstream(path) << std::string(5'000'000, 'x');
  std::string error;
  ASSERT_TRUE(writeContactSheet(std::vector<Clip>{library().blink}, Look{}, path, error)) << error;
  const std::optional<Picture> sheet = readPng(path);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->height, 173);
  EXPECT_LT(fs::file_size(path), 5'000'000u);
  EXPECT_EQ(entries(), std::vector<fs::path>{"sheet.png"});
}

TEST_F(ContactSheetTest, ALinkToASheetIsKeptAndTheFileItNamesReplaced) {
  fs::create_directory(folder / "real");
  std::ofstream(folder / "real" / "sheet.png") << "old";
  // The link's target is relative, so it has to be resolved from the link's folder and not from
  // the working directory.
  fs::create_symlink(fs::path("real") / "sheet.png", folder / "link.png");
  std::string error;
  ASSERT_TRUE(
      writeContactSheet(std::vector<Clip>{library().blink}, Look{}, folder / "link.png", error))
      << error;
  EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
  // The old text was no PNG, so a readable picture here means the new sheet went through the link.
  EXPECT_TRUE(readPng(folder / "real" / "sheet.png"));
  EXPECT_EQ(entries(), (std::vector<fs::path>{"link.png", "real"}));
}

TEST_F(ContactSheetTest, AnUnwritablePathFailsAndLeavesNothingBehind) {
  fs::create_directory(folder / "taken");
  std::ofstream(folder / "plain-file") << "keep";
  const std::vector<Clip> clips{library().blink};
  // Three ways to fail: the parent folder is missing, the target is itself a folder, and the
  // parent is a plain file.
  for (const fs::path& path :
       {folder / "missing" / "sheet.png", folder / "taken", folder / "plain-file" / "sheet.png"}) {
    std::string error;
    EXPECT_FALSE(writeContactSheet(clips, Look{}, path, error)) << path;
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(entries(), (std::vector<fs::path>{"plain-file", "taken"})) << path;
    EXPECT_TRUE(fs::is_empty(folder / "taken"));
  }
}

TEST_F(ContactSheetTest, NoFramesMakeNoSheet) {
  std::string error;
  // The list holds one clip without frames, which takes no row, so the sheet would have height 0.
  EXPECT_FALSE(writeContactSheet(std::vector<Clip>{{}}, Look{}, folder / "empty.png", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace pimsel
