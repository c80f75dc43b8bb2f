#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceProbes.h"

namespace pimsel {

class DownloadFolder;
class InstallerScan;
class LogindInhibitors;
class PackageKitTransactions;
class PackageLocks;
class PowerDevilInhibitions;
class PulseAudioClients;
class SessionManagerInhibitors;

// Where the probes look; tests point them at trees of their own.
struct DeviceProbePlaces {
  std::filesystem::path powerSupplies = "/sys/class/power_supply";
  // The user's download folder when unset.
  std::optional<std::filesystem::path> downloadFolder;
  // The package managers' lock files when unset.
  std::optional<std::vector<std::filesystem::path>> packageLocks = std::nullopt;
  // The kernel's table of file locks.
  std::filesystem::path lockTable = "/proc/locks";
  // Which names of the download folder are worth keeping; all when unset.
  std::function<bool(std::string_view)> keepDownloadName = {};
};

// The probes on a Linux desktop: the sound server's clients, the idle inhibitors of logind, of
// GNOME's session manager and of KDE's power manager, the package managers' locks, PackageKit's
// transactions, the process list, the download folder and the kernel's power supplies. The sound
// server, the inhibitor lists and the download folder are followed in the background on the default
// GMainContext, so that a probe tick reads memory. Built before the main loop runs; a missing
// service leaves its answers empty and the rest working.
class LinuxDeviceProbes final : public DeviceProbes {
 public:
  LinuxDeviceProbes();
  explicit LinuxDeviceProbes(DeviceProbePlaces places);
  ~LinuxDeviceProbes() override;
  LinuxDeviceProbes(const LinuxDeviceProbes&) = delete;
  LinuxDeviceProbes& operator=(const LinuxDeviceProbes&) = delete;

  std::vector<std::string> audioClients(AudioKind kind) override;
  std::vector<IdleInhibitor> idleInhibitors() override;
  bool installerRunning() override;
  std::span<const std::string> downloadFolderNames() override;
  std::optional<int> batteryPercent() override;
  std::span<const std::string_view> assistantPathMarkers() override;
  std::span<const std::string_view> assistantAppNames() override;
  const std::string& ownExecutable() override;

  // Whether the sound server is connected now; for tests and diagnostics.
  bool soundServerConnected() const;

 private:
  DeviceProbePlaces m_places;
  std::string m_ownExecutable;
  std::unique_ptr<PulseAudioClients> m_sound;
  std::unique_ptr<LogindInhibitors> m_logind;
  std::unique_ptr<SessionManagerInhibitors> m_sessionManager;
  std::unique_ptr<PowerDevilInhibitions> m_powerDevil;
  std::unique_ptr<PackageLocks> m_packageLocks;
  std::unique_ptr<PackageKitTransactions> m_packageKit;
  std::unique_ptr<InstallerScan> m_installers;
  std::unique_ptr<DownloadFolder> m_downloads;
};

}  // namespace pimsel
