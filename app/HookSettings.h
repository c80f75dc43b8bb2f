#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pimsel {

// The shell command the assistant's tool runs for each of the pet's hooks: the absolute path
// of the program in single quotes, then "--hook". None when `program` is not absolute or
// holds a character that single quotes cannot carry safely (a quote or a control character).
std::optional<std::string> hookCommandFor(std::string_view program);

// Whether `command` is a hook command this program wrote, for whichever install of it.
bool isPimselHookCommand(std::string_view command);

// `settings` (the tool's settings object) with the pet's hooks for every event it follows,
// each once, and everything else kept in place; an older copy of them (from another install
// path, say) is replaced. None with a one-line reason in `error` when `settings` is not an
// object or its "hooks" cannot hold them.
std::optional<nlohmann::ordered_json> withPimselHooks(const nlohmann::ordered_json& settings,
                                                      const std::string& command,
                                                      std::string& error);

// `settings` without any hook of this program's; groups, events and the "hooks" object that
// only held them go too. None with a reason in `error` when `settings` is not an object.
std::optional<nlohmann::ordered_json> withoutPimselHooks(const nlohmann::ordered_json& settings,
                                                         std::string& error);

}  // namespace pimsel
