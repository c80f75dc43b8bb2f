#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pimsel {

// What the pet takes from one status-line update of the assistant's command-line tool.
struct StatusLineReading {
  // The limits file's new content, {"five_hour": {"used": 42.0, "resets_at": 1767225600}, …};
  // none when the update holds no usable "rate_limits", so the file keeps what it has.
  std::optional<nlohmann::json> limits;
  // One line for the tool to show: the model's name and each window's used share.
  std::string text;
};

// `update` is the JSON object the tool passes on standard input. Windows without a number
// "used_percentage" or a "resets_at" (seconds since 1970, or an ISO-8601 date and time) are
// left out.
StatusLineReading readStatusLine(const nlohmann::json& update);

// Seconds since 1970 of an ISO-8601 date and time such as "2026-01-01T00:00:00Z",
// "2026-01-01T05:30:00.123+05:30" or "2026-01-01 00:00:00" (UTC when no offset is given).
std::optional<long long> parseIsoInstant(std::string_view text);

}  // namespace pimsel
