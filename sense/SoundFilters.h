#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/DeviceProbes.h"

namespace pimsel {

// Whether an executable path is the assistant's program: it contains one of `markers`.
bool isAssistantPath(std::string_view path, std::span<const std::string_view> markers);

// Whether a program as the probes name it is the assistant's: an executable path with one of
// `markers`, or a sandboxed program one of whose names contains one of `appNames` (lower-case
// words), in any capitals.
bool isAssistantProgram(std::string_view program, std::span<const std::string_view> markers,
                        std::span<const std::string_view> appNames);

// Whether a program is this one: our own executable, inside our bundle, or a sandboxed program
// that gives our name.
bool isOwnProgramPath(std::string_view path, std::string_view ownExecutable);

// Whether any of `programs` is the assistant's.
bool assistantAmong(std::span<const std::string> programs,
                    std::span<const std::string_view> markers,
                    std::span<const std::string_view> appNames = {});

// Whether, in order, some program is neither the assistant's nor ours.
bool someoneElseAmong(std::span<const std::string> programs,
                      std::span<const std::string_view> markers, std::string_view ownExecutable,
                      std::span<const std::string_view> appNames = {});

// The microphone and speaker probes over the sound server's clients.
bool claudeIsRecording(DeviceProbes& probes);
bool someoneElseHasTheMic(DeviceProbes& probes);
bool somethingIsPlayingSound(DeviceProbes& probes);

}  // namespace pimsel
