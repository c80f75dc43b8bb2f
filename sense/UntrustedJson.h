#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace pimsel {

// Deeper nesting than this is refused: none of the files read has more than four levels, and
// a document nested thousands deep must not cost a deep recursion when it is used or freed.
inline constexpr int untrustedJsonDepth = 64;

// The JSON document in `text`, for files of free shape; the usage-limit files are read as
// they stream past instead, which costs far less for a large file. None when it is not valid JSON
// (numbers beyond the range of a double are invalid too) or nests deeper than `untrustedJsonDepth`.
// Never throws.
std::optional<nlohmann::json> parseUntrustedJson(std::string_view text);

// Whether brackets in `text` nest deeper than `untrustedJsonDepth` anywhere outside strings;
// for callers that parse the document their own way.
bool nestsTooDeep(std::string_view text);

}  // namespace pimsel
