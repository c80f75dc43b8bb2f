/*
 * Answers attribute, action and trust requests by joining two sources: the X11 window manager for
 * windows, and the AT-SPI tree for what lies inside them. Elements are handed out as application,
 * window or plain nodes, and each request is routed by the node's type. Application and window
 * nodes find their AT-SPI counterpart on first need and then keep it. Before the tree is first
 * used, the session bus must confirm that accessibility is on. A bus question that times out
 * starts a pause, during which further questions fail at once.
 */
#include "platform/linux/AtspiAccessibility.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

#include "platform/linux/AssistantProcesses.h"

namespace pimsel {

// The application running as a process; its AT-SPI element is looked up on first need.
struct AtspiAccessibility::ApplicationNode : AxNode {
  int pid = 0;
  // Empty means not looked up yet; a null reference inside means the lookup yielded nothing, which
  // this node then remembers.
  mutable std::optional<AtspiRef> accessible;
};

// A top-level window: an X11 window where there is one, and the AT-SPI frame showing in it.
struct AtspiAccessibility::WindowNode : AxNode {
  std::shared_ptr<const ApplicationNode> application;
  // None for a window known only through AT-SPI; minimising and raising are then unsupported.
  std::optional<WindowId> window;
  // Empty until first needed, like the application's reference; filled in advance when the window
  // was found through AT-SPI.
  mutable std::optional<AtspiRef> frame;
};

// Any other element of the application's interface.
struct AtspiAccessibility::ElementNode : AxNode {
  AtspiRef accessible;
};

namespace {

// Together the two bounds keep one check under about a second.
constexpr std::chrono::milliseconds connectTimeout{500};
constexpr int callTimeoutMs = 500;
// Switching accessibility on may start the accessibility bus first.
constexpr int enableTimeoutMs = 2000;

// A null reference becomes a null element, so an element node is never built around nothing.
AxElement elementFor(AtspiRef accessible) {
  if (!accessible) return nullptr;
  auto node = std::make_shared<AtspiAccessibility::ElementNode>();
  node->accessible = std::move(accessible);
  return node;
}

// Splits at whitespace of any length, so doubled spaces give no empty words.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    result.push_back(word);
  return result;
}

}  // namespace

// Keeps an open connection and replaces a closed one. A failed attempt leaves the pointer null, so
// the next call tries again.
bool AtspiAccessibility::connectSessionBus() {
  if (m_sessionBus && !g_dbus_connection_is_closed(m_sessionBus.get())) return true;
  std::string ignored;
  m_sessionBus = connectToBus(Bus::session, connectTimeout, ignored);
  return m_sessionBus != nullptr;
}

bool AtspiAccessibility::busAnswers() {
  return !m_busPause.running() && connectSessionBus();
}

// Callers check busAnswers() first, since the connection is used here unchecked. The call consumes
// the floating `arguments`; the reply belongs to the caller and is null on failure. Only a timeout
// starts the pause: an error that comes back promptly costs little, so the next question may go
// out at once.
GVariant* AtspiAccessibility::callStatus(const char* method, GVariant* arguments,
                                         const GVariantType* replyType, GDBusCallFlags flags,
                                         int timeoutMs) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      m_sessionBus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
      method, arguments, replyType, flags, timeoutMs, nullptr, &error);
  if (error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) m_busPause.start();
    g_error_free(error);
  }
  return reply;
}

bool AtspiAccessibility::isProcessTrusted() {
  if (!busAnswers()) return false;
  // A question must not start the accessibility bus as a side effect, hence no auto-start.
  GVariant* reply =
      callStatus("Get", g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                 G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs);
  if (!reply) return false;
  // Unpacking "(v)" hands over a reference of its own, so both the value and the reply must be
  // released. The type is checked first because reading a boolean from another type is an error in
  // GLib.
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool enabled =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return enabled;
}

// Unlike the question in isProcessTrusted(), this call may start the service, hence no flag
// against it and the longer timeout. Any reply counts as success.
bool AtspiAccessibility::enableAccessibility() {
  if (!busAnswers()) return false;
  GVariant* reply = callStatus(
      "Set", g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)),
      nullptr, G_DBUS_CALL_FLAGS_NONE, enableTimeoutMs);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Reads the setting back after switching it on, so that the answer rests on the bus's present
// state and not merely on an accepted request.
bool AtspiAccessibility::requestTrust() {
  if (isProcessTrusted()) return true;
  return enableAccessibility() && isProcessTrusted();
}

