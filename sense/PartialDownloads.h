#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pimsel {

// Whether a name in the download folder is a download still in progress: browsers give it
// one of a few endings until it completes. Case matters.
bool isPartialDownload(std::string_view name);

// Whether any of the names is a partial download.
bool holdsPartialDownload(std::span<const std::string> names);

}  // namespace pimsel
