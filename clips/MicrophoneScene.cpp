#include "clips/MicrophoneScene.h"

#include <cstddef>
#include <vector>

#include "clips/FrameMakers.h"
#include "clips/Repertoire.h"
#include "clips/SceneComposition.h"
#include "render/SceneGrids.h"

namespace pimsel {

namespace {

// Where the twinkles flash while the pet turns to take the microphone.
const std::vector<Cell> micSparkles{{10, 25}, {16, 29}, {5, 30}};

// The hands hold the pole's foot here, so it always starts at the same cell.
constexpr Cell poleFoot{16, 22};

// Writes one cell, skipping it when it lies off the canvas.
void put(Grid& grid, int row, int col, char ch) {
  fill(grid, {row, row}, {col, col}, ch);
}

// Like stamp, but any position will do, even one above or left of the canvas.
void stampClipped(Grid& grid, const Grid& glyph, int row, int col) {
  for (std::size_t i = 0; i < glyph.size(); ++i) {
    for (std::size_t j = 0; j < glyph[i].size(); ++j) {
      if (glyph[i][j] != '.') put(grid, row + int(i), col + int(j), glyph[i][j]);
    }
  }
}

Grid at(int tipRow) {
  return boom({.tipRow = tipRow});
}

Grid listening(int sway, int ripple, bool shut) {
  return boom({.tipRow = 4, .sway = sway, .headphones = true, .ripple = ripple, .shut = shut});
}

// The pet turns side-on and swings the pole up; the headphones go on last.
Clip makeBoomIn() {
  return {
      gf(frontGuy(), 0.15),
      gf(layered({frontGuy(), sparkles(micSparkles)}), 0.1),
      gf(sideGuy(), 0.15),
      gf(at(14), 0.12),
      gf(at(9), 0.12),
      gf(at(4), 0.15),
      gf(listening(0, 0, false), 0.3),
  };
}

// The headphones come off first, then the pole swings down and the pet turns back.
Clip makeBoomOut() {
  return {
      gf(at(4), 0.15),      gf(at(9), 0.12),
      gf(at(14), 0.12),     gf(layered({sideGuy(), sparkles(micSparkles)}), 0.1),
      gf(frontGuy(), 0.15),
  };
}

}  // namespace

const Grid& fuzzyMic() {
  static const Grid glyph{"GIGIG", "IGIGI", ".GIG."};
  return glyph;
}

Grid boom(const Boom& scene) {
  Grid grid = scene.shut ? eyesShut(sideGuy()) : sideGuy();
  if (scene.headphones) {
    fill(grid, {8, 8}, {9, 19}, 'H');   // the band over the head
    fill(grid, {9, 10}, {8, 9}, 'H');   // down the side
    fill(grid, {11, 13}, {7, 9}, 'H');  // the ear cup
  }
  const int tipCol = scene.sway + 30;
  line(grid, poleFoot, {scene.tipRow, tipCol}, 'L');
  stampClipped(grid, fuzzyMic(), scene.tipRow, tipCol - 1);
  // The two ripple patterns alternate with no ripple at all, so the sound seems to pulse.
  if (scene.ripple == 1) {
    put(grid, scene.tipRow + 4, tipCol, 'I');
    put(grid, scene.tipRow + 4, tipCol + 2, 'I');
  } else if (scene.ripple == 2) {
    put(grid, scene.tipRow + 3, tipCol + 1, 'I');
    put(grid, scene.tipRow + 5, tipCol - 1, 'I');
    put(grid, scene.tipRow + 5, tipCol + 3, 'I');
  }
  fill(grid, {15, 16}, {22, 23}, 'X');  // the hands on the pole
  return grid;
}

Clip listeningChunk(Random& random) {
  Clip clip;
  for (int i = 0; i < 10; ++i) {
    // The microphone nods one column right on every fifth frame.
    const int sway = i % 5 == 4 ? 1 : 0;
    clip.push_back(gf(listening(sway, i % 3, false), 0.15));
  }
  if (random.uniform(2) == 1) clip.push_back(gf(listening(0, 0, true), 0.1));
  clip.push_back(gf(listening(0, 0, false), 0.2));
  return clip;
}

void addMicrophoneClips(ClipLibrary& library) {
  library.boomIn = makeBoomIn();
  library.boomOut = makeBoomOut();
}

}  // namespace pimsel
