/*
 * Turns a Grid character into the colour it paints through one case-sensitive switch, where an
 * empty result means the cell is left unpainted.
 */
#include "render/Palette.h"

namespace pimsel {

std::optional<Color> paletteColor(char ch) {
  switch (ch) {
    case 'X':
      return claudeOrange;
    case 'S':
      return claudeShade;
    case 'L':
      return silver;
    // Both characters give the same ink, so a Grid can tell such cells apart without a visible
    // difference.
    case 'I':
    case 'W':
      return ink;
    case 'P':
      return popcornCream;
    case 'R':
      return bucketRed;
    case 'N':
      return nightNavy;
    case 'C':
      return chairBlue;
    case 'D':
      return chairShadow;
    case 'G':
      return puffGray;
    case 'H':
      return headphoneGray;
    case 'M':
      return partyMagenta;
    case 'Y':
      return hatYellow;
    case 'V':
      return waveBlue;
    case 'B':
      return bookBrown;
    default:
      return std::nullopt;
  }
}

}  // namespace pimsel
