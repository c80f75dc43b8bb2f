#pragma once

#include <cstdint>

namespace pimsel {

// Random draws. Production draws from the system's secure generator; tests script them.
class Random {
 public:
  virtual ~Random() = default;
  // A whole number drawn uniformly from 0 to upperBound − 1; upperBound is at least 1.
  virtual std::uint32_t uniform(std::uint32_t upperBound) = 0;
  // A real number drawn uniformly from low to high, both ends possible.
  virtual double uniformReal(double low, double high) = 0;
};

}  // namespace pimsel
