#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pimsel {

// Whether a hook event also leaves the limit-hit note behind before its signal goes out.
enum class HookNote { none, limitHit };

// What one hook event of the assistant's command-line tool asks of the pet.
struct HookAction {
  std::string signal;  // one of the hook signal names
  HookNote note = HookNote::none;
};

// The action for one hook event (the JSON object the tool passes on standard input). None
// when the event means nothing to the pet: an event, tool or notification it does not
// follow, or fields of the wrong type.
std::optional<HookAction> hookActionFor(const nlohmann::json& event);

}  // namespace pimsel
