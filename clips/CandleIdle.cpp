#include "clips/CandleIdle.h"

#include <cstdint>
#include <vector>

#include "clips/FrameMakers.h"
#include "clips/Poses.h"

namespace pimsel {

namespace {

struct Still {
  Pose pose;
  double secs = 0;
};

// The four endings, chosen evenly. The yawn keeps the arms down so the candle stays upright.
const std::vector<std::vector<Still>>& endings() {
  static const std::vector<std::vector<Still>> table{
      {{{.eyes = Eyes::closed}, 0.1}, {rest, 0.3}},
      {{{.lookX = -0.9}, 0.7}, {rest, 0.15}, {{.lookX = 0.9}, 0.7}, {rest, 0.2}},
      {{{.eyes = Eyes::half}, 0.25},
       {{.lift = 1, .eyes = Eyes::closed, .yawn = true}, 0.9},
       {{.eyes = Eyes::closed, .yawn = true}, 0.3},
       {{.eyes = Eyes::half}, 0.6},
       {rest, 0.2}},
      {{{.eyes = Eyes::half}, 1.2}, {rest, 0.3}},
  };
  return table;
}

constexpr int shortestWait = 12;  // frames of standing before the ending
constexpr int extraWaits = 17;    // up to 16 more
constexpr double waitSecs = 0.3;

}  // namespace

Clip candleIdle(Random& random) {
  const int waits = shortestWait + int(random.uniform(extraWaits));
  const auto& ending = endings()[random.uniform(std::uint32_t(endings().size()))];

  Clip clip;
  int flame = 0;
  const auto add = [&](Pose pose, double secs) {
    pose.prop = Prop::candle(flame++ % 3);
    clip.push_back(f(pose, secs));
  };
  for (int i = 0; i < waits; ++i)
    add(rest, waitSecs);
  for (const Still& still : ending)
    add(still.pose, still.secs);
  return clip;
}

}  // namespace pimsel
