/*
 * Picks one library clip by weighted chance and returns a copy.
 */
#include "clips/RandomIdleMove.h"

#include <array>
#include <cstdint>

namespace pimsel {

Clip randomIdleMove(const ClipLibrary& library, bool night, Random& random) {
  struct Choice {
    const Clip* clip;
    std::uint32_t weight;
  };
  const std::array<Choice, 6> choices{{
      {&library.blink, 26},
      {&library.doubleBlink, 10},
      {&library.lookAround, 16},
      {&library.think, 12},
      {&library.stretch, 8},
      {&library.yawn, night ? 40u : 3u},
  }};
  std::uint32_t total = 0;
  for (const Choice& choice : choices)
    total += choice.weight;

  // Each weight owns a stretch of the draw, by day 0 to 74 and at night 0 to 111. A draw of 30
  // passes blink, leaving 4, which is below 10 and picks doubleBlink.
  std::uint32_t r = random.uniform(total);
  for (const Choice& choice : choices) {
    if (r < choice.weight) return *choice.clip;
    r -= choice.weight;
  }
  // Only a draw outside the range the generator was asked for gets here.
  return library.blink;
}

}  // namespace pimsel
