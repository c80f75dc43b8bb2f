#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/linux/PeerPause.h"

// libatspi's object type, declared here so that users of this header need no AT-SPI headers.
struct _AtspiAccessible;

namespace pimsel {

// A reference to an AT-SPI object of another program.
using AtspiRef = std::shared_ptr<_AtspiAccessible>;

// Reads and presses other programs' interface elements over AT-SPI. libatspi is started on
// first use, once the caller knows the accessibility bus answers, and never again after a
// failed start: after one, every libatspi call would end the process. A program that leaves a
// call unanswered for about a second is left alone for a while, so it cannot freeze the pet.
class AtspiTree {
 public:
  AtspiTree();
  AtspiTree(const AtspiTree&) = delete;
  AtspiTree& operator=(const AtspiTree&) = delete;

  // Starts libatspi if that has not been tried yet; whether it runs.
  bool start();
  bool running() const { return m_running; }

  // The application element of process `pid`; null when it exposes none.
  AtspiRef applicationOf(int pid);
  // The application's top-level window that has the focus; null when none has.
  AtspiRef activeFrame(const AtspiRef& application);
  // Its top-level window named `title`, else its only one; null when neither exists.
  AtspiRef frameTitled(const AtspiRef& application, const std::string& title);
  // The element that has the keyboard focus, searched from the application; null when none.
  AtspiRef focusedIn(const AtspiRef& application);

  // The role under the names the pet compares ("AXButton", "AXCheckBox", "AXStaticText", ...),
  // else AT-SPI's own role name.
  std::string role(const AtspiRef& element);
  std::string roleDescription(const AtspiRef& element);
  std::string name(const AtspiRef& element);
  std::string description(const AtspiRef& element);
  std::string identifier(const AtspiRef& element);
  // The toolkit's attributes of the element (browsers put the DOM id and classes there).
  std::map<std::string, std::string> attributes(const AtspiRef& element);
  AtspiRef parent(const AtspiRef& element);
  std::vector<AtspiRef> children(const AtspiRef& element);

  // Performs the element's first action, the one that presses it.
  AxResult press(const AtspiRef& element);

 private:
  // Whether calls may be made now; false while a program is being left alone.
  bool usable();
  // Runs one call, timing it; a call that took nearly the whole timeout marks the other
  // program unresponsive.
  template <typename Result, typename Call>
  Result timed(Result fallback, Call call);

  bool m_tried = false;
  bool m_running = false;
  PeerPause m_pause;
};

}  // namespace pimsel
