#include "sense/UntrustedJson.h"

namespace pimsel {

std::optional<nlohmann::json> parseUntrustedJson(std::string_view text) {
  // The parser itself keeps its nesting on the heap; the callback stops the document from
  // being built past the depth limit, so nothing recursive ever sees a deep one.
  bool tooDeep = false;
  const nlohmann::json::parser_callback_t limitDepth =
      [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > untrustedJsonDepth) tooDeep = true;
        return !tooDeep;
      };
  nlohmann::json document =
      nlohmann::json::parse(text.begin(), text.end(), limitDepth, /*allow_exceptions=*/false);
  if (tooDeep || document.is_discarded()) return std::nullopt;
  return document;
}

}  // namespace pimsel
