#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "clips/Clip.h"
#include "clips/ClipLibrary.h"
#include "platform/Random.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/Look.h"

namespace pimsel {

// The contact sheet: every frame of the main clips, enlarged six times, in rows of 16 cells,
// each clip starting a new row. One point of the sheet is one pixel.
inline constexpr int sheetColumns = 16;
inline constexpr double sheetScale = 6;
inline constexpr double sheetCellWidth = canvasWidth * sheetScale;    // 255
inline constexpr double sheetCellHeight = canvasHeight * sheetScale;  // 172.5
inline constexpr int sheetWidth = 4080;  // sheetColumns × sheetCellWidth
static_assert(sheetWidth == sheetColumns * sheetCellWidth);

struct SheetCell {
  int column = 0;
  int row = 0;  // counted from the top of the sheet
  bool operator==(const SheetCell&) const = default;
};

// Where every frame goes, worked out from the frame count of each clip alone.
class SheetLayout {
 public:
  explicit SheetLayout(std::span<const std::size_t> frameCounts);

  // The rows of all clips together; a clip takes ⌈frames ÷ 16⌉ rows.
  int rows() const { return m_rows; }

  // The sheet is a whole number of pixels tall: the rows' 172.5 px each, rounded up. Cells are
  // placed from the bottom edge, so with an odd number of rows the sheet gains half a pixel of
  // background along its top and no cell is cut.
  int pixelHeight() const;

  SheetCell cell(std::size_t clip, std::size_t frame) const;

  // The cell's rectangle in sheet pixels, y counted downwards from the top edge.
  Rect cellRect(SheetCell cell) const;

 private:
  std::vector<int> m_firstRow;  // per clip
  int m_rows = 0;
};

// The sheet's outfit: the party hat wins over the nightcap.
Look sheetLook(const CommandLine& line);

// The 46 clips the sheet shows, in order; the generated ones are drawn afresh.
std::vector<Clip> contactSheetClips(const ClipLibrary& library, Random& random);

// Draws the frames of `clips`, dressed in `look`, and writes the PNG to `path`, replacing any
// file there. The file appears complete or not at all. On failure `error` says why.
bool writeContactSheet(std::span<const Clip> clips, const Look& look, const std::string& path,
                       std::string& error);

// The sheet of contactSheetClips.
bool renderContactSheet(const ClipLibrary& library, const std::string& path, const Look& look,
                        Random& random, std::string& error);

}  // namespace pimsel
