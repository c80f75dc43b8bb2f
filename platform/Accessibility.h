#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pimsel {

// One element of another program's interface: its application, a window, a button. The core
// never looks inside; only the Accessibility that handed an element out can read it.
class AxNode {
 public:
  virtual ~AxNode() = default;
};
using AxElement = std::shared_ptr<const AxNode>;  // null: no element

// What an attribute holds, already taken as one of the kinds the pet reads. A value of any
// other kind, a missing attribute and a failed read are all `std::monostate`.
using AxValue = std::variant<std::monostate, std::string, bool, AxElement, std::vector<AxElement>,
                             std::vector<std::string>>;

// Result codes of setting an attribute or performing an action. They are only ever logged; the
// numbers follow the usual accessibility error codes, so a log reads the same on any desktop.
using AxResult = std::int32_t;
inline constexpr AxResult axSuccess = 0;
inline constexpr AxResult axFailure = -25200;
inline constexpr AxResult axInvalidElement = -25202;
inline constexpr AxResult axCannotComplete = -25204;
inline constexpr AxResult axAttributeUnsupported = -25205;
inline constexpr AxResult axActionUnsupported = -25206;
inline constexpr AxResult axApiDisabled = -25211;

// The desktop's accessibility interface, through which the assistant's window is read and
// driven. Every call blocks until the other program answers or a short timeout passes.
class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // Whether this process may read and act on other programs' interfaces now. Never asks.
  virtual bool isProcessTrusted() = 0;
  // As isProcessTrusted(), but while access is missing the desktop is first asked for it, the
  // way a permission prompt would.
  virtual bool requestTrust() = 0;
  // The element of the application running as process `pid`. Never null: an application
  // that exposes nothing answers every attribute with none.
  virtual AxElement createApplication(int pid) = 0;
  // The value of the attribute `name` ("AXRole", "AXChildren", ...) of `element`, or none.
  virtual AxValue axAttribute(const AxElement& element, std::string_view name) = 0;
  // Sets a boolean attribute ("AXMinimized", "AXManualAccessibility").
  virtual AxResult setAttribute(const AxElement& element, std::string_view name, bool value) = 0;
  // Performs the action `name` ("AXPress", "AXRaise").
  virtual AxResult performAction(const AxElement& element, std::string_view name) = 0;
};

// Readers that take a value as one kind; anything else gives the empty answer.
inline std::string axText(const AxValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? *text : std::string();
}
inline bool axBool(const AxValue& value) {
  const auto* flag = std::get_if<bool>(&value);
  return flag && *flag;
}
inline AxElement axElement(const AxValue& value) {
  const auto* element = std::get_if<AxElement>(&value);
  return element ? *element : nullptr;
}
inline std::vector<AxElement> axElements(const AxValue& value) {
  const auto* elements = std::get_if<std::vector<AxElement>>(&value);
  return elements ? *elements : std::vector<AxElement>();
}
inline std::vector<std::string> axTexts(const AxValue& value) {
  const auto* texts = std::get_if<std::vector<std::string>>(&value);
  return texts ? *texts : std::vector<std::string>();
}

}  // namespace pimsel
