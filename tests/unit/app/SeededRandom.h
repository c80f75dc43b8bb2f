#pragma once

#include <cstdint>
#include <random>

#include "platform/Random.h"

namespace pimsel::testing {

// Repeatable draws for tests that run the generators many times over, where scripting each
// draw would tie the test to how many draws every generator makes.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(std::uint32_t seed) : m_engine(seed) {}

  std::uint32_t uniform(std::uint32_t upperBound) override {
    return static_cast<std::uint32_t>(m_engine() % upperBound);
  }
  double uniformReal(double low, double high) override {
    return low + (high - low) * (double(m_engine()) / double(std::mt19937::max()));
  }

 private:
  std::mt19937 m_engine;
};

}  // namespace pimsel::testing
