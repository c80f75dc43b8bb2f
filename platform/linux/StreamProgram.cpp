#include "platform/linux/StreamProgram.h"

#include <algorithm>

#include "platform/DeviceProbes.h"

namespace pimsel {

StreamNames StreamNames::completedBy(const StreamNames& more) const {
  return StreamNames{
      .appId = appId.empty() ? more.appId : appId,
      .binary = binary.empty() ? more.binary : binary,
      .appName = appName.empty() ? more.appName : appName,
  };
}

std::optional<std::string> sandboxedProgramName(const StreamNames& names) {
  std::string joined;
  for (const std::string* name : {&names.appId, &names.binary, &names.appName}) {
    if (name->empty()) continue;
    if (!joined.empty()) joined += '/';
    // The separator may not appear inside a name.
    std::string cleaned = *name;
    std::replace(cleaned.begin(), cleaned.end(), '/', '_');
    joined += cleaned;
  }
  if (joined.empty()) return std::nullopt;
  return std::string(sandboxedProgramPrefix) + joined;
}

bool processRunsBinary(std::string_view path, std::string_view processName,
                       std::string_view binary) {
  // Without a binary to compare, the process id is all there is to go by.
  if (binary.empty()) return true;
  std::string_view file = path;
  file.remove_prefix(std::min(file.size(), file.rfind('/') + 1));
  if (file == binary) return true;
  // A program started through a link carries the link's name (pw-record for pw-cat); the
  // process name is cut to 15 bytes.
  constexpr std::size_t longestProcessName = 15;
  return !processName.empty() && processName == binary.substr(0, longestProcessName);
}

}  // namespace pimsel
