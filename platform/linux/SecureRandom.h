#pragma once

#include "platform/Random.h"

namespace pimsel {

// Draws from the kernel's secure generator (getrandom).
class SecureRandom : public Random {
 public:
  std::uint32_t uniform(std::uint32_t upperBound) override;
  double uniformReal(double low, double high) override;

 private:
  std::uint32_t next();
};

}  // namespace pimsel
