#pragma once

#include <utility>
#include <vector>

namespace pimsel {

// Arm positions. press carries whether the button is held down.
struct Arms {
  enum class Kind { press, down, up, waveUp, waveOut, shrug, tucked };
  Kind kind = Kind::down;
  bool pressing = false;

  static constexpr Arms press(bool pressing) { return Arms{Kind::press, pressing}; }
  static constexpr Arms down() { return Arms{Kind::down}; }
  static constexpr Arms up() { return Arms{Kind::up}; }
  static constexpr Arms waveUp() { return Arms{Kind::waveUp}; }
  static constexpr Arms waveOut() { return Arms{Kind::waveOut}; }
  static constexpr Arms shrug() { return Arms{Kind::shrug}; }
  static constexpr Arms tucked() { return Arms{Kind::tucked}; }

  bool operator==(const Arms&) const = default;
};

enum class Eyes { open, half, closed, happy, wide };

// The object held or shown. Only the payload fields of the kind are used; the factories
// leave the others at their defaults so that equal props compare equal.
struct Prop {
  enum class Kind { sign, battery, book, button, candle, none, box };
  Kind kind = Kind::none;
  bool stop = false;     // sign
  double squeeze = 0;    // sign: board width as a share of the full board
  int value = 0;         // battery level, book phase or candle phase
  bool pressed = false;  // button
  bool glow = false;     // button

  static constexpr Prop sign(bool stop, double squeeze) { return Prop{Kind::sign, stop, squeeze}; }
  static constexpr Prop battery(int level) { return Prop{Kind::battery, false, 0, level}; }
  static constexpr Prop book(int phase) { return Prop{Kind::book, false, 0, phase}; }
  static constexpr Prop button(bool pressed, bool glow) {
    return Prop{Kind::button, false, 0, 0, pressed, glow};
  }
  static constexpr Prop candle(int phase) { return Prop{Kind::candle, false, 0, phase}; }
  static constexpr Prop none() { return Prop{}; }
  static constexpr Prop box() { return Prop{Kind::box}; }

  bool operator==(const Prop&) const = default;
};

// The effect drawn over everything. n is the frame counter of the counted kinds.
struct Extra {
  enum class Kind { z, spark, alert, question, confetti, note, none, bang, sweat, poof };
  Kind kind = Kind::none;
  int n = 0;

  static constexpr Extra z(int n) { return Extra{Kind::z, n}; }
  static constexpr Extra spark(int n) { return Extra{Kind::spark, n}; }
  static constexpr Extra alert(int n) { return Extra{Kind::alert, n}; }
  static constexpr Extra question(int n) { return Extra{Kind::question, n}; }
  static constexpr Extra confetti(int n) { return Extra{Kind::confetti, n}; }
  static constexpr Extra note(int n) { return Extra{Kind::note, n}; }
  static constexpr Extra none() { return Extra{}; }
  static constexpr Extra bang() { return Extra{Kind::bang}; }
  static constexpr Extra sweat() { return Extra{Kind::sweat}; }
  static constexpr Extra poof() { return Extra{Kind::poof}; }

  bool operator==(const Extra&) const = default;
};

// Everything a figure frame shows. The all-default value is the resting figure.
struct Pose {
  double lift = 0;  // points the whole figure is raised
  Arms arms = Arms::down();
  Eyes eyes = Eyes::open;
  double lookX = 0;  // points the eye shapes move right
  double lookY = 0;  // points the eye shapes move down
  Prop prop = Prop::none();
  Extra extra = Extra::none();
  bool hardHat = false;
  bool glasses = false;
  bool yawn = false;
  int step = 0;  // walking phase of the legs

  bool operator==(const Pose&) const = default;
};

// The arm squares of `arms` as (x, y) in units of u relative to the body's top, left arm
// first.
std::vector<std::pair<double, double>> armCells(Arms arms);

}  // namespace pimsel
