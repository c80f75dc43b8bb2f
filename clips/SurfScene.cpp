/*
 * Paints sea, board and rider as separate grids, then stacks them with the rider last. Board and
 * rider must be given the same bob, or the figure and the deck drift a row apart.
 */
#include "clips/SurfScene.h"

#include <cassert>
#include <cstddef>

#include "clips/SceneComposition.h"
#include "render/Canvas.h"
#include "render/SceneGrids.h"

namespace pimsel {

Grid waves(int phase) {
  assert(phase >= 0);
  Grid sea = blankGrid();
  for (int col = 0; col < gridCols; ++col) {
    // With phase 0 the first crest rises at columns 6 and 7, with phase 1 at 5 and 6; the pattern
    // repeats after 8 phases.
    const int crest = (phase + col) % 8;
    const auto c = std::size_t(col);
    sea[22][c] = 'V';
    sea[21][c] = crest == 0 ? 'I' : 'V';
    if (crest == 6) sea[20][c] = 'V';
    if (crest == 7) sea[20][c] = 'I';
  }
  return sea;
}

Grid surfboard(int bob) {
  assert(bob == 0 || bob == 1);
  Grid board = blankGrid();
  fill(board, {19 - bob, 19 - bob}, {4, 25}, 'Y');
  fill(board, {19 - bob, 19 - bob}, {13, 14}, 'R');
  fill(board, {18 - bob, 18 - bob}, {26, 26}, 'Y');
  return board;
}

Grid surfer(int bob) {
  assert(bob == 0 || bob == 1);
  Grid rider = raised(sideGuy(), bob + 4);
  fill(rider, {11 - bob, 11 - bob}, {22, 24}, 'X');
  fill(rider, {10 - bob, 10 - bob}, {3, 5}, 'S');
  return rider;
}

Grid surfing(int phase, int bob) {
  return layered({waves(phase), surfboard(bob), surfer(bob)});
}

}  // namespace pimsel
