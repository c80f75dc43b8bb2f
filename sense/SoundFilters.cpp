#include "sense/SoundFilters.h"

#include <algorithm>

namespace pimsel {

namespace {

// A program inside our own bundle, where we are installed as one.
constexpr std::string_view ownBundleMarker = "Pimsel.app";

}  // namespace

bool isAssistantPath(std::string_view path, std::span<const std::string_view> markers) {
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view marker) { return path.find(marker) != path.npos; });
}

bool isOwnProgramPath(std::string_view path, std::string_view ownExecutable) {
  return (!ownExecutable.empty() && path == ownExecutable) ||
         path.find(ownBundleMarker) != path.npos;
}

bool assistantAmong(std::span<const std::string> paths, std::span<const std::string_view> markers) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& path) { return isAssistantPath(path, markers); });
}

bool someoneElseAmong(std::span<const std::string> paths, std::span<const std::string_view> markers,
                      std::string_view ownExecutable) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
    return !isAssistantPath(path, markers) && !isOwnProgramPath(path, ownExecutable);
  });
}

bool claudeIsRecording(DeviceProbes& probes) {
  return assistantAmong(probes.audioClients(AudioKind::in), probes.assistantPathMarkers());
}

bool someoneElseHasTheMic(DeviceProbes& probes) {
  return someoneElseAmong(probes.audioClients(AudioKind::in), probes.assistantPathMarkers(),
                          probes.ownExecutable());
}

bool somethingIsPlayingSound(DeviceProbes& probes) {
  return someoneElseAmong(probes.audioClients(AudioKind::out), probes.assistantPathMarkers(),
                          probes.ownExecutable());
}

}  // namespace pimsel
