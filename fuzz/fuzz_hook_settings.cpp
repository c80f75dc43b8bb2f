// The settings merge and unmerge: any settings document the pet accepts gets its hooks and
// status line once however often it is installed, loses exactly them when uninstalled, gives
// the user's status line back, and is written as a document the pet accepts again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/HookSettings.h"
#include "app/SettingsFile.h"
#include "fuzz/FuzzCheck.h"

namespace {

using Json = nlohmann::ordered_json;

const std::string program = "/usr/local/bin/pimsel";

bool holdsAPetHook(const Json& settings) {
  const auto hooks = settings.find("hooks");
  if (hooks == settings.end() || !hooks->is_object()) return false;
  for (const auto& [event, groups] : hooks->items()) {
    if (!groups.is_array()) continue;
    for (const Json& group : groups) {
      const auto list = group.is_object() ? group.find("hooks") : group.end();
      if (list == group.end() || !list->is_array()) continue;
      for (const Json& hook : *list) {
        const auto command = hook.is_object() ? hook.find("command") : hook.end();
        if (command != hook.end() && command->is_string() &&
            pimsel::isPimselHookCommand(command->get_ref<const std::string&>()))
          return true;
      }
    }
  }
  return false;
}

// An event with no hook groups left means what no event means: uninstalling drops the events
// it emptied, and the user's own empty ones count the same.
Json withoutEmptyEvents(Json settings) {
  const auto hooks = settings.find("hooks");
  if (hooks == settings.end() || !hooks->is_object()) return settings;
  for (auto event = hooks->begin(); event != hooks->end();) {
    if (event->is_array() && event->empty())
      event = hooks->erase(event);
    else
      ++event;
  }
  if (hooks->empty()) settings.erase("hooks");
  return settings;
}

bool statusLineIsOurs(const Json& settings) {
  const auto entry = settings.find("statusLine");
  if (entry == settings.end() || !entry->is_object()) return false;
  const auto command = entry->find("command");
  return command != entry->end() && command->is_string() &&
         pimsel::parsePimselStatusLine(command->get_ref<const std::string&>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem;
  const auto settings =
      pimsel::parseSettingsText({reinterpret_cast<const char*>(data), size}, problem);
  if (!settings) {
    FUZZ_CHECK(!problem.empty());
    return 0;
  }
  const std::string command = *pimsel::hookCommandFor(program);
  std::string error;
  const auto removed = pimsel::withoutPimselHooks(*settings, error);
  FUZZ_CHECK(removed.has_value() == settings->is_object());
  if (!removed) return 0;
  FUZZ_CHECK(!holdsAPetHook(*removed));
  FUZZ_CHECK(pimsel::withoutPimselHooks(*removed, error) == *removed);

  const auto installed = pimsel::withPimselHooks(*settings, command, error);
  if (!installed) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(holdsAPetHook(*installed));
  FUZZ_CHECK(pimsel::withPimselHooks(*installed, command, error) == *installed);
  const auto uninstalled = pimsel::withoutPimselHooks(*installed, error);
  FUZZ_CHECK(uninstalled && withoutEmptyEvents(*uninstalled) ==
                                withoutEmptyEvents(*pimsel::withoutPimselHooks(*removed, error)));

  std::string note;
  const Json wired = pimsel::withPimselStatusLine(*installed, program, note);
  FUZZ_CHECK(pimsel::withPimselStatusLine(wired, program, note) == wired);
  FUZZ_CHECK(statusLineIsOurs(wired) || !note.empty());
  if (!statusLineIsOurs(*installed))
    FUZZ_CHECK(pimsel::withoutPimselStatusLine(wired) == *installed);

  // What would be written reads back as the same document.
  const auto written = pimsel::parseSettingsText(wired.dump(2), problem);
  FUZZ_CHECK(written && *written == wired);
  return 0;
}
