/*
 * Builds the laptop, alert, reading, button and surfing clips and stores the fixed ones in a
 * ClipLibrary. The laptop clips are cut from the official sequence and its images, so
 * library.officialImages has to be filled before addLaptopAndAlertClips runs; the other clips are
 * made from poses and full grids. Reading, the button and surfing each have an entry and an exit
 * clip to go around a chunk. The button and surfing chunks are built once, while readingChunk
 * makes a new one on each call.
 */
#include "clips/WorkClips.h"

#include <cstddef>
#include <vector>

#include "clips/FrameMakers.h"
#include "clips/OfficialSequence.h"
#include "clips/Repertoire.h"
#include "clips/SceneComposition.h"
#include "clips/SurfScene.h"
#include "render/SceneGrids.h"

namespace pimsel {

namespace {

// The laptop clips are cut where the typing starts and where the lid starts to fold; the
// typing in between is looped from its own three images instead.
constexpr int firstTypingFrame = 10;
// Has to stay one past the last frame listed in makeTyping, which spells out 10, 11 and 12; moving
// a cut alone would drop or repeat frames.
constexpr int firstStowingFrame = 13;

constexpr Pose glassesOn{.glasses = true};
constexpr Pose closedBook{.lookY = 0.6, .prop = Prop::book(-1), .glasses = true};

// Overwrites any prop already in the pose, which is why makeButtonChunk sets its lit button
// directly instead.
constexpr Pose withButton(Pose pose) {
  pose.prop = buttonUp;
  return pose;
}

Clip makeTyping(const std::vector<ImageRef>& officialImages) {
  Clip typing;
  // Indexed without a check, so at least 13 images must be there.
  for (const std::size_t frame : {10u, 11u, 12u})
    typing.push_back({officialImages[frame], tick});
  return typing;
}

Clip makeLaptopAway(const std::vector<ImageRef>& officialImages) {
  return officialClip(sequenceFrom(firstStowingFrame), officialImages) +
         Clip{f({.eyes = Eyes::happy}, 0.6)};
}

Clip makeButtonChunk() {
  Clip clip{f(withButton({.arms = Arms::press(false), .lookX = 0.9}), 0.15)};
  // The button blinks lit and unlit while the figure keeps it pressed.
  for (int i = 0; i < 6; ++i) {
    const bool lit = i % 2 == 0;
    clip.push_back(
        f({.arms = Arms::press(true), .lookX = 0.9, .prop = Prop::button(true, lit)}, 0.3));
  }
  return clip;
}

Clip makePassedHop() {
  Clip clip{f(withButton({}), 0.1)};
  // The lift is back at 0 before the last pose holds for 0.4 s; the whole hop takes 0.9 s.
  for (const double lift : {2, 4, 4, 2, 0})
    clip.push_back(f(withButton({.lift = lift, .arms = Arms::up(), .eyes = Eyes::happy}), 0.08));
  clip.push_back(f(withButton({.eyes = Eyes::happy}), 0.4));
  return clip;
}

Clip makeFailedShrug() {
  const auto shrugging = [](Eyes eyes) {
    return withButton({.arms = Arms::shrug(), .eyes = eyes, .extra = Extra::sweat()});
  };
  return {
      f(withButton({}), 0.1),           f(shrugging(Eyes::half), 0.7),
      f(shrugging(Eyes::closed), 0.12), f(shrugging(Eyes::half), 0.6),
      f(withButton({}), 0.2),
  };
}

// Where the board twinkles into view around the standing figure and out of it again.
Grid boardSparkles(const Grid& figure) {
  return layered({figure, sparkles({{18, 2}, {18, 28}, {14, 30}})});
}

// The figure jumping onto the board or off it, `rows` above where it stands.
Grid onCalmSea(int phase, int rows) {
  return layered({waves(phase), surfboard(0), raised(sideGuy(), rows)});
}

Clip makeSurfIn() {
  // The figure's height goes 0, 8, 5, 4 rows: up over the board, then down onto it, where surfer
  // adds 4 to the bob. The wave phase runs on from 0 to 3 meanwhile.
  return {
      gf(frontGuy(), 0.15),     gf(boardSparkles(frontGuy()), 0.1),
      gf(onCalmSea(0, 0), 0.2), gf(onCalmSea(1, 8), 0.12),
      gf(surfing(2, 1), 0.1),   gf(surfing(3, 0), 0.15),
  };
}

// Sixteen frames hold two full turns of both the 8-phase wave and the 8-frame bob, so a repeat
// from phase 15 back to 0 shows no jump.
Clip makeSurfChunk() {
  Clip clip;
  // The crests travel every frame while the board bobs every four.
  for (int i = 0; i < 16; ++i)
    clip.push_back(gf(surfing(i, (i / 4) % 2), 0.12));
  return clip;
}

Clip makeSurfOut() {
  // Phase 0 carries on from the chunk's last phase, 15, because the waves repeat every 8.
  return {
      gf(onCalmSea(0, 8), 0.12),
      gf(onCalmSea(1, 0), 0.15),
      gf(boardSparkles(sideGuy()), 0.1),
      gf(frontGuy(), 0.15),
  };
}

}  // namespace

Clip alertFrames(bool question) {
  const auto mark = [question](int phase) {
    return question ? Extra::question(phase) : Extra::alert(phase);
  };
  Clip clip;
  for (int hop = 0; hop < 3; ++hop) {
    clip.push_back(f({.eyes = Eyes::wide, .extra = mark(0)}, 0.22));
    clip.push_back(f({.lift = 2, .eyes = Eyes::wide, .extra = mark(1)}, 0.12));
    clip.push_back(f({.eyes = Eyes::wide, .extra = mark(1)}, 0.22));
  }
  clip.push_back(f({.extra = mark(0)}, 1.2));
  clip.push_back(f({.eyes = Eyes::closed, .extra = mark(0)}, 0.1));
  clip.push_back(f({.extra = mark(0)}, 1.2));
  return clip;
}

Clip readingChunk(Random& random) {
  Clip clip{f(readingPose, random.uniformReal(0.8, 1.8))};
  if (random.uniform(4) == 0) {
    Pose blinking = readingPose;
    blinking.eyes = Eyes::closed;
    clip.push_back(f(blinking, 0.1));
    clip.push_back(f(readingPose, 0.5));
  }
  // Book pages 1 to 3 are the turn; closing on readingPose lets the next chunk start from the pose
  // this one ends in.
  for (int page = 1; page <= 3; ++page) {
    Pose turning = readingPose;
    turning.prop = Prop::book(page);
    clip.push_back(f(turning, 0.09));
  }
  clip.push_back(f(readingPose, 0.2));
  return clip;
}

void addLaptopAndAlertClips(ClipLibrary& library) {
  const std::vector<ImageRef>& official = library.officialImages;
  library.laptopOut = officialClip(sequenceBefore(firstTypingFrame), official);
  library.typing = makeTyping(official);
  // Needs typing set just above; its three frames times 12 give 36.
  library.typingChunk = library.typing * 12;
  library.laptopAway = makeLaptopAway(official);
  library.alert = alertFrames(false);
  library.questionAlert = alertFrames(true);
}

void addWorkScenes(ClipLibrary& library) {
  library.readIn = {f(glassesOn, 0.3), f(closedBook, 0.25), f(readingPose, 0.3)};
  // Leaves out the reading pose, which the end of a reading chunk has just shown.
  library.readOut = {f(closedBook, 0.25), f(glassesOn, 0.25)};
  library.buttonIn = {
      f({.extra = Extra::poof()}, 0.12),
      f(withButton({}), 0.2),
      f(withButton({.arms = Arms::press(false), .lookX = 0.9}), 0.2),
  };
  library.buttonChunk = makeButtonChunk();
  library.buttonOut = {f(withButton({}), 0.15), f({.extra = Extra::poof()}, 0.12)};
  library.passedHop = makePassedHop();
  library.failedShrug = makeFailedShrug();
  library.surfIn = makeSurfIn();
  library.surfChunk = makeSurfChunk();
  library.surfOut = makeSurfOut();
}

}  // namespace pimsel
