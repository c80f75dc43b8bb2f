/*
 * Climbs from the focused element to a nearby ancestor, then walks down from there depth first,
 * adding lines to one shared list. Each parent is listed before its children, and the length of
 * that list is also what stops the walk.
 */
#include "sense/ComposerDump.h"

#include <string_view>
#include <utility>

#include "sense/AxLabel.h"

namespace pimsel {
namespace {

// The message box sits a few levels below the part of the window worth showing.
constexpr int levelsAboveFocus = 4;
constexpr std::size_t classesShown = 4;

// Missing or empty attributes leave no gap, so the result never has doubled separators of its own.
std::string joinedTexts(Accessibility& accessibility, const AxElement& element,
                        std::initializer_list<std::string_view> names) {
  std::string joined;
  for (std::string_view name : names) {
    const std::string text = axText(accessibility.axAttribute(element, name));
    if (text.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += text;
  }
  return joined;
}

std::string classList(Accessibility& accessibility, const AxElement& element) {
  const std::vector<std::string> classes =
      axTexts(accessibility.axAttribute(element, "AXDOMClassList"));
  std::string joined;
  for (std::size_t i = 0; i < classes.size() && i < classesShown; ++i) {
    if (i > 0) joined += '.';
    joined += classes[i];
  }
  return joined;
}

// Calls itself for the children, with `depth` counting from the chosen root and setting the
// indentation.
void dump(Accessibility& accessibility, const AxElement& element, int depth,
          std::vector<std::string>& lines) {
  // Checked before any attribute is read, so once the list is full the remaining siblings cost no
  // further queries. As a call adds at most one line, the limit is never passed; elements at depth
  // 13 are still shown, those at 14 are not.
  if (depth > composerDumpMaxDepth || lines.size() >= composerDumpMaxLines) return;
  const std::string roleText = axText(accessibility.axAttribute(element, "AXRole"));
  const std::string role = roleText.empty() ? std::string(1, '?') : roleText;
  const std::string names =
      joinedTexts(accessibility, element, {"AXIdentifier", "AXDOMIdentifier", "AXRoleDescription"});
  const std::string classes = classList(accessibility, element);
  const std::string label =
      firstCharacters(axLabel(accessibility, element), composerDumpLabelCharacters);
  // Empty static texts are the spacing between words; they only make the dump longer.
  if (role != "AXStaticText" || !label.empty()) {
    // The root is indented by two spaces and an element at depth 3 by eight.
    std::string line(2 * std::size_t(depth + 1), ' ');
    line.append(role).append(" [").append(label).append("] ");
    line.append(names).append(" ").append(classes);
    lines.push_back(std::move(line));
  }
  // Children are visited even when their parent got no line, so the indentation can skip a level.
  for (const AxElement& child : axElements(accessibility.axAttribute(element, "AXChildren"))) {
    if (child) dump(accessibility, child, depth + 1, lines);
  }
}

}  // namespace

std::vector<std::string> composerDump(Accessibility& accessibility, const AxElement& application) {
  AxElement root = axElement(accessibility.axAttribute(application, "AXFocusedUIElement"));
  if (!root) return {"  (nothing focused)"};
  // Near the top of the tree there may be fewer ancestors; the last one reached then serves as the
  // root.
  for (int level = 0; level < levelsAboveFocus; ++level) {
    AxElement parent = axElement(accessibility.axAttribute(root, "AXParent"));
    if (!parent) break;
    root = parent;
  }
  std::vector<std::string> lines;
  dump(accessibility, root, 0, lines);
  return lines;
}

}  // namespace pimsel
