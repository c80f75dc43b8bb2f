#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/Canvas.h"
#include "render/Grid.h"
#include "render/Image.h"
#include "render/Palette.h"

namespace pimsel::testing {

// Pictures as text: one character per cell, palette characters for palette colours, "." for
// transparent, "?" for anything else. A few colours without a palette character get lower-case
// letters so that signs and batteries can be read too.
struct NamedColor {
  char ch;
  Color color;
};

inline const std::vector<NamedColor>& pictureColors() {
  static const std::vector<NamedColor> colors{
      {'X', claudeOrange}, {'S', claudeShade},  {'L', silver},        {'I', ink},
      {'P', popcornCream}, {'R', bucketRed},    {'N', nightNavy},     {'C', chairBlue},
      {'D', chairShadow},  {'G', puffGray},     {'H', headphoneGray}, {'M', partyMagenta},
      {'Y', hatYellow},    {'V', waveBlue},     {'B', bookBrown},     {'y', slowYellow},
      {'r', stopRed},      {'g', batteryGreen}, {'p', systemPink},    {'k', Color{0, 0, 0}},
  };
  return colors;
}

inline bool sameByte(std::uint8_t byte, double component) {
  return std::abs(int(byte) - int(component * 255 + 0.5)) <= 1;
}

inline char pixelChar(const std::uint8_t* p) {
  if (p[3] == 0) return '.';
  if (p[3] != 255) return '?';
  for (const NamedColor& named : pictureColors()) {
    if (sameByte(p[0], named.color.red) && sameByte(p[1], named.color.green) &&
        sameByte(p[2], named.color.blue)) {
      return named.ch;
    }
  }
  return '?';
}

// The image at one pixel per cell, as text.
inline Grid pictureOf(const ImageRef& image) {
  const Bitmap pixels = bitmap(image, 1 / cellPt);
  Grid picture(std::size_t(pixels.height), std::string(std::size_t(pixels.width), '.'));
  for (int r = 0; r < pixels.height; ++r) {
    for (int c = 0; c < pixels.width; ++c)
      picture[r][c] = pixelChar(pixels.pixel(c, r));
  }
  return picture;
}

// A full Grid written as runs of equal rows, the way the pictures are drawn up by hand.
struct RowRun {
  int first;
  int last;
  std::string text;
};

inline Grid fromRuns(const std::vector<RowRun>& runs) {
  Grid grid;
  for (const RowRun& run : runs) {
    EXPECT_EQ(run.first, int(grid.size())) << "row runs must follow each other";
    EXPECT_EQ(run.text.size(), std::size_t(gridCols)) << run.text;
    for (int r = run.first; r <= run.last; ++r)
      grid.push_back(run.text);
  }
  EXPECT_EQ(grid.size(), std::size_t(gridRows));
  return grid;
}

inline std::string emptyRow() {
  return std::string(std::size_t(gridCols), '.');
}

// Expected against actual, row by row; differing rows are marked with "!" and a caret line.
inline ::testing::AssertionResult sameText(const Grid& expected, const Grid& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << "\n    expected                            actual\n";
  const std::size_t rows = std::max(expected.size(), actual.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string e = r < expected.size() ? expected[r] : "";
    const std::string a = r < actual.size() ? actual[r] : "";
    out << (e == a ? "  " : "! ") << (r < 10 ? " " : "") << r << " " << e
        << std::string(e.size() < 36 ? 36 - e.size() : 1, ' ') << a << "\n";
    if (e != a) {
      std::string marks(std::max(e.size(), a.size()), ' ');
      for (std::size_t c = 0; c < marks.size(); ++c) {
        if (c >= e.size() || c >= a.size() || e[c] != a[c]) marks[c] = '^';
      }
      out << "     " << marks << std::string(marks.size() < 36 ? 36 - marks.size() : 1, ' ')
          << marks << "\n";
    }
  }
  return ::testing::AssertionFailure() << out.str();
}

inline ::testing::AssertionResult looksLike(const ImageRef& image, const Grid& expected) {
  return sameText(expected, pictureOf(image));
}

// Compares with tests/unit/render/golden/<name>.txt. PIMSEL_UPDATE_GOLDEN=1 rewrites the file
// instead; review the diff before committing it.
inline ::testing::AssertionResult matchesGolden(const ImageRef& image, const std::string& name) {
  const std::string path =
      std::string(PIMSEL_SOURCE_DIR) + "/tests/unit/render/golden/" + name + ".txt";
  const Grid actual = pictureOf(image);
  const char* update = std::getenv("PIMSEL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream file(path);
    for (const std::string& row : actual)
      file << row << "\n";
    return ::testing::AssertionSuccess();
  }
  std::ifstream file(path);
  if (!file) {
    return ::testing::AssertionFailure()
           << "no golden picture " << path << " (run with PIMSEL_UPDATE_GOLDEN=1 to write it)";
  }
  Grid expected;
  for (std::string row; std::getline(file, row);)
    expected.push_back(row);
  return sameText(expected, actual) << "golden picture " << name;
}

}  // namespace pimsel::testing
