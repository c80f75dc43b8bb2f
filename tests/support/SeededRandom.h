#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "platform/Random.h"

namespace pimsel::testing {

// Draws that run freely but repeat exactly for the same seed, so a long run that goes wrong
// can be replayed.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed) : m_engine(seed) {}

  std::uint32_t uniform(std::uint32_t upperBound) override {
    if (upperBound <= 1) return 0;
    // The distribution rejects the engine's surplus values instead of folding them over, so
    // no result is favoured.
    return std::uniform_int_distribution<std::uint32_t>(0, upperBound - 1)(m_engine);
  }

  double uniformReal(double low, double high) override {
    const double unit = std::generate_canonical<double, 53>(m_engine);
    // Rounding may land a hair past either end; the promise is the closed range.
    return std::clamp(low + (high - low) * unit, low, high);
  }

 private:
  std::mt19937_64 m_engine;
};

}  // namespace pimsel::testing
