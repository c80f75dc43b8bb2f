#include "clips/AgentRun.h"

#include "render/Canvas.h"
#include "render/Glyphs.h"
#include "render/GridImage.h"

namespace pimsel {

namespace {

constexpr int runFrames = 14;
constexpr int miniatures = 3;
constexpr double runFrameSecs = 0.08;

// The column the runner's glyph starts at after `w` frames on the move.
int runnerColumn(int w, bool out) {
  // Out: from the figure's right side towards the right edge, three cells a frame. Back:
  // from just past the right edge towards the figure.
  return out ? 20 + 3 * w : 35 - 3 * w;
}

void paintRunners(Painter& painter, int frame, bool out) {
  for (int c = 0; c < miniatures; ++c) {
    // Each miniature sets off two frames after the one before it.
    const int w = frame - 2 * c;
    if (w < 0) continue;
    const int column = runnerColumn(w, out);
    const double x = column * cellPt;
    // Odd miniatures run one cell higher so the three don't merge into one blob.
    const double y = canvasHeight - 5 - (c % 2) * cellPt;
    if ((out && w == 0) || (!out && column < 21)) {
      // A runner twinkles as it leaves the figure or reaches it; once inside it is gone.
      if (out || column >= 16) painter.drawGlyph(sparkle(), x, y);
      continue;
    }
    if (column < gridCols) painter.drawGlyph(miniRun()[std::size_t((frame + c) % 2)], x, y);
  }
}

}  // namespace

const std::array<Grid, 2>& miniRun() {
  static const std::array<Grid, 2> steps{
      Grid{".XXXXX.", ".X.X.X.", "XXXXXXX", ".X.X.X."},
      Grid{".XXXXX.", ".X.X.X.", "XXXXXXX", "..X.X.."},
  };
  return steps;
}

Clip minisRun(const ImageRef& over, bool out) {
  Clip clip;
  clip.reserve(runFrames);
  for (int frame = 0; frame < runFrames; ++frame) {
    Painter painter;
    painter.drawImage(over);
    paintRunners(painter, frame, out);
    clip.push_back({painter.finish(), runFrameSecs});
  }
  return clip;
}

}  // namespace pimsel
