#pragma once

#include <filesystem>
#include <optional>

namespace pimsel {

// The charge in percent of the first power supply under `root` (the kernel's
// /sys/class/power_supply, or a tree a test builds) that reports both its current and its
// full capacity: current × 100 / full, truncated. Supplies are taken in the order of their
// names; peripherals that report a battery of their own (mice, headsets) and empty battery
// bays are no power source of this computer and are skipped. None without such a supply.
std::optional<int> batteryPercent(const std::filesystem::path& root);

}  // namespace pimsel
