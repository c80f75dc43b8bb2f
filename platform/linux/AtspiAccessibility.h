#pragma once

#include <chrono>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/linux/AtspiTree.h"
#include "platform/linux/BusConnection.h"
#include "platform/linux/EwmhWindows.h"
#include "platform/linux/PeerPause.h"

namespace pimsel {

// Other programs' interfaces over AT-SPI, their windows over the X11 window manager.
//
// AT-SPI has no per-process permission: anyone may read other programs' interfaces once the
// accessibility bus runs and has accessibility switched on. That is what "trusted" means here,
// and asking for trust, like asking the assistant for its whole tree, switches it on. The
// desktop keeps that setting across sessions.
//
// Attribute names map as follows. An application's "AXWindows" are its X11 windows,
// "AXFocusedWindow" the active one, "AXMainWindow" its topmost unminimised one, and
// "AXFocusedUIElement" the element in the focused state. A window's "AXMinimized" and "AXRaise"
// act through the window manager; its other attributes are those of its AT-SPI frame. Roles
// push button and toggle button read "AXButton", check box "AXCheckBox", label and static
// "AXStaticText"; "AXDescription" is the name, "AXHelp" the description, "AXIdentifier" the
// accessible id, "AXDOMIdentifier" and "AXDOMClassList" the toolkit's "id" and "class"
// attributes; "AXPress" is the element's first action.
class AtspiAccessibility final : public Accessibility {
 public:
  // True when org.a11y.Bus answers on the session bus and its org.a11y.Status.IsEnabled is
  // true. Any failure is false, quietly, within about a second; after a call the bus left
  // unanswered it is not asked again for a while, so a hung bus holds the picture still once.
  bool isProcessTrusted() override;
  // Switches IsEnabled on when it is off (starting the accessibility bus if need be).
  bool requestTrust() override;
  AxElement createApplication(int pid) override;
  AxValue axAttribute(const AxElement& element, std::string_view name) override;
  AxResult setAttribute(const AxElement& element, std::string_view name, bool value) override;
  AxResult performAction(const AxElement& element, std::string_view name) override;

  struct ApplicationNode;
  struct WindowNode;
  struct ElementNode;

 private:
  bool connectSessionBus();
  // Whether org.a11y.Bus may be asked now: connected, and not left alone after a timeout.
  bool busAnswers();
  // One call of org.a11y.Status's properties; a timeout leaves the bus alone for a while.
  GVariant* callStatus(const char* method, GVariant* arguments, const GVariantType* replyType,
                       GDBusCallFlags flags, int timeoutMs);
  bool enableAccessibility();
  bool treeReady();
  AtspiRef applicationAccessible(const ApplicationNode& application);
  AtspiRef frameOf(const WindowNode& window);
  AxValue applicationAttribute(const std::shared_ptr<const ApplicationNode>& application,
                               std::string_view name);
  AxValue windowAttribute(const WindowNode& window, std::string_view name);
  AxValue elementAttribute(const AtspiRef& element, std::string_view name);
  AxElement windowElement(const std::shared_ptr<const ApplicationNode>& application,
                          std::optional<WindowId> window);

  ConnectionPtr m_sessionBus;
  // A bus that let a question time out is not asked again for this long.
  PeerPause m_busPause{std::chrono::seconds(10)};
  EwmhWindows m_windows;
  AtspiTree m_tree;
};

}  // namespace pimsel
