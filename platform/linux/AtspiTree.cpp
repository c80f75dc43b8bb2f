/*
 * Wraps libatspi's blocking calls so that a program that does not answer cannot stall the caller
 * over and over. After start() has succeeded, the questions run through timed(), which measures
 * them and, after a slow one, makes the following ones return their fallback until a pause is
 * over. Searches are built from these small timed steps and so end quickly once the pause begins.
 * Objects received from libatspi are held in AtspiRef, which releases them.
 */
#include "platform/linux/AtspiTree.h"

#include <atspi/atspi.h>

#include <chrono>
#include <sstream>

namespace pimsel {
namespace {

// One call waits this long for the other program; no extra allowance for programs that have
// just started, which would stretch a wait to many seconds.
constexpr int callTimeoutMs = 800;
// A call this slow means the program is not answering...
constexpr std::chrono::milliseconds slowCall{700};
// ...and it is then left alone this long.
constexpr std::chrono::seconds leaveAlone{10};
// The fallback search for the focus stays within these bounds.
constexpr int focusSearchMaxDepth = 60;
constexpr int focusSearchMaxCount = 5000;

// Takes over the caller's reference and releases it with the last AtspiRef. A borrowed pointer
// must be given a reference of its own first.
AtspiRef adopt(AtspiAccessible* accessible) {
  if (!accessible) return nullptr;
  return AtspiRef(accessible, [](AtspiAccessible* object) { g_object_unref(object); });
}

// Copies and frees a string the caller owns; null becomes an empty string.
std::string takeString(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
  AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
  if (!states) return false;
  const bool found = atspi_state_set_contains(states, state);
  g_object_unref(states);
  return found;
}

// The same roles that role() reports as "AXWindow"; keep the two in step.
bool isTopLevel(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

}  // namespace

AtspiTree::AtspiTree() : m_pause(leaveAlone) {}

// Must succeed before any other method gives more than its fallback. m_tried fixes the outcome for
// this object, while the static below shares one attempt among all objects in the process.
bool AtspiTree::start() {
  if (m_tried) return m_running;
  m_tried = true;
  // libatspi is one per process and can be started only once, whatever the outcome.
  static const bool started = [] {
    atspi_set_timeout(callTimeoutMs, 0);
    return atspi_init() == 0;
  }();
  m_running = started;
  return m_running;
}

bool AtspiTree::usable() {
  return m_running && !m_pause.running();
}

// The time is taken over the whole of `call`, so several questions inside one lambda add up. The
// slow limit of 700 ms lies below the 800 ms call timeout, so a question that times out starts the
// pause, while one answered in 600 ms does not. A slow result is still returned. The pause then
// covers questions to every program, not just the slow one.
template <typename Result, typename Call>
Result AtspiTree::timed(Result fallback, Call call) {
  if (!usable()) return fallback;
  const auto started = std::chrono::steady_clock::now();
  Result result = call();
  const auto finished = std::chrono::steady_clock::now();
  if (finished - started >= slowCall) m_pause.start();
  return result;
}

// The whole search is one timed step: eight programs that take 100 ms each make 800 ms and start
// the pause. A failed count is negative or zero, so the loop does not run.
AtspiRef AtspiTree::applicationOf(int pid) {
  return timed<AtspiRef>(nullptr, [pid]() -> AtspiRef {
    AtspiRef desktop = adopt(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count; ++i) {
      AtspiRef application = adopt(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
      if (application &&
          atspi_accessible_get_process_id(application.get(), nullptr) == static_cast<guint>(pid))
        return application;
    }
    return nullptr;
  });
}

// Each frame is timed on its own, and a question left unasked during a pause counts as not active.
AtspiRef AtspiTree::activeFrame(const AtspiRef& application) {
  if (!application) return nullptr;
  for (const AtspiRef& frame : children(application)) {
    const bool active = timed(false, [&frame] {
      return isTopLevel(atspi_accessible_get_role(frame.get(), nullptr)) &&
             hasState(frame.get(), ATSPI_STATE_ACTIVE);
    });
    if (active) return frame;
  }
  return nullptr;
}

// The first frame with exactly this title wins. Without a match a sole child is taken, since there
// is nothing to confuse it with; among several, null is better than a wrong window.
AtspiRef AtspiTree::frameTitled(const AtspiRef& application, const std::string& title) {
  if (!application) return nullptr;
  const std::vector<AtspiRef> frames = children(application);
  for (const AtspiRef& frame : frames) {
    // An unanswered name reads as empty, so an empty title must not be compared: it would match
    // the first frame that stayed silent.
    if (!title.empty() && name(frame) == title) return frame;
  }
  return frames.size() == 1 ? frames.front() : nullptr;
}

AtspiRef AtspiTree::focusedIn(const AtspiRef& application) {
  if (!application) return nullptr;
  // One question when the application answers searches; else a bounded walk.
  AtspiRef found = timed<AtspiRef>(nullptr, [&application]() -> AtspiRef {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(application.get());
    if (!collection) return nullptr;
    GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    const AtspiStateType focused = ATSPI_STATE_FOCUSED;
    g_array_append_val(wanted, focused);
    AtspiStateSet* states = atspi_state_set_new(wanted);
    g_array_free(wanted, TRUE);
    // An empty attribute table rather than none, which libatspi would complain about.
    GHashTable* anyAttributes = g_hash_table_new(g_str_hash, g_str_equal);
    AtspiMatchRule* rule = atspi_match_rule_new(
        states, ATSPI_Collection_MATCH_ALL, anyAttributes, ATSPI_Collection_MATCH_NONE, nullptr,
        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
    g_hash_table_unref(anyAttributes);
    // Asks for one match at most, searching all levels below the application.
    GArray* matches = atspi_collection_get_matches(
        collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, nullptr);
    AtspiRef first;
    if (matches) {
      for (guint i = 0; i < matches->len; ++i) {
        AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, i);
        // The match kept gets an extra reference, so that the loop can release each entry alike.
        if (!first && match) first = adopt(static_cast<AtspiAccessible*>(g_object_ref(match)));
        if (match) g_object_unref(match);
      }
      g_array_free(matches, TRUE);
    }
    g_object_unref(rule);
    g_object_unref(states);
    g_object_unref(collection);
    return first;
  });
  // Null covers a missing search interface, a failed search and an empty result alike; each leads
  // to the walk.
  if (found) return found;

  // Depth-first walk with a stack of its own. The application has depth 0 and elements down to
  // depth 59 are examined, 5000 at most. During a pause the first element reads as unfocused and
  // childless, so the walk ends at once.
  int count = 0;
  std::vector<std::pair<AtspiRef, int>> pending{{application, 0}};
  while (!pending.empty() && count < focusSearchMaxCount) {
    // Copied, not bound by reference, because pop_back() destroys the entry.
    auto [element, depth] = pending.back();
    pending.pop_back();
    ++count;
    if (timed(false, [&element] { return hasState(element.get(), ATSPI_STATE_FOCUSED); }))
      return element;
    if (depth + 1 >= focusSearchMaxDepth) continue;
    std::vector<AtspiRef> kids = children(element);
    // Pushed in reverse, so that the first child is taken from the stack first and the walk
    // follows the tree's own order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      pending.emplace_back(*it, depth + 1);
  }
  return nullptr;
}

// Roles without a counterpart here keep their AT-SPI name, which costs a second call within the
// same timed step. An empty string means no answer.
std::string AtspiTree::role(const AtspiRef& element) {
  return timed<std::string>({}, [&element]() -> std::string {
    switch (atspi_accessible_get_role(element.get(), nullptr)) {
      case ATSPI_ROLE_PUSH_BUTTON:
      case ATSPI_ROLE_TOGGLE_BUTTON:
        return "AXButton";
      case ATSPI_ROLE_CHECK_BOX:
        return "AXCheckBox";
      case ATSPI_ROLE_LABEL:
      case ATSPI_ROLE_STATIC:
        return "AXStaticText";
      case ATSPI_ROLE_APPLICATION:
        return "AXApplication";
      case ATSPI_ROLE_FRAME:
      case ATSPI_ROLE_WINDOW:
      case ATSPI_ROLE_DIALOG:
        return "AXWindow";
      default:
        return takeString(atspi_accessible_get_role_name(element.get(), nullptr));
    }
  });
}

std::string AtspiTree::roleDescription(const AtspiRef& element) {
  return timed<std::string>({}, [&element] {
    return takeString(atspi_accessible_get_localized_role_name(element.get(), nullptr));
  });
}

std::string AtspiTree::name(const AtspiRef& element) {
  return timed<std::string>(
      {}, [&element] { return takeString(atspi_accessible_get_name(element.get(), nullptr)); });
}

std::string AtspiTree::description(const AtspiRef& element) {
  return timed<std::string>({}, [&element] {
    return takeString(atspi_accessible_get_description(element.get(), nullptr));
  });
}

std::string AtspiTree::identifier(const AtspiRef& element) {
  return timed<std::string>({}, [&element] {
    return takeString(atspi_accessible_get_accessible_id(element.get(), nullptr));
  });
}

// The strings belong to the table, so they are copied before it is released.
std::map<std::string, std::string> AtspiTree::attributes(const AtspiRef& element) {
  return timed<std::map<std::string, std::string>>({}, [&element] {
    std::map<std::string, std::string> result;
    GHashTable* table = atspi_accessible_get_attributes(element.get(), nullptr);
    if (!table) return result;
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
      if (key && value)
        result.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
    }
    g_hash_table_unref(table);
    return result;
  });
}

AtspiRef AtspiTree::parent(const AtspiRef& element) {
  return timed<AtspiRef>(
      nullptr, [&element] { return adopt(atspi_accessible_get_parent(element.get(), nullptr)); });
}

// The count and each child are timed separately, so a long list of quick answers starts no pause:
// 200 children at 10 ms take two seconds without one. If a single child is slow, the remaining
// ones are skipped and the list comes back incomplete.
std::vector<AtspiRef> AtspiTree::children(const AtspiRef& element) {
  std::vector<AtspiRef> result;
  const int count =
      timed(0, [&element] { return atspi_accessible_get_child_count(element.get(), nullptr); });
  for (int i = 0; i < count; ++i) {
    AtspiRef child = timed<AtspiRef>(nullptr, [&element, i] {
      return adopt(atspi_accessible_get_child_at_index(element.get(), i, nullptr));
    });
    if (child) result.push_back(std::move(child));
  }
  return result;
}

// Runs the element's first action, index 0. axCannotComplete means that nothing was tried, because
// of a pause or a tree that is not running; axFailure means that the action was tried and refused.
AxResult AtspiTree::press(const AtspiRef& element) {
  return timed<AxResult>(axCannotComplete, [&element]() -> AxResult {
    AtspiAction* action = atspi_accessible_get_action_iface(element.get());
    if (!action) return axActionUnsupported;
    AxResult result = axSuccess;
    GError* error = nullptr;
    if (atspi_action_get_n_actions(action, nullptr) < 1) {
      result = axActionUnsupported;
    } else if (!atspi_action_do_action(action, 0, &error)) {
      result = axFailure;
    }
    if (error) g_error_free(error);
    g_object_unref(action);
    return result;
  });
}

}  // namespace pimsel
