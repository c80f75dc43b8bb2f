#include "app/HookEvents.h"

#include <array>
#include <string_view>
#include <utility>

namespace pimsel {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Tools the pet acts out while the assistant is about to use them.
constexpr std::array<Pair, 13> preToolSignals{{
    {"Edit", "type"},
    {"Write", "type"},
    {"MultiEdit", "type"},
    {"NotebookEdit", "type"},
    {"Read", "read"},
    {"Glob", "read"},
    {"Grep", "read"},
    {"WebFetch", "surf"},
    {"WebSearch", "surf"},
    {"Bash", "command"},
    {"Agent", "agents"},
    {"Task", "agents"},
    {"AskUserQuestion", "question"},
}};

constexpr std::array<Pair, 3> notificationSignals{{
    {"permission_prompt", "attention"},
    {"elicitation_dialog", "question"},
    {"idle_prompt", "question"},
}};

template <std::size_t N>
std::optional<HookAction> lookUp(const std::array<Pair, N>& table, std::string_view key) {
  for (const auto& [name, signal] : table)
    if (name == key) return HookAction{std::string(signal)};
  return std::nullopt;
}

// The string field `name` of `event`, or empty when it is missing or not a string.
std::string_view stringField(const nlohmann::json& event, const char* name) {
  const auto it = event.find(name);
  if (it == event.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

std::optional<HookAction> hookActionFor(const nlohmann::json& event) {
  if (!event.is_object()) return std::nullopt;
  const std::string_view name = stringField(event, "hook_event_name");
  const std::string_view tool = stringField(event, "tool_name");
  if (name == "UserPromptSubmit") return HookAction{"working"};
  if (name == "PreToolUse") return lookUp(preToolSignals, tool);
  if (name == "PostToolUse" && tool == "Bash") return HookAction{"passed"};
  if (name == "PostToolUseFailure" && tool == "Bash") return HookAction{"failed"};
  if (name == "SubagentStop") return HookAction{"agentsback"};
  if (name == "Notification")
    return lookUp(notificationSignals, stringField(event, "notification_type"));
  if (name == "Stop") return HookAction{"done"};
  if (name == "StopFailure" && stringField(event, "error") == "rate_limit")
    return HookAction{"limit", HookNote::limitHit};
  return std::nullopt;
}

}  // namespace pimsel
