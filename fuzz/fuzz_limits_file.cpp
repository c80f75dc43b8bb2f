// The limits file and the desktop usage history: any bytes give an answer or none, every
// answer keeps the promises the usage-limit tracking relies on, and the streaming readers
// agree with a plain reading of the parsed document.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sense/DesktopUsage.h"
#include "sense/LimitsFile.h"
#include "sense/UntrustedJson.h"
#include "sense/Utf8.h"

namespace {

using Json = nlohmann::json;

// A parsed document keeps only the last value of a repeated key, while the streaming readers
// see every value: the two may differ there, and only there.
bool repeatsAKey(std::string_view text) {
  // One set of keys for each object still open, innermost last, so the same key in two different
  // objects is no repeat.
  std::vector<std::set<std::string>> objects;
  bool repeated = false;
  const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& value) {
    if (event == Json::parse_event_t::object_start) objects.emplace_back();
    if (event == Json::parse_event_t::object_end) objects.pop_back();
    if (event == Json::parse_event_t::key &&
        !objects.back().insert(value.get<std::string>()).second)
      repeated = true;
    return true;
  };
  // Passing false turns a parse error into a discarded value instead of an exception; only what
  // the callback saw matters here.
  static_cast<void>(Json::parse(text.begin(), text.end(), watch, false));
  return repeated;
}

// Checks the shape of the whole document before taking anything from it. One field that is not a
// number voids the lot, while an entry merely lacking a field is skipped: {"a":{"used":5}} gives
// an empty list, {"a":{"used":"5"}} gives no answer.
std::optional<std::vector<pimsel::LimitEntry>> limitsFromDocument(std::string_view text) {
  const auto document = pimsel::parseUntrustedJson(text);
  if (!document || !document->is_object()) return std::nullopt;
  for (const auto& [key, limit] : document->items()) {
    if (!limit.is_object()) return std::nullopt;
    for (const auto& [name, value] : limit.items())
      if (!value.is_number()) return std::nullopt;
  }
  std::vector<pimsel::LimitEntry> entries;
  for (const auto& [key, limit] : document->items()) {
    if (!limit.contains("used") || !limit.contains("resets_at")) continue;
    const double resetsAt = limit["resets_at"].get<double>();
    // The range of a signed 64-bit integer; the top is excluded because 2^63 itself does not fit.
    if (!(resetsAt >= -9223372036854775808.0 && resetsAt < 9223372036854775808.0)) continue;
    entries.push_back({key, limit["used"].get<double>(), resetsAt});
  }
  return entries;
}

std::optional<std::map<std::string, double>> usageFromDocument(std::string_view text) {
  const auto document = pimsel::parseUntrustedJson(text);
  if (!document || !document->is_object() || !document->contains("samples")) return std::nullopt;
  const Json& samples = (*document)["samples"];
  if (!samples.is_array() || samples.empty()) return std::nullopt;
  const Json* latest = nullptr;
  double latestOrder = 0;
  for (const Json& sample : samples) {
    if (!sample.is_object()) return std::nullopt;
    const double order =
        sample.contains("t") && sample["t"].is_number() ? sample["t"].get<double>() : 0;
    // Strictly greater, so the first of equals wins: times 5, 9, 9 pick the second sample. The
    // null test takes the first sample even when its time is negative.
    if (!latest || order > latestOrder) {
      latest = &sample;
      latestOrder = order;
    }
  }
  // The array was not empty, so latest is set. When the latest sample has no usage object, no
  // older one is tried.
  if (!latest->contains("u") || !(*latest)["u"].is_object()) return std::nullopt;
  std::map<std::string, double> usage;
  for (const auto& [key, value] : (*latest)["u"].items()) {
    if (!value.is_number()) return std::nullopt;
    usage[key] = value.get<double>();
  }
  return usage;
}

// An empty list and no answer count as different. Entries are compared by position, and the parsed
// document yields them sorted by key, so the streaming reader has to return that order too.
bool same(const std::optional<std::vector<pimsel::LimitEntry>>& a,
          const std::optional<std::vector<pimsel::LimitEntry>>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const auto& x = (*a)[i];
    const auto& y = (*b)[i];
    if (x.key != y.key || x.used != y.used || x.resetsAt != y.resetsAt) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = pimsel::validUtf8({reinterpret_cast<const char*>(data), size});
  // Cleaning text that is already clean must change nothing.
  FUZZ_CHECK(pimsel::validUtf8(text) == text);

  const auto entries = pimsel::parseLimitsFile(text);
  if (entries) {
    for (const pimsel::LimitEntry& entry : *entries) {
      FUZZ_CHECK(std::isfinite(entry.used));
      FUZZ_CHECK(std::isfinite(entry.resetsAt));
      // Forming the window's name must stay within the range of its integer.
      FUZZ_CHECK(!pimsel::limitWindowIdentifier(entry).empty());
    }
  }
  const auto usage = pimsel::latestDesktopUsage(text);
  // The checks above run for any input; only this comparison is skipped for text such as
  // {"a":1,"a":2}.
  if (!repeatsAKey(text)) {
    FUZZ_CHECK(same(entries, limitsFromDocument(text)));
    FUZZ_CHECK(usage == usageFromDocument(text));
  }
  return 0;
}
