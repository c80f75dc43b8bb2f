#include "sense/DesktopUsage.h"

#include <cmath>

#include "sense/UntrustedJson.h"

namespace pimsel {
namespace {

double orderOf(const nlohmann::json& sample) {
  const auto t = sample.find("t");
  if (t == sample.end() || !t->is_number()) return 0;
  const double order = t->get<double>();
  return std::isfinite(order) ? order : 0;
}

}  // namespace

std::optional<std::map<std::string, double>> latestDesktopUsage(std::string_view text) {
  const std::optional<nlohmann::json> document = parseUntrustedJson(text);
  if (!document || !document->is_object()) return std::nullopt;
  const auto samples = document->find("samples");
  if (samples == document->end() || !samples->is_array() || samples->empty()) return std::nullopt;
  const nlohmann::json* latest = nullptr;
  double latestOrder = 0;
  for (const nlohmann::json& sample : *samples) {
    if (!sample.is_object()) return std::nullopt;
    const double order = orderOf(sample);
    if (!latest || order > latestOrder) {
      latest = &sample;
      latestOrder = order;
    }
  }
  const auto usage = latest->find("u");
  if (usage == latest->end() || !usage->is_object()) return std::nullopt;
  std::map<std::string, double> used;
  for (const auto& [key, value] : usage->items()) {
    if (!value.is_number()) return std::nullopt;
    used[key] = value.get<double>();
  }
  return used;
}

}  // namespace pimsel
