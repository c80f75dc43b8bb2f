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
// each once, and everything else kept in place and in its order. A hook of the pet's already
// there (from another install path, say) is brought up to date where it stands, so settings
// that already hold the current hooks come back equal; the pet's hooks on events it no longer
// follows go. None with a one-line reason in `error` when `settings` is not an object or its
// "hooks" cannot hold them.
std::optional<nlohmann::ordered_json> withPimselHooks(const nlohmann::ordered_json& settings,
                                                      const std::string& command,
                                                      std::string& error);

// `settings` without any hook of this program's; groups, events and the "hooks" object that
// only held them go too. None with a reason in `error` when `settings` is not an object.
std::optional<nlohmann::ordered_json> withoutPimselHooks(const nlohmann::ordered_json& settings,
                                                         std::string& error);

// The status-line command for `program`: its path in single quotes, then "--statusline", then,
// when there is one, the user's own status-line command `chained` as one shell word, which
// the pet's status line runs after it. None when the path cannot be quoted safely (see
// `hookCommandFor`) or `chained` holds a NUL, which no shell word carries.
std::optional<std::string> statusLineCommandFor(std::string_view program,
                                                std::optional<std::string_view> chained);

// A status-line command this program wrote, taken apart.
struct PimselStatusLine {
  std::string program;
  std::optional<std::string> chained;
};
std::optional<PimselStatusLine> parsePimselStatusLine(std::string_view command);

// `settings` (an object) with the pet's status line in its "statusLine" entry: added when
// there is none, its program path brought up to date when it is the pet's, and wrapped
// around the user's own command otherwise, which it keeps to run and to give back. When the
// entry is of a shape the pet does not wrap, it stays and `note` says why.
nlohmann::ordered_json withPimselStatusLine(const nlohmann::ordered_json& settings,
                                            std::string_view program, std::string& note);

// `settings` (an object) with the user's status-line entry exactly as it was before
// `withPimselStatusLine`, or none when the pet's was the only one.
nlohmann::ordered_json withoutPimselStatusLine(const nlohmann::ordered_json& settings);

}  // namespace pimsel
