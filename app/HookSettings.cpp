#include "app/HookSettings.h"

#include <array>

namespace pimsel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view hookFlag = " --hook";
constexpr std::string_view statusLineFlag = " --statusline";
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

bool isHookedEvent(const std::string& name) {
  for (const HookedEvent& hooked : hookedEvents)
    if (name == hooked.event) return true;
  return false;
}

// Puts the pet's `group` where its first hook in `groups` is and removes its others, so that
// the user's order stays and an install over an equal one changes nothing; appends the group
// when the pet has no hook there yet.
void placeGroup(Json& groups, const Json& group) {
  bool placed = false;
  for (auto at = groups.begin(); at != groups.end();) {
    const auto hooks = at->is_object() ? at->find("hooks") : at->end();
    if (hooks == at->end() || !hooks->is_array()) {
      ++at;
      continue;
    }
    Json kept = Json::array();
    for (const Json& hook : *hooks)
      if (!isPimselHook(hook)) kept.push_back(hook);
    if (kept.size() == hooks->size()) {
      ++at;
      continue;
    }
    if (kept.empty()) {
      // A group of the pet's own: replaced where it stands, or dropped when one came earlier.
      if (!placed) {
        *at = group;
        placed = true;
        ++at;
      } else {
        at = groups.erase(at);
      }
      continue;
    }
    // The user put other hooks beside the pet's: theirs stay, the pet's group follows.
    *hooks = std::move(kept);
    ++at;
    if (!placed) {
      at = std::next(groups.insert(at, group));
      placed = true;
    }
  }
  if (!placed) groups.push_back(group);
}

// `text` as one word for a POSIX shell: in single quotes, each quote written as '\''.
std::string shellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// The text of a word `shellWord` wrote; none for any other spelling.
std::optional<std::string> fromShellWord(std::string_view word) {
  if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') return std::nullopt;
  std::string text;
  const std::string_view inner = word.substr(1, word.size() - 2);
  for (std::size_t at = 0; at < inner.size(); ++at) {
    if (inner[at] != '\'') {
      text += inner[at];
    } else if (inner.substr(at, 4) == "'\\''") {
      text += '\'';
      at += 3;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// The program path of a command that starts with it in single quotes followed by `flag`, and
// what follows the flag; none when the command does not start so.
std::optional<std::pair<std::string_view, std::string_view>> programBefore(std::string_view command,
                                                                           std::string_view flag) {
  if (command.size() < 2 || command.front() != '\'') return std::nullopt;
  const std::size_t close = command.find('\'', 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view program = command.substr(1, close - 1);
  const std::string_view rest = command.substr(close + 1);
  if (!rest.starts_with(flag) || !program.starts_with('/') || !program.ends_with(programName) ||
      !hookCommandFor(program))
    return std::nullopt;
  return std::pair{program, rest.substr(flag.size())};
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
  if (!settings.is_object()) {
    error = "the settings are not a JSON object";
    return std::nullopt;
  }
  Json result = settings;
  Json& hooks = result["hooks"];
  if (hooks.is_null()) hooks = Json::object();
  if (!hooks.is_object()) {
    error = "\"hooks\" is not a JSON object";
    return std::nullopt;
  }
  for (const HookedEvent& hooked : hookedEvents) {
    const auto groups = hooks.find(hooked.event);
    if (groups != hooks.end() && !groups->is_null() && !groups->is_array()) {
      error = std::string("\"hooks\".\"") + hooked.event + "\" is not a JSON array";
      return std::nullopt;
    }
  }
  // Events the pet no longer follows lose its hooks; those it follows get them in place.
  for (auto event = hooks.begin(); event != hooks.end();) {
    if (!isHookedEvent(event.key()) && event->is_array() && removeFromGroups(*event) &&
        event->empty()) {
      event = hooks.erase(event);
    } else {
      ++event;
    }
  }
  for (const HookedEvent& hooked : hookedEvents) {
    Json& groups = hooks[hooked.event];
    if (groups.is_null()) groups = Json::array();
    Json group = Json::object();
    if (*hooked.matcher) group["matcher"] = hooked.matcher;
    group["hooks"] = Json::array(
        {Json{{"type", "command"}, {"command", command}, {"timeout", 5}, {"async", true}}});
    placeGroup(groups, group);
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

std::optional<std::string> statusLineCommandFor(std::string_view program,
                                                std::optional<std::string_view> chained) {
  std::optional<std::string> command = hookCommandFor(program);
  if (!command || (chained && chained->find('\0') != std::string_view::npos)) return std::nullopt;
  command->resize(command->size() - hookFlag.size());
  *command += statusLineFlag;
  if (chained) *command += " " + shellWord(*chained);
  return command;
}

std::optional<PimselStatusLine> parsePimselStatusLine(std::string_view command) {
  const auto parts = programBefore(command, statusLineFlag);
  if (!parts) return std::nullopt;
  PimselStatusLine line{std::string(parts->first), std::nullopt};
  const std::string_view rest = parts->second;
  if (rest.empty()) return line;
  if (rest.front() != ' ') return std::nullopt;
  line.chained = fromShellWord(rest.substr(1));
  if (!line.chained) return std::nullopt;
  return line;
}

Json withPimselStatusLine(const Json& settings, std::string_view program, std::string& note) {
  Json result = settings;
  const auto entry = result.find("statusLine");
  if (entry == result.end()) {
    if (const auto command = statusLineCommandFor(program, std::nullopt))
      result["statusLine"] = Json{{"type", "command"}, {"command", *command}};
    return result;
  }
  const auto command = entry->is_object() ? entry->find("command") : entry->end();
  const auto type = entry->is_object() ? entry->find("type") : entry->end();
  if (command == entry->end() || !command->is_string() || type == entry->end() ||
      *type != "command") {
    note = "its \"statusLine\" entry is not a command, so the status line is left as it is";
    return result;
  }
  const std::string& current = command->get_ref<const std::string&>();
  const std::optional<PimselStatusLine> ours = parsePimselStatusLine(current);
  const std::optional<std::string> wrapped =
      ours ? statusLineCommandFor(program, ours->chained) : statusLineCommandFor(program, current);
  if (!wrapped) {
    note = "its status-line command cannot be carried as a shell word, so it is left as it is";
    return result;
  }
  *command = *wrapped;
  return result;
}

Json withoutPimselStatusLine(const Json& settings) {
  Json result = settings;
  const auto entry = result.find("statusLine");
  if (entry == result.end() || !entry->is_object()) return result;
  const auto command = entry->find("command");
  if (command == entry->end() || !command->is_string()) return result;
  const std::optional<PimselStatusLine> ours =
      parsePimselStatusLine(command->get_ref<const std::string&>());
  if (!ours) return result;
  if (ours->chained) {
    *command = *ours->chained;
  } else {
    result.erase(entry);
  }
  return result;
}

}  // namespace pimsel
