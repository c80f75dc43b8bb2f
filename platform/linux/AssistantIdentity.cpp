#include "platform/linux/AssistantIdentity.h"

#include <array>

namespace pimsel {

namespace {

constexpr std::array<std::string_view, 4> markers = {
    "/Claude.app/",
    // A package that unpacks the application into a folder of its own under /opt.
    "/opt/Claude/",
    // Distribution packages: /usr/lib/claude-desktop/, /opt/claude-desktop/ and the
    // /usr/bin/claude-desktop launcher.
    "/claude-desktop",
    // The AppImage, which runs from a mount point named after its file.
    "/.mount_Claude",
};

// Every packaging of the assistant carries its name in one of these.
constexpr std::array<std::string_view, 1> appNames = {"claude"};

}  // namespace

std::span<const std::string_view> assistantPathMarkers() {
  return markers;
}

std::span<const std::string_view> assistantAppNames() {
  return appNames;
}

}  // namespace pimsel
