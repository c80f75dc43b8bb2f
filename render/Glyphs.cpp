/*
 * Holds the small pictures and the confetti layout as fixed tables, which the figure painter and
 * word() read through references that stay valid for the rest of the run. Cells marked X take the
 * colour passed to drawGlyph() when there is one; other characters keep their palette colour, and
 * a dot paints nothing.
 */
#include "render/Glyphs.h"

#include "render/Palette.h"

namespace pimsel {

const Grid& glyphZ() {
  static const Grid glyph{"XXXX", "..X.", ".X..", "XXXX"};
  return glyph;
}

const Grid& glyphBang() {
  static const Grid glyph{"X", "X", "X", ".", "X"};
  return glyph;
}

const Grid& glyphAlert() {
  static const Grid glyph{"XX", "XX", "XX", "..", "XX"};
  return glyph;
}

const Grid& glyphQuestion() {
  static const Grid glyph{"XXX", "..X", ".X.", "...", ".X."};
  return glyph;
}

const Grid& glyphNote() {
  static const Grid glyph{"..XX", "..X.", "XXX.", "XX.."};
  return glyph;
}

const Grid& glyphDrop() {
  static const Grid glyph{".V.", "VVV", ".V."};
  return glyph;
}

const Grid& glyphBattery() {
  // The hollow, columns 1 to 6 of rows 1 to 3, is where paintBattery() lays the charge bar;
  // changing its size means changing that code too.
  static const Grid glyph{"IIIIIIII.", "I......II", "I......II", "I......II", "IIIIIIII."};
  return glyph;
}

const Grid& sparkle() {
  static const Grid glyph{".I.", "III", ".I."};
  return glyph;
}

const Grid& glyphPartyHat() {
  static const Grid glyph{"..P..", "..M..", ".YYY.", ".MMM.", "YYYYY", "MMMMM"};
  return glyph;
}

const Grid& glyphNightcap() {
  static const Grid glyph{"..NNN...", ".NNNNN..", "NNNNNNNW", "WWWWWW.."};
  return glyph;
}

const std::vector<Grid>& spinner() {
  // The painter picks a frame with n modulo 4, so there must be at least four.
  static const std::vector<Grid> frames{
      {".....", ".....", "..X..", ".....", "....."},
      {".....", "..X..", ".XXX.", "..X..", "....."},
      {"..X..", "..X..", "XXXXX", "..X..", "..X.."},
      {"X.X.X", ".XXX.", "XXXXX", ".XXX.", "X.X.X"},
  };
  return frames;
}

const std::map<char, Grid>& letters() {
  // word() reads five rows from every letter without checking, so a new entry needs all five.
  static const std::map<char, Grid> table{
      {'S', {"XXX", "X..", "XXX", "..X", "XXX"}}, {'L', {"X..", "X..", "X..", "X..", "XXX"}},
      {'O', {"XXX", "X.X", "X.X", "X.X", "XXX"}}, {'W', {"X.X", "X.X", "XXX", "XXX", "X.X"}},
      {'T', {"XXX", ".X.", ".X.", ".X.", ".X."}}, {'P', {"XXX", "X.X", "XXX", "X..", "X.."}},
  };
  return table;
}

const std::vector<ConfettiBit>& confettiBits() {
  static const std::vector<ConfettiBit> bits = [] {
    const Color cycle[] = {claudeOrange, batteryGreen, chairBlue, hatYellow, systemPink, ink};
    std::vector<ConfettiBit> result;
    for (int i = 0; i < 18; ++i) {
      // Co-prime steps scatter the squares over the width without visible columns.
      result.push_back(ConfettiBit{double((23 * i) % 41), double((7 * i) % 12 - 8), cycle[i % 6]});
    }
    return result;
  }();
  return bits;
}

}  // namespace pimsel
