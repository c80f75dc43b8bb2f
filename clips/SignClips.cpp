#include "clips/SignClips.h"

#include <array>
#include <cstddef>
#include <vector>

#include "clips/FrameMakers.h"
#include "clips/Repertoire.h"

namespace pimsel {

namespace {

// The fast frames of popping up, ducking down and turning the sign.
constexpr double snap = 0.07;

// Two jumps, shared by both parties.
constexpr std::array<double, 10> hopLifts{2, 4, 4, 2, 0, 2, 4, 4, 2, 0};

Pose lifted(Pose pose, double lift) {
  pose.lift = lift;
  return pose;
}

Clip atLifts(const Pose& pose, const std::vector<double>& lifts) {
  Clip clip;
  for (const double lift : lifts)
    clip.push_back(f(lifted(pose, lift), snap));
  return clip;
}

// One side of the sign at one width while it turns.
struct SignSide {
  bool stop = false;
  double squeeze = 1.0;
};

// The board narrows to an edge and widens again showing its other side. Each side keeps the
// face that goes with it: wide eyes only once "STOP" shows.
Clip signFlip(const std::vector<SignSide>& sides) {
  Clip clip;
  for (const SignSide& side : sides) {
    Pose pose = side.stop ? stopPose() : slowPose();
    pose.prop = Prop::sign(side.stop, side.squeeze);
    clip.push_back(f(pose, snap));
  }
  return clip;
}

Clip makeSlowSign() {
  return popUp(slowPose()) + signBob(slowPose(), 4) + Clip{f(slowPose(), 0.5)} +
         duckDown(slowPose());
}

// Always shows "SLOW" first, so the step up to "STOP" reads as a warning getting worse.
Clip makeStopSign() {
  const Clip turn = signFlip({{false, 0.5}, {false, 0.15}, {true, 0.15}, {true, 0.5}});
  return popUp(slowPose()) + Clip{f(slowPose(), 0.5)} + turn + Clip{f(stopPose(), 0.3)} +
         signBob(stopPose(), 5) + duckDown(stopPose());
}

// Two jumps in a shower of confetti, with `held` in the hands.
Clip hops(Prop held) {
  Clip clip;
  for (std::size_t i = 0; i < hopLifts.size(); ++i) {
    const Pose jump{.lift = hopLifts[i],
                    .arms = Arms::up(),
                    .eyes = Eyes::happy,
                    .prop = held,
                    .extra = Extra::confetti(int(i))};
    clip.push_back(f(jump, 0.1));
  }
  return clip;
}

// The battery fills while the pet stares, then it jumps for joy and lands under the last of
// the confetti.
Clip makeResetParty() {
  constexpr int full = 6;
  Clip clip{f({.eyes = Eyes::wide, .prop = Prop::battery(0)}, 0.5)};
  for (int level = 1; level <= full; ++level)
    clip.push_back(f({.eyes = Eyes::wide, .prop = Prop::battery(level)}, 0.12));
  clip.push_back(f({.eyes = Eyes::happy, .prop = Prop::battery(full)}, 0.3));
  clip = clip + hops(Prop::battery(full));
  clip.push_back(
      f({.eyes = Eyes::happy, .prop = Prop::battery(full), .extra = Extra::confetti(10)}, 0.5));
  return clip;
}

// The party hat is the outfit's business; the clip only jumps.
Clip makeBirthdayParty() {
  Clip clip = hops(Prop::none());
  clip.push_back(f({.eyes = Eyes::happy, .extra = Extra::confetti(10)}, 0.6));
  return clip;
}

}  // namespace

Pose slowPose() {
  return {.arms = Arms::waveOut(), .prop = Prop::sign(false, 1.0), .hardHat = true};
}

Pose stopPose() {
  return {
      .arms = Arms::waveOut(), .eyes = Eyes::wide, .prop = Prop::sign(true, 1.0), .hardHat = true};
}

Clip popUp(const Pose& pose) {
  return atLifts(pose, {-20, -12, -4, 1.5});
}

Clip duckDown(const Pose& pose) {
  return atLifts(pose, {-4, -12, -20});
}

Clip signBob(const Pose& pose, int times) {
  if (times <= 0) return {};
  const Clip bob{f(pose, 0.35), f(lifted(pose, 1.0), 0.35)};
  return bob * std::size_t(times);
}

void addSignsAndParties(ClipLibrary& library) {
  library.slowSign = makeSlowSign();
  library.stopSign = makeStopSign();
  library.resetParty = makeResetParty();
  library.birthdayParty = makeBirthdayParty();
}

}  // namespace pimsel