// Once the tree runs, the bus is not asked again. Until then trust is checked before start(),
// because the tree makes a single attempt and a start made too early would use it up.
bool AtspiAccessibility::treeReady() {
  if (m_tree.running()) return true;
  // libatspi starts only where it can connect: a failed start cannot be undone.
  return isProcessTrusted() && m_tree.start();
}

AxElement AtspiAccessibility::createApplication(int pid) {
  auto node = std::make_shared<ApplicationNode>();
  node->pid = pid;
  return node;
}

// While the tree is not ready nothing is stored, so a later request on the same node tries again.
// Once it is ready, the first result is kept, null included.
AtspiRef AtspiAccessibility::applicationAccessible(const ApplicationNode& application) {
  if (!application.accessible) {
    if (!treeReady()) return nullptr;
    application.accessible = m_tree.applicationOf(application.pid);
  }
  return *application.accessible;
}

AtspiRef AtspiAccessibility::frameOf(const WindowNode& node) {
  if (!node.frame) {
    AtspiRef application = applicationAccessible(*node.application);
    if (!node.window) {
      node.frame = m_tree.activeFrame(application);
    } else if (m_windows.activeWindow() == node.window) {
      node.frame = m_tree.activeFrame(application);
    } else {
      node.frame = m_tree.frameTitled(application, m_windows.titleOf(*node.window));
    }
  }
  return *node.frame;
}

// Makes no AT-SPI call; the frame is looked up when an attribute or action needs it, so listing
// many windows stays cheap.
AxElement AtspiAccessibility::windowElement(
    const std::shared_ptr<const ApplicationNode>& application, std::optional<WindowId> window) {
  auto node = std::make_shared<WindowNode>();
  node->application = application;
  node->window = window;
  return node;
}

// Applications are cast to a shared pointer because the window nodes made from them keep them
// alive. A null element matches no cast and gives an empty value.
AxValue AtspiAccessibility::axAttribute(const AxElement& element, std::string_view name) {
  if (auto application = std::dynamic_pointer_cast<const ApplicationNode>(element))
    return applicationAttribute(application, name);
  if (const auto* window = dynamic_cast<const WindowNode*>(element.get()))
    return windowAttribute(*window, name);
  if (const auto* node = dynamic_cast<const ElementNode*>(element.get()))
    return elementAttribute(node->accessible, name);
  return {};
}

// Role, parent and the X11 window lists come before the AT-SPI lookup, so they work with
// accessibility switched off. Names not handled here fall through to the application's own AT-SPI
// element.
AxValue AtspiAccessibility::applicationAttribute(
    const std::shared_ptr<const ApplicationNode>& application, std::string_view name) {
  if (name == "AXRole") return std::string("AXApplication");
  if (name == "AXParent") return {};
  if (name == "AXWindows") {
    std::vector<AxElement> windows;
    for (WindowId window : applicationWindows(m_windows, application->pid))
      windows.push_back(windowElement(application, window));
    return windows;
  }
  if (name == "AXFocusedWindow") {
    const std::optional<WindowId> active = m_windows.activeWindow();
    if (!active) {
      // Without a window manager to ask (no X11), AT-SPI still knows the active frame.
      if (!m_windows.clientList().empty()) return {};
      AtspiRef frame = m_tree.activeFrame(applicationAccessible(*application));
      if (!frame) return {};
      // The frame is already known, so it is stored at once and frameOf() has nothing left to
      // search for.
      auto node = std::make_shared<WindowNode>();
      node->application = application;
      node->frame = frame;
      return AxElement(node);
    }
    const std::vector<WindowId> own = applicationWindows(m_windows, application->pid);
    // The active window may belong to another program; this application then has no focused
    // window.
    if (std::find(own.begin(), own.end(), *active) == own.end()) return {};
    return windowElement(application, *active);
  }
  if (name == "AXMainWindow") {
    const std::vector<WindowId> own = applicationWindows(m_windows, application->pid);
    const std::vector<WindowId> stacking = m_windows.stackingOrder();
    // Walks from the end of the list, where the topmost window stands. With the order 5, 8, 9,
    // where 5 and 8 are this application's and 8 is minimised, the answer is 5.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
      if (std::find(own.begin(), own.end(), *it) != own.end() && !m_windows.isMinimised(*it))
        return windowElement(application, *it);
    }
    return {};
  }
  AtspiRef accessible = applicationAccessible(*application);
  if (!accessible) return {};
  if (name == "AXFocusedUIElement") return elementFor(m_tree.focusedIn(accessible));
  return elementAttribute(accessible, name);
}

