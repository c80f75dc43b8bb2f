/*
 * Builds each folder path from environment variables; an unknown base stays an empty path through
 * each later step.
 */
#include "sense/UserFolders.h"

#include <cstdlib>

namespace pimsel {
namespace {

std::filesystem::path absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // For an empty value, value[0] is the terminating null, so it is refused like a relative one.
  if (!value || value[0] != '/') return {};
  return value;
}

}  // namespace

std::filesystem::path homeFolder() {
  return absoluteFromEnvironment("HOME");
}

std::filesystem::path claudeFolder() {
  const std::filesystem::path home = homeFolder();
  // Appending to an empty path would give the relative ".claude", resolved against the working
  // directory.
  return home.empty() ? home : home / ".claude";
}

std::filesystem::path configFolder() {
  const std::filesystem::path config = absoluteFromEnvironment("XDG_CONFIG_HOME");
  if (!config.empty()) return config;
  const std::filesystem::path home = homeFolder();
  return home.empty() ? home : home / ".config";
}

std::filesystem::path desktopAssistantFolder() {
  const std::filesystem::path config = configFolder();
  return config.empty() ? config : config / "Claude";
}

}  // namespace pimsel
