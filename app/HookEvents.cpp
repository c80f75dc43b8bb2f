#include "app/HookEvents.h"

#include <array>
#include <string_view>
#include <utility>

#include "app/AssistantSessions.h"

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

// "idle_prompt" is the tool's ordinary "finished, waiting for you" after a Stop: nothing new.
constexpr std::array<Pair, 2> notificationSignals{{
    {"permission_prompt", "attention"},
    {"elicitation_dialog", "question"},
}};

template <std::size_t N>
std::optional<std::string_view> lookUp(const std::array<Pair, N>& table, std::string_view key) {
  for (const auto& [name, signal] : table)
    if (name == key) return signal;
  return std::nullopt;
}

// The string field `name` of `event`, or empty when it is missing or not a string.
std::string_view stringField(const nlohmann::json& event, const char* name) {
  const auto it = event.find(name);
  if (it == event.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

bool isTrue(const nlohmann::json& event, const char* name) {
  const auto it = event.find(name);
  return it != event.end() && it->is_boolean() && it->get<bool>();
}

// The signals of one event, before the session is attached; empty when it means nothing.
std::vector<std::string> signalsFor(const nlohmann::json& event) {
  using Signals = std::vector<std::string>;
  const std::string_view name = stringField(event, "hook_event_name");
  const std::string_view tool = stringField(event, "tool_name");
  const bool isBash = tool == "Bash";
  if (name == "UserPromptSubmit") return {"working"};
  // Every tool event means the assistant goes on, so each also says "working": that ends an
  // alert once the user has answered it, and never the moment it is raised.
  if (name == "PreToolUse") {
    Signals signals{"working"};
    if (const auto signal = lookUp(preToolSignals, tool)) signals.emplace_back(*signal);
    return signals;
  }
  if (name == "PostToolUse") return isBash ? Signals{"working", "passed"} : Signals{"working"};
  if (name == "PostToolUseFailure") {
    // No Stop follows a tool the user interrupted: the turn is over.
    if (isTrue(event, "is_interrupt")) return isBash ? Signals{"failed", "done"} : Signals{"done"};
    return isBash ? Signals{"working", "failed"} : Signals{"working"};
  }
  if (name == "PermissionRequest") return {"attention"};
  if (name == "SubagentStop") return {"agentsback"};
  if (name == "Notification") {
    if (const auto signal = lookUp(notificationSignals, stringField(event, "notification_type")))
      return {std::string(*signal)};
    return {};
  }
  if (name == "Stop" || name == "SessionEnd") return {"done"};
  if (name == "StopFailure" && stringField(event, "error") == "rate_limit") return {"limit"};
  return {};
}

}  // namespace

std::optional<HookAction> hookActionFor(const nlohmann::json& event) {
  if (!event.is_object()) return std::nullopt;
  std::vector<std::string> signals = signalsFor(event);
  if (signals.empty()) return std::nullopt;
  const HookNote note = signals.front() == "limit" ? HookNote::limitHit : HookNote::none;
  // An id the pet would not keep travels as none: the same anonymous session, and the bus
  // never sees text it cannot carry.
  return HookAction{std::move(signals), usableId(stringField(event, "session_id")),
                    usableId(stringField(event, "tool_use_id")), note};
}

}  // namespace pimsel
