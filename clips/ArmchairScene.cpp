/*
 * Builds the armchair scene by stacking character grids and giving each finished picture a
 * duration through gf. Poses with the popcorn or the remote come from seated(), which paints
 * chair, figure, props and hand over one another. addArmchairClips stores the fixed clips in the
 * library, while popcornChunk assembles a new clip around the stored munch, so the library must be
 * filled first. Clips that meet in the chair share the picture of the figure holding its popcorn,
 * which lets them join without a jump.
 */
#include "clips/ArmchairScene.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "clips/FrameMakers.h"
#include "clips/Repertoire.h"
#include "clips/SceneComposition.h"
#include "render/Canvas.h"
#include "render/SceneGrids.h"

namespace pimsel {

namespace {

struct Circle {
  int row = 0;
  int col = 0;
  double radius = 0;
};

// Later circles repaint the cells they share with earlier ones.
constexpr std::array<Circle, 8> bigPuff{{
    {7, 7, 4.5},
    {11, 3, 4},
    {11, 13, 5},
    {16, 5, 4.5},
    {15, 18, 5},
    {19, 11, 4},
    {8, 16, 3.5},
    {19, 22, 3},
}};
constexpr std::array<Circle, 5> smallPuff{{
    {9, 8, 3},
    {14, 4, 2.5},
    {13, 15, 3},
    {18, 10, 2.5},
    {17, 20, 2},
}};

// Around the standing figure, where the chair appears and vanishes.
const std::vector<Cell> wideSparkles{{5, 2}, {9, 25}, {17, 0}, {20, 21}};
// Beside the seated figure as it lands in the chair or is about to leave it.
const std::vector<Cell> chairSparkles{{12, 23}, {16, 27}};

// Writes one cell; the scene's fixed positions may run off the canvas when the figure is
// lifted, and such cells are skipped.
void put(Grid& grid, int row, int col, char ch) {
  if (row < 0 || row >= gridRows || col < 0 || col >= gridCols) return;
  grid[std::size_t(row)][std::size_t(col)] = ch;
}

// Dots in the glyph are skipped, so the scene shows through the bucket's cut-off corners.
void putGlyph(Grid& grid, const Grid& glyph, int row, int col) {
  for (std::size_t i = 0; i < glyph.size(); ++i)
    for (std::size_t j = 0; j < glyph[i].size(); ++j)
      if (glyph[i][j] != '.') put(grid, row + int(i), col + int(j), glyph[i][j]);
}

// Runs only for remote above 0. With 1 there is just the arm and the remote, 2 adds a mark two
// columns past the button, and 3 has a three-cell arc further out instead, so 1, 2, 3 in turn
// reads as a signal travelling away.
void drawRemote(Grid& grid, int remote) {
  fill(grid, {13, 14}, {22, 24}, 'X');  // the arm held out
  fill(grid, {13, 13}, {25, 27}, 'H');
  put(grid, 13, 28, 'R');  // the red button
  if (remote == 2) put(grid, 13, 30, 'I');
  if (remote == 3) {
    put(grid, 12, 31, 'I');
    put(grid, 13, 32, 'I');
    put(grid, 14, 31, 'I');
  }
}

void drawHand(Grid& grid, Hand hand, int lift) {
  switch (hand) {
    case Hand::none:
      break;
    case Hand::holding:
      // Only this hand follows the lift, staying level with the bucket's second and third rows.
      fill(grid, {14 - lift, 15 - lift}, {22, 23}, 'X');
      break;
    case Hand::munching:
      fill(grid, {11, 13}, {22, 23}, 'X');
      put(grid, 10, 22, 'P');  // a kernel at the mouth
      break;
  }
}

Grid inChair(const Grid& figure) {
  return layered({armchair(), figure});
}

// Two rows up is the sitting height, the same as lift 0 in seated(); 3 to 5 are the hop.
Grid sideGuyUp(int rows) {
  return raised(sideGuy(), rows);
}

Grid landingSparkles() {
  return layered({armchair(), sideGuyUp(2), sparkles(chairSparkles)});
}

Grid withPopcorn(Hand hand) {
  return seated({.popcorn = true, .hand = hand});
}

Grid remoteOut(int remote) {
  return seated({.bucketDown = true, .remote = remote});
}

// The chair first appears in the frame after the big puff, which is listed after the figure to lie
// in front of it. The last frame is the holding pose that channelChange starts from.
Clip makeChairIn() {
  const Grid& guy = frontGuy();
  return {
      gf(guy, 0.2),
      gf(layered({sparkles(wideSparkles), guy}), 0.1),
      gf(layered({smoke(false), guy}), 0.1),
      gf(layered({guy, smoke(true)}), 0.15),
      gf(layered({armchair(), smoke(false), guy}), 0.12),
      gf(inChair(guy), 0.35),
      // Turning side-on and hopping in: up, higher, then settling onto the seat.
      gf(inChair(sideGuy()), 0.2),
      gf(inChair(sideGuyUp(4)), 0.1),
      gf(inChair(sideGuyUp(5)), 0.1),
      gf(inChair(sideGuyUp(3)), 0.08),
      gf(inChair(sideGuyUp(2)), 0.25),
      gf(landingSparkles(), 0.12),
      gf(withPopcorn(Hand::holding), 0.4),
  };
}

Clip makeChairOut() {
  const Grid& guy = frontGuy();
  return {
      gf(landingSparkles(), 0.12),
      gf(inChair(sideGuyUp(2)), 0.2),
      gf(inChair(sideGuyUp(5)), 0.1),
      gf(inChair(sideGuyUp(3)), 0.08),
      gf(inChair(sideGuy()), 0.2),
      gf(inChair(guy), 0.25),
      gf(layered({armchair(), guy, smoke(true)}), 0.15),
      gf(layered({smoke(false), guy}), 0.1),
      gf(layered({sparkles(wideSparkles), guy}), 0.1),
  };
}

// Ends with the eyes shut, so whatever follows has to open them again, as popcornChunk does.
Clip makeMunch() {
  const Grid chewing = seated({.popcorn = true, .shut = true});
  const Grid looking = seated({.popcorn = true});
  return {
      gf(withPopcorn(Hand::munching), 0.3),
      gf(chewing, 0.18),
      gf(looking, 0.14),
      gf(chewing, 0.18),
      gf(looking, 0.14),
      gf(chewing, 0.18),
  };
}

// The bucket goes down before the arm comes out and is picked up after the arm is gone. The signal
// steps 2 and 3 run twice, for two presses.
Clip makeChannelChange() {
  return {
      gf(withPopcorn(Hand::holding), 0.2),
      gf(remoteOut(0), 0.3),
      gf(remoteOut(1), 0.3),
      gf(remoteOut(2), 0.12),
      gf(remoteOut(3), 0.12),
      gf(remoteOut(1), 0.25),
      gf(remoteOut(2), 0.12),
      gf(remoteOut(3), 0.12),
      gf(remoteOut(1), 0.3),
      gf(remoteOut(0), 0.25),
      gf(withPopcorn(Hand::holding), 0.3),
  };
}

}  // namespace

const Grid& bucket() {
  static const Grid glyph{".PPPP.", "PPPPPP", "RWRWRW", "RWRWRW", ".RWRW.", ".RWRW."};
  return glyph;
}

Grid smoke(bool big) {
  Grid puff = blankGrid();
  // The two arrays differ in length and so in type; naming the span type for one lets the
  // conditional convert the other.
  const std::span<const Circle> circles = big ? std::span<const Circle>(bigPuff) : smallPuff;
  for (const Circle& circle : circles) {
    for (int row = 0; row < gridRows; ++row) {
      for (int col = 0; col < gridCols; ++col) {
        const int dr = row - circle.row;
        const int dc = col - circle.col;
        if (dr * dr + dc * dc > circle.radius * circle.radius) continue;
        // The light falls from the upper left, so that part of each circle is highlighted.
        const bool lit = dc < 0 && dr < -0.3 * circle.radius;
        // In the small circle at row 9, column 8 with radius 3, the limit is -0.9: the cell at 8,
        // 7 is lit, while 9, 7 is plain because its row offset is 0.
        puff[std::size_t(row)][std::size_t(col)] = lit ? 'I' : 'G';
      }
    }
  }
  return puff;
}

Grid seated(const Seated& state) {
  // The figure is raised by lift + 2, so this range keeps that amount between 0 and gridRows.
  assert(state.lift >= -2 && state.lift <= gridRows - 2);
  Grid scene = armchair();
  Grid figure = raised(sideGuy(), state.lift + 2);
  if (state.shut) figure = eyesShut(figure);
  stamp(scene, figure);
  if (state.popcorn) putGlyph(scene, bucket(), 13 - state.lift, 23);
  if (state.bucketDown) putGlyph(scene, bucket(), 17, 26);
  if (state.remote > 0) drawRemote(scene, state.remote);
  // The hand goes last because it overlaps the bucket: at lift 0 it covers column 23 in rows 14
  // and 15, so the fingers lie over the rim.
  drawHand(scene, state.hand, state.lift);
  return scene;
}

// Both random draws happen on every call, the wait first. With a wait of 2 s the clip lasts 2 +
// 1.12 + 0.1 = 3.22 s, or 4.32 s with the blink.
Clip popcornChunk(const ClipLibrary& library, double waitLow, double waitHigh, Random& random) {
  const Grid eating = withPopcorn(Hand::holding);
  Clip clip{gf(eating, random.uniformReal(waitLow, waitHigh))};
  if (random.uniform(2) == 1) {
    clip.push_back(gf(eyesShut(eating), 0.1));
    clip.push_back(gf(eating, 1.0));
  }
  return clip + library.munch + Clip{gf(eating, 0.1)};
}

void addArmchairClips(ClipLibrary& library) {
  library.chairIn = makeChairIn();
  library.chairOut = makeChairOut();
  library.munch = makeMunch();
  library.channelChange = makeChannelChange();
}

}  // namespace pimsel
