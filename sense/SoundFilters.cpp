/*
 * Sorts the programs that use the microphone or the speaker into the assistant's, our own and
 * everyone else's. A program is described by one string, either an executable path or a prefix
 * followed by the names of a sandboxed program, and each kind has its own test. The probe
 * functions at the end fetch the current clients and pass them through these tests; with no
 * clients they answer false.
 */
#include "sense/SoundFilters.h"

#include <algorithm>

#include "sense/AsciiCase.h"

namespace pimsel {

namespace {

// A program inside our own bundle, where we are installed as one.
constexpr std::string_view ownBundleMarker = "Pimsel.app";
// The name we give ourselves, should we ever run sandboxed.
constexpr std::string_view ownName = "pimsel";

// Containing a word of the same length means being that word.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text.size() == lowerWord.size() && containsIgnoringCase(text, lowerWord);
}

// The names of a sandboxed program, or none for an executable path.
bool sandboxedNames(std::string_view program, std::string_view& names) {
  // On false, `names` is left as it was, so callers use it only after true.
  if (!program.starts_with(sandboxedProgramPrefix)) return false;
  names = program.substr(sandboxedProgramPrefix.size());
  return true;
}

// Tests the names between slashes one by one until one passes: "a/b" tests "a", then "b". An empty
// list still tests one empty name.
template <typename Test>
bool anyName(std::string_view names, Test test) {
  while (true) {
    const std::size_t slash = names.find('/');
    if (test(names.substr(0, slash))) return true;
    if (slash == names.npos) return false;
    names.remove_prefix(slash + 1);
  }
}

}  // namespace

bool isAssistantPath(std::string_view path, std::span<const std::string_view> markers) {
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view marker) { return path.find(marker) != path.npos; });
}

bool isAssistantProgram(std::string_view program, std::span<const std::string_view> markers,
                        std::span<const std::string_view> appNames) {
  std::string_view names;
  if (!sandboxedNames(program, names)) return isAssistantPath(program, markers);
  return anyName(names, [&](std::string_view name) {
    return std::any_of(appNames.begin(), appNames.end(), [&](std::string_view word) {
      // An empty word is skipped, so it cannot mark a program as the assistant's.
      return !word.empty() && containsIgnoringCase(name, word);
    });
  });
}

bool isOwnProgramPath(std::string_view path, std::string_view ownExecutable) {
  std::string_view names;
  // Our name must match in full, while the assistant's words may be any part of a name: "pimsel
  // helper" is not us.
  if (sandboxedNames(path, names))
    return anyName(names, [](std::string_view name) { return equalsIgnoringCase(name, ownName); });
  // An empty `ownExecutable` means our path is not known and must not match an empty `path`.
  return (!ownExecutable.empty() && path == ownExecutable) ||
         path.find(ownBundleMarker) != path.npos;
}

bool assistantAmong(std::span<const std::string> programs,
                    std::span<const std::string_view> markers,
                    std::span<const std::string_view> appNames) {
  return std::any_of(programs.begin(), programs.end(), [&](const std::string& program) {
    return isAssistantProgram(program, markers, appNames);
  });
}

// Each program is judged alone, so one outsider is enough even while the assistant is also in the
// list.
bool someoneElseAmong(std::span<const std::string> programs,
                      std::span<const std::string_view> markers, std::string_view ownExecutable,
                      std::span<const std::string_view> appNames) {
  return std::any_of(programs.begin(), programs.end(), [&](const std::string& program) {
    return !isAssistantProgram(program, markers, appNames) &&
           !isOwnProgramPath(program, ownExecutable);
  });
}

bool claudeIsRecording(DeviceProbes& probes) {
  return assistantAmong(probes.audioClients(AudioKind::in), probes.assistantPathMarkers(),
                        probes.assistantAppNames());
}

bool someoneElseHasTheMic(DeviceProbes& probes) {
  return someoneElseAmong(probes.audioClients(AudioKind::in), probes.assistantPathMarkers(),
                          probes.ownExecutable(), probes.assistantAppNames());
}

// Same test as for the microphone, but over the output clients: sound from the assistant or from
// us does not count.
bool somethingIsPlayingSound(DeviceProbes& probes) {
  return someoneElseAmong(probes.audioClients(AudioKind::out), probes.assistantPathMarkers(),
                          probes.ownExecutable(), probes.assistantAppNames());
}

}  // namespace pimsel
