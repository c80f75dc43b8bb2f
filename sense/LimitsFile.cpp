#include "sense/LimitsFile.h"

#include <cmath>
#include <cstdint>

#include "sense/UntrustedJson.h"

namespace pimsel {
namespace {

// 2^63: the first double beyond a signed 64-bit integer; -2^63 itself still fits.
constexpr double int64End = 9223372036854775808.0;

bool namesAWindow(double resetsAt) {
  return std::isfinite(resetsAt) && resetsAt >= -int64End && resetsAt < int64End;
}

}  // namespace

std::optional<std::vector<LimitEntry>> parseLimitsFile(std::string_view text) {
  const std::optional<nlohmann::json> document = parseUntrustedJson(text);
  if (!document || !document->is_object()) return std::nullopt;
  for (const auto& [key, limit] : document->items()) {
    if (!limit.is_object()) return std::nullopt;
    for (const auto& [name, value] : limit.items()) {
      if (!value.is_number()) return std::nullopt;
    }
  }
  std::vector<LimitEntry> entries;
  for (const auto& [key, limit] : document->items()) {
    const auto used = limit.find("used");
    const auto resetsAt = limit.find("resets_at");
    if (used == limit.end() || resetsAt == limit.end()) continue;
    LimitEntry entry{key, used->get<double>(), resetsAt->get<double>()};
    if (!std::isfinite(entry.used) || !namesAWindow(entry.resetsAt)) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string limitWindowIdentifier(const LimitEntry& entry) {
  return entry.key + "@" + std::to_string(static_cast<std::int64_t>(entry.resetsAt));
}

}  // namespace pimsel
