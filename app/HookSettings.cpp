#include "app/HookSettings.h"

#include <array>

namespace pimsel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view hookFlag = " --hook";
constexpr std::string_view programName = "/pimsel";

struct HookedEvent {
  const char* event;
  const char* matcher;  // empty: the event takes no matcher
};

// The tool events the pet follows. The tool's names narrow the start of a tool down to the
// tools the pet acts out, so the others never start a process there; the end of every tool
// counts, since any of them may have waited for the user's permission and goes on now.
constexpr std::array<HookedEvent, 10> hookedEvents{{
    {"UserPromptSubmit", ""},
    {"PreToolUse",
     "Edit|Write|MultiEdit|NotebookEdit|Read|Glob|Grep|WebFetch|WebSearch|Bash|Agent|Task|"
     "AskUserQuestion"},
    {"PostToolUse", ""},
    {"PostToolUseFailure", ""},
    {"PermissionRequest", ""},
    {"SubagentStop", ""},
    {"Notification", ""},
    {"Stop", ""},
    {"StopFailure", ""},
    {"SessionEnd", ""},
}};

bool isPimselHook(const Json& hook) {
  if (!hook.is_object()) return false;
  const auto command = hook.find("command");
  return command != hook.end() && command->is_string() &&
         isPimselHookCommand(command->get_ref<const std::string&>());
}

// Removes the pet's hooks from one event's list of groups; true when any went.
bool removeFromGroups(Json& groups) {
  bool removed = false;
  for (auto group = groups.begin(); group != groups.end();) {
    const auto hooks = group->is_object() ? group->find("hooks") : group->end();
    if (hooks == group->end() || !hooks->is_array()) {
      ++group;
      continue;
    }
    const std::size_t before = hooks->size();
    Json kept = Json::array();
    for (const Json& hook : *hooks)
      if (!isPimselHook(hook)) kept.push_back(hook);
    if (kept.size() == before) {
      ++group;
      continue;
    }
    removed = true;
    if (kept.empty()) {
      group = groups.erase(group);
    } else {
      *hooks = std::move(kept);
      ++group;
    }
  }
  return removed;
}

// Removes the pet's hooks from the "hooks" object; empty lists it leaves behind go too.
void removeFromHooks(Json& hooks) {
  for (auto event = hooks.begin(); event != hooks.end();) {
    if (event->is_array() && removeFromGroups(*event) && event->empty()) {
      event = hooks.erase(event);
    } else {
      ++event;
    }
  }
}

}  // namespace

std::optional<std::string> hookCommandFor(std::string_view program) {
  if (program.empty() || program.front() != '/') return std::nullopt;
  for (const char c : program) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || byte < 0x20 || byte == 0x7f) return std::nullopt;
  }
  return "'" + std::string(program) + "'" + std::string(hookFlag);
}

bool isPimselHookCommand(std::string_view command) {
  if (!command.ends_with(hookFlag)) return false;
  const std::string_view quoted = command.substr(0, command.size() - hookFlag.size());
  if (quoted.size() < 3 || quoted.front() != '\'' || quoted.back() != '\'') return false;
  const std::string_view program = quoted.substr(1, quoted.size() - 2);
  return program.front() == '/' && program.ends_with(programName) &&
         hookCommandFor(program).has_value();
}

std::optional<Json> withPimselHooks(const Json& settings, const std::string& command,
                                    std::string& error) {
  std::optional<Json> result = withoutPimselHooks(settings, error);
  if (!result) return std::nullopt;
  Json& hooks = (*result)["hooks"];
  if (hooks.is_null()) hooks = Json::object();
  if (!hooks.is_object()) {
    error = "\"hooks\" is not a JSON object";
    return std::nullopt;
  }
  for (const HookedEvent& hooked : hookedEvents) {
    Json& groups = hooks[hooked.event];
    if (groups.is_null()) groups = Json::array();
    if (!groups.is_array()) {
      error = std::string("\"hooks\".\"") + hooked.event + "\" is not a JSON array";
      return std::nullopt;
    }
    Json group = Json::object();
    if (*hooked.matcher) group["matcher"] = hooked.matcher;
    group["hooks"] = Json::array(
        {Json{{"type", "command"}, {"command", command}, {"timeout", 5}, {"async", true}}});
    groups.push_back(std::move(group));
  }
  return result;
}

std::optional<Json> withoutPimselHooks(const Json& settings, std::string& error) {
  if (!settings.is_object()) {
    error = "the settings are not a JSON object";
    return std::nullopt;
  }
  Json result = settings;
  const auto hooks = result.find("hooks");
  if (hooks != result.end() && hooks->is_object() && !hooks->empty()) {
    removeFromHooks(*hooks);
    if (hooks->empty()) result.erase(hooks);
  }
  return result;
}

}  // namespace pimsel
