#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/DeviceProbes.h"

namespace pimsel {

// Whether an executable path is the assistant's program: it contains one of `markers`.
bool isAssistantPath(std::string_view path, std::span<const std::string_view> markers);

// Whether an executable path is this program: our own executable, or inside our bundle.
bool isOwnProgramPath(std::string_view path, std::string_view ownExecutable);

// Whether any of `paths` is the assistant's program.
bool assistantAmong(std::span<const std::string> paths, std::span<const std::string_view> markers);

// Whether, in order, some path is neither the assistant's program nor ours.
bool someoneElseAmong(std::span<const std::string> paths, std::span<const std::string_view> markers,
                      std::string_view ownExecutable);

// The microphone and speaker probes over the sound server's clients.
bool claudeIsRecording(DeviceProbes& probes);
bool someoneElseHasTheMic(DeviceProbes& probes);
bool somethingIsPlayingSound(DeviceProbes& probes);

}  // namespace pimsel
