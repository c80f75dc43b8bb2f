#pragma once

#include <map>
#include <vector>

#include "render/Color.h"
#include "render/Grid.h"

namespace pimsel {

// Built-in glyphs, each built on first use and shared read-only afterwards.
const Grid& glyphZ();
const Grid& glyphBang();
const Grid& glyphAlert();
const Grid& glyphQuestion();
const Grid& glyphNote();
const Grid& glyphDrop();
const Grid& glyphBattery();
const Grid& sparkle();
const Grid& glyphPartyHat();
const Grid& glyphNightcap();

// Four frames of a growing burst, 5 × 5 each.
const std::vector<Grid>& spinner();

// The six capital letters that spell "SLOW" and "STOP", 3 × 5 each.
const std::map<char, Grid>& letters();

// One square of the confetti shower: position in points and its colour.
struct ConfettiBit {
  double x = 0;
  double y = 0;
  Color color;
};

// The 18 confetti squares, spread by a fixed rule.
const std::vector<ConfettiBit>& confettiBits();

}  // namespace pimsel
