#include "sense/PartialDownloads.h"

#include <algorithm>
#include <array>

namespace pimsel {

namespace {

// Safari, Chromium, Firefox and other downloaders, in the order they are tried.
constexpr std::array<std::string_view, 4> partialEndings = {".download", ".crdownload", ".part",
                                                            ".partial"};

}  // namespace

bool isPartialDownload(std::string_view name) {
  return std::any_of(partialEndings.begin(), partialEndings.end(),
                     [&](std::string_view ending) { return name.ends_with(ending); });
}

bool holdsPartialDownload(std::span<const std::string> names) {
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return isPartialDownload(name); });
}

}  // namespace pimsel
