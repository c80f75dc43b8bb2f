/*
 * Gathers the answers of several separate readers behind one interface. Each reader is built once
 * in the constructor from the configured places and lives as long as this object; the methods
 * mostly forward to one of them. Inhibitors and installer activity have several sources: the first
 * are joined into one list, the second are tried in turn until one says yes.
 */
#include "platform/linux/LinuxDeviceProbes.h"

#include <utility>

#include "platform/linux/AssistantIdentity.h"
#include "platform/linux/DownloadFolder.h"
#include "platform/linux/InstallerScan.h"
#include "platform/linux/LogindInhibitors.h"
#include "platform/linux/PackageKitTransactions.h"
#include "platform/linux/PackageLocks.h"
#include "platform/linux/PowerDevilInhibitions.h"
#include "platform/linux/PowerSupplies.h"
#include "platform/linux/ProcessInfo.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/SessionManagerInhibitors.h"

namespace pimsel {

LinuxDeviceProbes::LinuxDeviceProbes() : LinuxDeviceProbes(DeviceProbePlaces{}) {}

// m_places is declared first in the class and so is built first; the later initializers read it
// because the parameter has been moved from by then.
LinuxDeviceProbes::LinuxDeviceProbes(DeviceProbePlaces places)
    : m_places(std::move(places)),
      m_ownExecutable(ownExecutablePath()),
      m_sound(std::make_unique<PulseAudioClients>()),
      m_logind(std::make_unique<LogindInhibitors>()),
      m_sessionManager(std::make_unique<SessionManagerInhibitors>()),
      m_powerDevil(std::make_unique<PowerDevilInhibitions>()),
      m_packageLocks(std::make_unique<PackageLocks>(
          m_places.packageLocks.value_or(packageManagerLockFiles()), m_places.lockTable)),
      m_packageKit(std::make_unique<PackageKitTransactions>()),
      m_installers(std::make_unique<InstallerScan>()),
      m_downloads(std::make_unique<DownloadFolder>(
          m_places.downloadFolder.value_or(DownloadFolder::userDownloadFolder()),
          m_places.keepDownloadName)) {}

// Defined here, where the readers' types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
LinuxDeviceProbes::~LinuxDeviceProbes() = default;

std::vector<std::string> LinuxDeviceProbes::audioClients(AudioKind kind) {
  return kind == AudioKind::in ? m_sound->recorders() : m_sound->players();
}

std::vector<IdleInhibitor> LinuxDeviceProbes::idleInhibitors() {
  // A copy, so that appending the other lists leaves the logind reader's own list unchanged.
  std::vector<IdleInhibitor> all = m_logind->current();
  for (const std::vector<IdleInhibitor>* more :
       {&m_sessionManager->current(), &m_powerDevil->current()})
    all.insert(all.end(), more->begin(), more->end());
  return all;
}

bool LinuxDeviceProbes::installerRunning() {
  // The process scan last: it costs the most.
  return m_packageLocks->anyHeld() || m_packageKit->changingPackages() ||
         m_installers->installerRunning();
}

std::span<const std::string> LinuxDeviceProbes::downloadFolderNames() {
  return m_downloads->names();
}

std::optional<int> LinuxDeviceProbes::batteryPercent() {
  return pimsel::batteryPercent(m_places.powerSupplies);
}

std::span<const std::string_view> LinuxDeviceProbes::assistantPathMarkers() {
  // The qualifier picks the free function; without it this method would call itself without end.
  return pimsel::assistantPathMarkers();
}

std::span<const std::string_view> LinuxDeviceProbes::assistantAppNames() {
  return pimsel::assistantAppNames();
}

const std::string& LinuxDeviceProbes::ownExecutable() {
  return m_ownExecutable;
}

bool LinuxDeviceProbes::soundServerConnected() const {
  return m_sound->connected();
}

}  // namespace pimsel
