#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/AssistantControl.h"
#include "platform/IdleMonitor.h"

namespace pimsel::testing {

// The assistant application as a test arranges it; records what the pet asked of it.
class FakeAssistantControl : public AssistantControl {
 public:
  std::optional<int> runningProcess() override { return pid; }
  bool isFrontmost() override {
    calls.push_back("frontmost?");
    return frontmost;
  }
  void hide(int which) override {
    calls.push_back("hide " + std::to_string(which));
    frontmost = false;
  }
  void unhide(int which) override { calls.push_back("unhide " + std::to_string(which)); }
  std::optional<std::string> applicationLocation() override { return location; }
  void openApplication(const std::string& at) override {
    calls.push_back("open " + at);
    frontmost = true;
    if (!pid) pid = launchedPid;
  }
  bool bringWindowForward(std::uint64_t window) override {
    calls.push_back("bring forward " + std::to_string(window));
    return openWindows.contains(window);
  }

  std::optional<int> pid;                                        // none: not running
  std::optional<std::string> location = "/apps/claude.desktop";  // none: not installed
  int launchedPid = 4242;                                        // the process that opening starts
  bool frontmost = false;
  std::set<std::uint64_t> openWindows;  // other programs' windows that can be brought forward
  std::vector<std::string> calls;
};

// One element of an in-memory interface tree: its attributes by name.
struct FakeElement : AxNode {
  std::string name;  // how the test's expectations call it
  mutable std::map<std::string, AxValue, std::less<>> attributes;
  std::weak_ptr<const AxNode> parent;  // weak, so a tree frees itself
};
using FakeElementRef = std::shared_ptr<FakeElement>;

// Gives `parent` these children, for a tree that grows after it was built.
inline void axAdopt(const FakeElementRef& parent, std::vector<FakeElementRef> children) {
  std::vector<AxElement> kids;
  for (const FakeElementRef& child : children) {
    child->parent = parent;
    kids.push_back(child);
  }
  parent->attributes["AXChildren"] = kids;
}
// Builds an element with a role, a label in "AXDescription" and children, whose parent it
// becomes.
inline FakeElementRef axNode(std::string role, std::string label = "",
                             std::vector<FakeElementRef> children = {}) {
  auto node = std::make_shared<FakeElement>();
  node->name = label.empty() ? role : label;
  if (!role.empty()) node->attributes["AXRole"] = role;
  if (!label.empty()) node->attributes["AXDescription"] = label;
  if (!children.empty()) axAdopt(node, std::move(children));
  return node;
}
inline FakeElementRef axButton(std::string label, std::vector<FakeElementRef> children = {}) {
  return axNode("AXButton", std::move(label), std::move(children));
}
inline FakeElementRef axCheckBox(std::string label) {
  return axNode("AXCheckBox", std::move(label));
}
inline FakeElementRef axGroup(std::vector<FakeElementRef> children) {
  return axNode("AXGroup", "", std::move(children));
}
// A window: minimised or not, with its content.
inline FakeElementRef axWindow(std::string name, bool minimized,
                               std::vector<FakeElementRef> children = {}) {
  FakeElementRef window = axNode("AXWindow", "", std::move(children));
  window->name = std::move(name);
  window->attributes["AXMinimized"] = minimized;
  return window;
}

// Accessibility over in-memory trees, one per process id. Records every change the pet makes
// and every question about access, in order.
class InMemoryAccessibility : public Accessibility {
 public:
  bool isProcessTrusted() override {
    calls.push_back("trusted?");
    return trusted;
  }
  bool requestTrust() override {
    calls.push_back("trusted? (asking)");
    return trusted;
  }
  AxElement createApplication(int pid) override {
    FakeElementRef& application = applications[pid];
    if (!application) application = axNode("AXApplication");
    return application;
  }
  AxValue axAttribute(const AxElement& element, std::string_view name) override {
    if (onRead) onRead(name);
    const auto* node = dynamic_cast<const FakeElement*>(element.get());
    if (!node) return {};
    if (name == "AXParent") return AxElement(node->parent.lock());
    const auto found = node->attributes.find(name);
    return found == node->attributes.end() ? AxValue() : found->second;
  }
  AxResult setAttribute(const AxElement& element, std::string_view name, bool value) override {
    const auto* node = dynamic_cast<const FakeElement*>(element.get());
    if (!node) return axInvalidElement;
    calls.push_back("set " + std::string(name) + (value ? "=true" : "=false") + " on " +
                    node->name);
    node->attributes[std::string(name)] = value;
    return axSuccess;
  }
  AxResult performAction(const AxElement& element, std::string_view name) override {
    const auto* node = dynamic_cast<const FakeElement*>(element.get());
    if (!node) return axInvalidElement;
    calls.push_back(std::string(name) + " " + node->name);
    return actionResult;
  }

  // The recorded calls other than the questions about access and the requests for the whole
  // tree.
  std::vector<std::string> changes() const {
    std::vector<std::string> kept;
    for (const std::string& call : calls) {
      if (!call.starts_with("trusted?") && !call.starts_with("set AXManualAccessibility"))
        kept.push_back(call);
    }
    return kept;
  }

  bool trusted = false;
  AxResult actionResult = axSuccess;
  std::map<int, FakeElementRef> applications;
  std::vector<std::string> calls;
  std::function<void(std::string_view)> onRead;  // sees every attribute read
};

class FakeIdleMonitor : public IdleMonitor {
 public:
  double userIdleSeconds() override { return idleSeconds; }
  double idleSeconds = 0;
};

}  // namespace pimsel::testing
