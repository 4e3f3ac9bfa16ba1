#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace tesmora::platform::testing {

// One made-up element. A property left as nullopt fails when read.
struct FakeNode {
  std::optional<std::string> name = "";
  std::optional<std::string> help_text = "";
  std::optional<ControlType> control_type = ControlType::Pane;
  std::optional<std::string> automation_id = "";
  std::optional<ElementRect> rect;
  bool password = false;
  std::vector<std::shared_ptr<FakeNode>> children;
  std::weak_ptr<FakeNode> parent;
};
using FakeNodePtr = std::shared_ptr<FakeNode>;

FakeNodePtr fake_node(ControlType type, std::string name = "");
// Appends `child` to `parent` and returns it.
FakeNodePtr add_child(const FakeNodePtr& parent, FakeNodePtr child);

// A fake element tree: the element at a point is the deepest node whose
// rectangle holds it, searched from `root`.
class FakeAccessibility final : public Accessibility {
 public:
  Status element_at_point(int32_t x, int32_t y, const Visitor& visit) override;
  Status focused_element(const Visitor& visit) override;

  void set_root(FakeNodePtr root);
  void set_focused(FakeNodePtr node);  // nullptr: no focused element
  // The whole service cannot be reached.
  void set_available(bool available) { available_ = available; }
  int queries() const { return queries_; }

 private:
  std::mutex mutex_;
  FakeNodePtr root_;
  FakeNodePtr focused_;
  std::atomic<bool> available_{true};
  std::atomic<int> queries_{0};
};

}  // namespace tesmora::platform::testing
