#include "platform/linux/PowerSupplies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pimsel {

namespace {

// One attribute of a supply, without its line feed. Attributes are tiny; anything that is not
// a regular file or does not fit is no attribute, and nothing here may block on a FIFO.
std::optional<std::string> attribute(const std::filesystem::path& supply, const char* name) {
  const int fd = ::open((supply / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::array<char, 64> buffer{};
  ssize_t length = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    length = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (length < 0 || static_cast<std::size_t>(length) == buffer.size()) return std::nullopt;
  std::string text(buffer.data(), static_cast<std::size_t>(length));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::optional<std::int64_t> integerAttribute(const std::filesystem::path& supply,
                                             const char* name) {
  const std::optional<std::string> text = attribute(supply, name);
  if (!text || text->empty()) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The current and full capacity of a supply, in the first unit it reports both in, with a
// full capacity of at least 1: energy (µWh), charge (µAh), or the percentage the kernel works
// out itself (out of 100).
std::optional<std::pair<std::int64_t, std::int64_t>> capacities(
    const std::filesystem::path& supply) {
  constexpr std::array<std::pair<const char*, const char*>, 2> pairs = {
      std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}};
  for (const auto& [now, full] : pairs) {
    const auto current = integerAttribute(supply, now);
    const auto maximum = integerAttribute(supply, full);
    if (current && maximum && *maximum >= 1) return std::pair{*current, *maximum};
  }
  if (const auto percent = integerAttribute(supply, "capacity"))
    return std::pair{*percent, std::int64_t{100}};
  return std::nullopt;
}

}  // namespace

std::optional<int> batteryPercent(const std::filesystem::path& root) {
  std::error_code error;
  std::vector<std::filesystem::path> supplies;
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    supplies.push_back(it->path());
  }
  // The kernel lists supplies in no fixed order; their names give one.
  std::sort(supplies.begin(), supplies.end());
  for (const std::filesystem::path& supply : supplies) {
    if (attribute(supply, "scope") == "Device" || attribute(supply, "present") == "0") continue;
    const auto found = capacities(supply);
    if (!found) continue;
    const auto [current, maximum] = *found;
    // A current charge too large to scale is no reading at all.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 100;
    if (current > limit || current < -limit) continue;
    const std::int64_t percent = current * 100 / maximum;
    return static_cast<int>(std::clamp<std::int64_t>(percent, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  }
  return std::nullopt;
}

}  // namespace pimsel
