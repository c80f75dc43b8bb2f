#pragma once

namespace pimsel {

// What the computer is doing besides the assistant: who uses the microphone and the
// speakers, video that keeps the display awake, downloads and installers, the battery.
// FIXME: the probes' questions.
class DeviceProbes {
 public:
  virtual ~DeviceProbes() = default;
};

}  // namespace pimsel
