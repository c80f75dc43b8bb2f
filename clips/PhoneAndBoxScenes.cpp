#include "clips/PhoneAndBoxScenes.h"

#include <algorithm>
#include <array>
#include <vector>

#include "clips/FrameMakers.h"
#include "clips/Repertoire.h"
#include "clips/SceneComposition.h"
#include "render/SceneGrids.h"

namespace pimsel {

namespace {

// Twinkles that bring the bed, and the one at the head that brings the phone.
const std::vector<Cell> bedSparkles{{15, 3}, {12, 30}, {19, 27}};
const std::vector<Cell> phoneSparkles{{9, 27}};

// A leg from the hip to the foot.
struct Stroke {
  Cell hip;
  Cell foot;
};

constexpr Stroke legA{{18, 10}, {12, 4}};
constexpr Stroke legB{{18, 9}, {9, 8}};

// A leg is two cells thick: the stroke and the same stroke one column to the right.
void drawLeg(Grid& grid, const Stroke& leg, char ch) {
  line(grid, leg.hip, leg.foot, ch);
  line(grid, {leg.hip.row, leg.hip.col + 1}, {leg.foot.row, leg.foot.col + 1}, ch);
}

// The pet lying down without the phone, the picture either side of a call.
Grid lyingStill() {
  return lyingOnPhone(0, false, false, 0);
}

// The pet jumps onto the bed: the side view raised so that its feet are on the sheet.
Grid jumpingOnBed() {
  return layered({bed(), raised(sideGuy(), 6)});
}

Clip makePhoneIn() {
  return {
      gf(frontGuy(), 0.15),
      gf(layered({frontGuy(), sparkles(bedSparkles)}), 0.1),
      gf(layered({bed(), frontGuy()}), 0.3),
      gf(jumpingOnBed(), 0.12),
      lf(lyingStill(), 0.25),
      lf(layered({lyingStill(), sparkles(phoneSparkles)}), 0.12),
      lf(lyingOnPhone(0, true, false, 0), 0.3),
  };
}

// The legs kick on every frame; the speech dots count up twice in the middle, and the pet
// blinks at the end of the second count.
Clip makePhoneChunk() {
  constexpr int blinkAt = 9;
  Clip clip;
  for (int i = 0; i < 16; ++i) {
    const int talk = i >= 4 && i <= 9 ? (i - 4) % 3 + 1 : 0;
    clip.push_back(lf(lyingOnPhone(i, true, i == blinkAt, talk), 0.22));
  }
  return clip;
}

Clip makePhoneOut() {
  return {
      lf(layered({lyingStill(), sparkles(phoneSparkles)}), 0.12),
      lf(lyingStill(), 0.2),
      gf(jumpingOnBed(), 0.12),
      gf(layered({bed(), frontGuy()}), 0.25),
      gf(layered({frontGuy(), sparkles(bedSparkles)}), 0.1),
      gf(frontGuy(), 0.15),
  };
}

// The box pops into the arms with a puff.
Clip makeBoxIn() {
  return {f({.extra = Extra::poof()}, 0.1), f({.prop = Prop::box()}, 0.3)};
}

// Trotting with the box: the legs alternate and the body bobs half a point.
Clip makeBoxChunk() {
  Clip clip;
  for (int i = 0; i < 12; ++i) {
    const bool odd = i % 2 == 1;
    clip.push_back(f({.lift = odd ? 0.5 : 0, .prop = Prop::box(), .step = i % 2 + 1}, 0.25));
  }
  return clip;
}

// The box is gone and the pet is pleased.
Clip makeBoxOut() {
  return {f({.prop = Prop::box()}, 0.2), f({.eyes = Eyes::happy}, 0.4)};
}

}  // namespace

Grid bed() {
  Grid grid = blankGrid();
  fill(grid, {11, 20}, {31, 33}, 'B');  // headboard
  fill(grid, {17, 18}, {23, 30}, 'I');  // pillow
  fill(grid, {19, 19}, {2, 30}, 'I');   // sheet
  fill(grid, {20, 20}, {2, 30}, 'C');   // mattress
  fill(grid, {21, 22}, {3, 3}, 'B');    // legs
  fill(grid, {21, 22}, {30, 30}, 'B');
  return grid;
}

Grid lyingOnPhone(int kick, bool phone, bool shut, int talk) {
  Grid grid = bed();
  // The leg drawn second is in front; swapping them on every kick looks like kicking.
  const bool even = kick % 2 == 0;
  drawLeg(grid, even ? legA : legB, 'S');
  drawLeg(grid, even ? legB : legA, 'X');
  fill(grid, {12, 13}, {9, 25}, 'S');  // the upper side in shade; covers the hips
  fill(grid, {14, 18}, {9, 25}, 'X');
  const IntRange eyeRows = shut ? IntRange{15, 15} : IntRange{14, 15};
  fill(grid, eyeRows, {19, 20}, 'E');
  fill(grid, eyeRows, {24, 25}, 'E');
  if (phone) {
    fill(grid, {10, 14}, {27, 28}, 'H');  // the handset up at the head
    fill(grid, {11, 11}, {27, 27}, 'V');  // its lit screen
    fill(grid, {15, 16}, {26, 27}, 'X');  // the hand holding it
  }
  constexpr std::array<int, 3> dotColumns{28, 30, 32};
  const int dots = std::clamp(talk, 0, int(dotColumns.size()));
  for (int n = 0; n < dots; ++n)
    fill(grid, {8, 8}, {dotColumns[std::size_t(n)], dotColumns[std::size_t(n)]}, 'I');
  return grid;
}

void addPhoneAndBoxClips(ClipLibrary& library) {
  library.phoneIn = makePhoneIn();
  library.phoneChunk = makePhoneChunk();
  library.phoneOut = makePhoneOut();
  library.boxIn = makeBoxIn();
  library.boxChunk = makeBoxChunk();
  library.boxOut = makeBoxOut();
}

}  // namespace pimsel
