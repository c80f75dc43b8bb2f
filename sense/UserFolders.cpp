#include "sense/UserFolders.h"

#include <cstdlib>

namespace pimsel {
namespace {

std::filesystem::path absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  return value;
}

}  // namespace

std::filesystem::path homeFolder() {
  return absoluteFromEnvironment("HOME");
}

std::filesystem::path claudeFolder() {
  const std::filesystem::path home = homeFolder();
  return home.empty() ? home : home / ".claude";
}

std::filesystem::path desktopAssistantFolder() {
  std::filesystem::path config = absoluteFromEnvironment("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::filesystem::path home = homeFolder();
    if (home.empty()) return {};
    config = home / ".config";
  }
  return config / "Claude";
}

}  // namespace pimsel
