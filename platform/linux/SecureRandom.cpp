#include "platform/linux/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <limits>
#include <random>

namespace pimsel {

std::uint32_t SecureRandom::next() {
  std::uint32_t value = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t got = getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    if (got < 0 && errno != EINTR) break;
  }
  // Only a kernel without getrandom gets here; the pet's draws are not security-critical.
  static std::random_device fallback;
  return fallback();
}

std::uint32_t SecureRandom::uniform(std::uint32_t upperBound) {
  if (upperBound <= 1) return 0;
  // Reject the short top range so that every result is equally likely.
  const std::uint32_t floor = static_cast<std::uint32_t>(-upperBound) % upperBound;
  for (;;) {
    const std::uint32_t value = next();
    if (value >= floor) return value % upperBound;
  }
}

double SecureRandom::uniformReal(double low, double high) {
  const double unit =
      static_cast<double>(next()) / static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  return low + (high - low) * unit;
}

}  // namespace pimsel
