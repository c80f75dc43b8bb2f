#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "platform/Random.h"

namespace pimsel::testing {

// Random draws that a test scripts in advance. Running out of scripted draws, or a draw out
// of the caller's range, fails the test instead of inventing a value.
class ScriptedRandom : public Random {
 public:
  ScriptedRandom& willDraw(std::uint32_t value) {
    m_whole.push_back(value);
    return *this;
  }
  ScriptedRandom& willDrawReal(double value) {
    m_real.push_back(value);
    return *this;
  }

  std::uint32_t uniform(std::uint32_t upperBound) override {
    lastUpperBound = upperBound;
    if (m_whole.empty()) {
      ADD_FAILURE() << "unscripted uniform(" << upperBound << ")";
      return 0;
    }
    const std::uint32_t value = m_whole.front();
    m_whole.pop_front();
    EXPECT_LT(value, upperBound) << "scripted draw outside 0.." << upperBound - 1;
    return value;
  }

  double uniformReal(double low, double high) override {
    lastLow = low;
    lastHigh = high;
    if (m_real.empty()) {
      ADD_FAILURE() << "unscripted uniformReal(" << low << ", " << high << ")";
      return low;
    }
    const double value = m_real.front();
    m_real.pop_front();
    EXPECT_GE(value, low);
    EXPECT_LE(value, high);
    return value;
  }

  bool exhausted() const { return m_whole.empty() && m_real.empty(); }

  std::uint32_t lastUpperBound = 0;
  double lastLow = 0;
  double lastHigh = 0;

 private:
  std::deque<std::uint32_t> m_whole;
  std::deque<double> m_real;
};

}  // namespace pimsel::testing
