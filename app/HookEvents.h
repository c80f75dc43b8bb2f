#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pimsel {

// Whether a hook event also leaves the limit-hit note behind before its signal goes out.
enum class HookNote { none, limitHit };

// What one hook event of the assistant's command-line tool asks of the pet.
struct HookAction {
  std::vector<std::string> signals;  // hook signal names, sent in this order
  std::string session;               // the tool's session id; empty: the anonymous session
  std::string toolUseId;             // the tool use the event belongs to; empty for other events
  HookNote note = HookNote::none;
};

// The action for one hook event (the JSON object the tool passes on standard input). None
// when the event means nothing to the pet: an event or notification it does not follow, or
// fields of the wrong type.
std::optional<HookAction> hookActionFor(const nlohmann::json& event);

}  // namespace pimsel
