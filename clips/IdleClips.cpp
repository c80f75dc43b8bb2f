/*
 * Builds the idle and sleep clips as lists of timed poses, each drawn into a new image by f. Poses
 * name only the fields that differ from the resting figure, so an omitted field falls back to its
 * default. The two entry points at the end store the results in the library. addIdleMoves has to
 * run first, because the waking clip is completed with the double blink already stored there.
 */
#include "clips/IdleClips.h"

#include <array>

#include "clips/FrameMakers.h"
#include "clips/Poses.h"
#include "render/FigureRenderer.h"

namespace pimsel {

namespace {

constexpr Pose eyes(Eyes shape) {
  return Pose{.eyes = shape};
}

// The closed-eye frame keeps lookX at 0.9, so the blink happens within the second glance and the
// gaze does not jump back to the middle.
Clip makeLookAround() {
  return {
      f({.lookX = -0.9}, 0.7), f(rest, 0.15),
      f({.lookX = 0.9}, 0.7),  f({.eyes = Eyes::closed, .lookX = 0.9}, 0.08),
      f({.lookX = 0.9}, 0.3),  f(rest, 0.1),
  };
}

Clip makeWave() {
  Clip clip;
  // Each swing draws its own images, like every frame of a clip made frame by frame.
  for (int swing = 0; swing < 3; ++swing) {
    clip.push_back(f({.arms = Arms::waveUp()}, 0.16));
    clip.push_back(f({.arms = Arms::waveOut()}, 0.16));
  }
  clip.push_back(f({.arms = Arms::waveUp(), .eyes = Eyes::happy}, 0.4));
  return clip;
}

// The top of the jump is two equal frames of 0.09, so the figure hangs there for 0.18 seconds
// against 0.07 on the way up and down.
Clip makeCheer() {
  return {
      f({.lift = 2, .arms = Arms::up()}, 0.07),
      f({.lift = 4, .arms = Arms::up(), .eyes = Eyes::happy}, 0.09),
      f({.lift = 4, .arms = Arms::up(), .eyes = Eyes::happy}, 0.09),
      f({.lift = 2, .arms = Arms::up()}, 0.07),
      f(rest, 0.1),
      f(eyes(Eyes::closed), 0.08),
      f(rest, 0.1),
      f(eyes(Eyes::closed), 0.08),
  };
}

Clip makeStretch() {
  return {
      f({.arms = Arms::up(), .eyes = Eyes::closed}, 0.5),
      f({.lift = 1, .arms = Arms::up(), .eyes = Eyes::closed}, 0.6),
      f({.arms = Arms::up(), .eyes = Eyes::closed}, 0.2),
      f(eyes(Eyes::half), 0.4),
      f(rest, 0.1),
  };
}

// Gazing up at a spinner that grows and shrinks, then a happy idea.
Clip makeThink() {
  constexpr std::array<int, 6> pulse{0, 1, 2, 3, 2, 1};
  Clip clip;
  // Fourteen frames run through the six pulse sizes twice and then start a third round with 0 and
  // 1, so the happy frame's size 3 arrives as a sudden burst.
  for (std::size_t i = 0; i < 14; ++i)
    clip.push_back(
        f({.lookX = 0.8, .lookY = -0.6, .extra = Extra::spark(pulse[i % pulse.size()])}, 0.12));
  clip.push_back(f({.eyes = Eyes::happy, .extra = Extra::spark(3)}, 0.5));
  return clip;
}

Clip makeCurlUp() {
  return {
      f(eyes(Eyes::half), 0.2),
      f({.lift = -1.5, .arms = Arms::tucked(), .eyes = Eyes::closed}, 0.2),
      f(curledUp, 0.3),
  };
}

Clip makeCurledSnooze() {
  // Both start as copies of curledUp, so the body keeps still through the loop and only the extra
  // changes.
  Pose dreaming = curledUp;
  Pose deepDreaming = curledUp;
  dreaming.extra = Extra::z(1);
  deepDreaming.extra = Extra::z(2);
  return {f(curledUp, 1.0), f(dreaming, 1.0), f(deepDreaming, 1.2)};
}

Clip makeYawn() {
  return {
      f(eyes(Eyes::half), 0.25),
      f({.lift = 1, .arms = Arms::up(), .eyes = Eyes::closed, .yawn = true}, 0.9),
      f({.eyes = Eyes::closed, .yawn = true}, 0.3),
      f(eyes(Eyes::half), 0.6),
      f(rest, 0.1),
  };
}

Clip makeSnooze() {
  return {
      f(eyes(Eyes::closed), 0.8),
      f({.eyes = Eyes::closed, .extra = Extra::z(1)}, 0.8),
      f({.eyes = Eyes::closed, .extra = Extra::z(2)}, 1.0),
      f({.eyes = Eyes::closed, .extra = Extra::z(2)}, 0.6),
  };
}

Clip makeWake(const Clip& doubleBlink) {
  const Clip startled{
      f({.eyes = Eyes::wide, .extra = Extra::bang()}, 0.45),
      f({.lift = 3, .arms = Arms::up(), .eyes = Eyes::wide, .extra = Extra::bang()}, 0.12),
      f({.lift = 1, .arms = Arms::up(), .eyes = Eyes::wide}, 0.1),
      f(rest, 0.15),
  };
  // Joining copies doubleBlink's frames behind the startled ones; the library's own clip stays as
  // it was.
  return startled + doubleBlink;
}

}  // namespace

void addIdleMoves(ClipLibrary& library) {
  library.restImage = draw(rest);
  library.blink = {f(eyes(Eyes::closed), 0.1)};
  library.doubleBlink = {f(eyes(Eyes::closed), 0.08), f(rest, 0.12), f(eyes(Eyes::closed), 0.08)};
  library.lookAround = makeLookAround();
  library.wave = makeWave();
  library.cheer = makeCheer();
  library.stretch = makeStretch();
  library.think = makeThink();
}

void addSleepClips(ClipLibrary& library) {
  library.curlUp = makeCurlUp();
  library.curledSnooze = makeCurledSnooze();
  library.yawn = makeYawn();
  library.snooze = makeSnooze();
  library.wake = makeWake(library.doubleBlink);
}

}  // namespace pimsel
