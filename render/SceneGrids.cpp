/*
 * Supplies the constant scene pictures as character grids, two figures written out row by row and
 * an armchair assembled from fills. Each is built on the first call and then shared by reference,
 * so it can be used during static initialisation too. Rows are 34 characters wide and there are 23
 * of them.
 */
#include "render/SceneGrids.h"

namespace pimsel {

// Painted unshifted, this gives findHead() row 7, start 4 and length 16, the first row with a body
// run longer than 7. Moving the top of the figure therefore moves hats and headphones as well.
const Grid& frontGuy() {
  static const Grid grid{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "..................................",  // 4
      "..................................",  // 5
      "..................................",  // 6
      "....XXXXXXXXXXXXXXXX..............",  // 7
      "....XXXXXXXXXXXXXXXX..............",  // 8
      "....XXEEXXXXXXXXEEXX..............",  // 9
      "....XXEEXXXXXXXXEEXX..............",  // 10
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 11
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 12
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 13
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 14
      "....XXXXXXXXXXXXXXXX..............",  // 15
      "....XXXXXXXXXXXXXXXX..............",  // 16
      "....XXXXXXXXXXXXXXXX..............",  // 17
      "....XXXXXXXXXXXXXXXX..............",  // 18
      "....XX..XX....XX..XX..............",  // 19
      "....XX..XX....XX..XX..............",  // 20
      "....XX..XX....XX..XX..............",  // 21
      "....XX..XX....XX..XX..............",  // 22
  };
  return grid;
}

// The S strip matters beyond its look: its red, 180 / 255 or about 0.71, is below the 0.78 limit
// in cellsOf(), so findHead() reports the head in row 9 as side-on and headphones get a single
// cup.
const Grid& sideGuy() {
  static const Grid grid{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "..................................",  // 4
      "..................................",  // 5
      "..................................",  // 6
      "..................................",  // 7
      "..................................",  // 8
      "......SSSSXXXXXXXXXXXX............",  // 9
      "......SSSSXXXXXXXXXXXX............",  // 10
      "......SSSSXXXXXXXXXXXX............",  // 11
      "......SSSSXXEEXXXXXXEE............",  // 12
      "......SSSSXXEEXXXXXXEE............",  // 13
      "......SSSSXXXXXXXXXXXX............",  // 14
      "......SSSSXXXXXXXXXXXX............",  // 15
      "......SSSSXXXXXXXXXXXX............",  // 16
      "......SSSSXXXXXXXXXXXX............",  // 17
      "......SSSSXXXXXXXXXXXX............",  // 18
      "......SSSSXXXXXXXXXXXX............",  // 19
      "......SS..XX....XX..XX............",  // 20
      ".....SSS.XXX...XXX.XXX............",  // 21
      ".....SS..XX....XX..XX.............",  // 22
  };
  return grid;
}

const Grid& armchair() {
  // The lambda runs once, so the grid can be filled step by step and still end up const. Ranges
  // are rows first, then columns, with both ends included.
  static const Grid grid = [] {
    Grid chair = blankGrid();
    fill(chair, {4, 4}, {4, 10}, 'D');    // top of the back
    fill(chair, {5, 17}, {3, 11}, 'C');   // back
    // Has to follow the back, whose fill also covers column 3.
    fill(chair, {5, 17}, {3, 3}, 'D');    // back's outer edge
    // The armrest rows come after the back because they overlap it in columns 3 to 6 and must win
    // there.
    fill(chair, {13, 13}, {1, 6}, 'C');   // armrest
    fill(chair, {14, 14}, {1, 6}, 'C');   //
    fill(chair, {15, 15}, {1, 6}, 'D');   // armrest's underside
    fill(chair, {18, 18}, {3, 24}, 'C');  // seat
    fill(chair, {19, 19}, {3, 24}, 'D');  // seat's front edge
    // The legs stand one column in from the seat's ends, at 4 and 23 under a seat from 3 to 24,
    // and reach the last row, 22.
    fill(chair, {20, 22}, {4, 4}, 'D');   // legs
    fill(chair, {20, 22}, {23, 23}, 'D');
    return chair;
  }();
  return grid;
}

}  // namespace pimsel
