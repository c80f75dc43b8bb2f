/*
 * Answers the device probe interface from plain public fields, so a test changes what the pet
 * senses by assigning to them between calls. Nothing is recorded or computed, and only the
 * assistant's path markers and names are fixed.
 */
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceProbes.h"

namespace pimsel::testing {

// Probe answers a test scripts: set the fields, and every call answers from them.
class FakeDeviceProbes : public DeviceProbes {
 public:
  std::vector<std::string> audioClients(AudioKind kind) override {
    return kind == AudioKind::in ? recorders : players;
  }
  std::vector<IdleInhibitor> idleInhibitors() override { return inhibitors; }
  bool installerRunning() override { return installer; }
  // The span views the downloads vector itself, so a test that resizes the vector must not go on
  // using a span fetched earlier.
  std::span<const std::string> downloadFolderNames() override { return downloads; }
  std::optional<int> batteryPercent() override { return battery; }
  std::span<const std::string_view> assistantPathMarkers() override { return m_markers; }
  std::span<const std::string_view> assistantAppNames() override { return m_appNames; }
  const std::string& ownExecutable() override { return ownPath; }

  std::vector<std::string> recorders;
  std::vector<std::string> players;
  std::vector<IdleInhibitor> inhibitors;
  bool installer = false;
  std::vector<std::string> downloads;
  // Empty until a test sets it, which means no battery reading.
  std::optional<int> battery;
  std::string ownPath = "/usr/bin/pimsel";

 private:
  std::array<std::string_view, 2> m_markers = {"/Claude.app/", "/opt/Claude/"};
  std::array<std::string_view, 1> m_appNames = {"claude"};
};

}  // namespace pimsel::testing