// Role, parent and minimised state need no frame and are answered first. The parent is the
// application node itself, which keeps the chain upwards within this class's own nodes.
AxValue AtspiAccessibility::windowAttribute(const WindowNode& window, std::string_view name) {
  if (name == "AXRole") return std::string("AXWindow");
  if (name == "AXParent") return AxElement(window.application);
  if (name == "AXMinimized") {
    if (!window.window) return {};
    return m_windows.isMinimised(*window.window);
  }
  AtspiRef frame = frameOf(window);
  if (!frame) return {};
  return elementAttribute(frame, name);
}

AxValue AtspiAccessibility::elementAttribute(const AtspiRef& element, std::string_view name) {
  if (!element) return {};
  if (name == "AXRole") return m_tree.role(element);
  if (name == "AXDescription") return m_tree.name(element);
  if (name == "AXHelp") return m_tree.description(element);
  if (name == "AXIdentifier") return m_tree.identifier(element);
  if (name == "AXRoleDescription") return m_tree.roleDescription(element);
  // Both names read the same attribute table. A class of "button primary" becomes the two words
  // "button" and "primary"; a missing attribute gives an empty value, not an empty string or list.
  if (name == "AXDOMIdentifier" || name == "AXDOMClassList") {
    const std::map<std::string, std::string> attributes = m_tree.attributes(element);
    const auto found = attributes.find(name == "AXDOMIdentifier" ? "id" : "class");
    if (found == attributes.end()) return {};
    if (name == "AXDOMIdentifier") return found->second;
    return words(found->second);
  }
  if (name == "AXChildren") {
    std::vector<AxElement> children;
    for (AtspiRef& child : m_tree.children(element))
      children.push_back(elementFor(std::move(child)));
    return children;
  }
  if (name == "AXParent") {
    // The application is the top: above it lie the other programs.
    if (m_tree.role(element) == "AXApplication") return {};
    return elementFor(m_tree.parent(element));
  }
  return {};
}

// Success for a window means that the request was passed to the window manager, not that the
// window has changed already. For an application only switching on is supported: the setting is
// shared by the whole desktop, so it is not switched off from here.
AxResult AtspiAccessibility::setAttribute(const AxElement& element, std::string_view name,
                                          bool value) {
  if (dynamic_cast<const ApplicationNode*>(element.get())) {
    if (name != "AXManualAccessibility" || !value) return axAttributeUnsupported;
    // Programs built on browsers and on Qt read this switch to decide whether to expose their
    // interface; it is left on when already on.
    return isProcessTrusted() || enableAccessibility() ? axSuccess : axFailure;
  }
  if (const auto* window = dynamic_cast<const WindowNode*>(element.get())) {
    if (name != "AXMinimized" || !window->window) return axAttributeUnsupported;
    if (value) {
      m_windows.minimise(*window->window);
    } else {
      // Restoring goes through activation, so this takes the same path as "AXRaise".
      m_windows.activate(*window->window);
    }
    return axSuccess;
  }
  return element ? axAttributeUnsupported : axInvalidElement;
}

// Windows are handled first because only they know "AXRaise"; without an X11 window that name ends
// as unsupported. "AXPress" on a window or an application goes to its AT-SPI element, which is
// looked up if need be.
AxResult AtspiAccessibility::performAction(const AxElement& element, std::string_view name) {
  if (!element) return axInvalidElement;
  if (const auto* window = dynamic_cast<const WindowNode*>(element.get())) {
    if (name == "AXRaise" && window->window) {
      m_windows.activate(*window->window);
      return axSuccess;
    }
    if (name != "AXPress") return axActionUnsupported;
    AtspiRef frame = frameOf(*window);
    return frame ? m_tree.press(frame) : axActionUnsupported;
  }
  if (name != "AXPress") return axActionUnsupported;
  if (const auto* node = dynamic_cast<const ElementNode*>(element.get()))
    return m_tree.press(node->accessible);
  if (const auto* application = dynamic_cast<const ApplicationNode*>(element.get())) {
    AtspiRef accessible = applicationAccessible(*application);
    return accessible ? m_tree.press(accessible) : axActionUnsupported;
  }
  return axActionUnsupported;
}

}  // namespace pimsel
