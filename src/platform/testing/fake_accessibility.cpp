/*
 * Plays an accessibility service over a tree of nodes held in memory. A query counts itself,
 * checks availability, copies a node pointer under the mutex and calls the visitor after releasing
 * it, so a visitor may call the setters without deadlock. The mutex guards the root and focus
 * pointers, not the contents of the nodes.
 */
#include "platform/testing/fake_accessibility.h"

namespace tesmora::platform::testing {
namespace {

template <typename T>
Result<T> property(const std::optional<T>& value) {
  // Turns an unset property into a failed read, which lets a test make single properties fail.
  if (!value) return err("property unavailable");
  return *value;
}

class FakeElement final : public AutomationElement {
 public:
  explicit FakeElement(FakeNodePtr node) : node_(std::move(node)) {}

  Result<std::string> name() override { return property(node_->name); }
  Result<std::string> help_text() override { return property(node_->help_text); }
  Result<ControlType> control_type() override { return property(node_->control_type); }
  Result<std::string> automation_id() override { return property(node_->automation_id); }
  Result<ElementRect> bounding_rectangle() override { return property(node_->rect); }
  Result<bool> is_password() override { return node_->password; }

  // A root, or a node whose parent is gone, gives a successful result holding null, not an error.
  Result<Ptr> parent() override { return wrap(node_->parent.lock()); }
  Result<Ptr> first_child() override { return wrap(node_->children.empty() ? nullptr : node_->children.front()); }
  Result<Ptr> next_sibling() override { return sibling(+1); }
  Result<Ptr> previous_sibling() override { return sibling(-1); }

 private:
  static Ptr wrap(FakeNodePtr node) { return node ? std::make_unique<FakeElement>(std::move(node)) : nullptr; }

  // Finds the node by pointer identity in its parent's list, then steps from there. The index is
  // signed so that -1 from position 0 is seen as out of range; in a list of three, +1 from
  // position 2 gives 3 and also ends as null.
  Ptr sibling(int step) {
    auto parent = node_->parent.lock();
    if (!parent) return nullptr;
    const auto& list = parent->children;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] != node_) continue;
      auto j = static_cast<std::ptrdiff_t>(i) + step;
      if (j < 0 || j >= static_cast<std::ptrdiff_t>(list.size())) return nullptr;
      return wrap(list[static_cast<std::size_t>(j)]);
    }
    return nullptr;
  }

  FakeNodePtr node_;
};

// Right and bottom edges are exclusive: left 0 and right 10 hold x from 0 to 9, so adjoining
// rectangles share no point. A node without a rectangle holds nothing.
bool holds(const FakeNode& node, int32_t x, int32_t y) {
  return node.rect && node.rect->left <= x && x < node.rect->right && node.rect->top <= y && y < node.rect->bottom;
}

// A child is searched only if its parent holds the point, so one sticking out of its parent is not
// found there. Where siblings overlap, the first in the list wins.
FakeNodePtr deepest_at(const FakeNodePtr& node, int32_t x, int32_t y) {
  if (!node || !holds(*node, x, y)) return nullptr;
  for (const auto& child : node->children)
    if (auto hit = deepest_at(child, x, y)) return hit;
  return node;
}

}  // namespace

// The rectangle stays unset, so a point query misses this node and its children until a test sets
// one.
FakeNodePtr fake_node(ControlType type, std::string name) {
  auto node = std::make_shared<FakeNode>();
  node->control_type = type;
  node->name = std::move(name);
  return node;
}

FakeNodePtr add_child(const FakeNodePtr& parent, FakeNodePtr child) {
  // The link upwards is weak; a shared one would form a cycle with `children` and keep the tree
  // alive for good.
  child->parent = parent;
  parent->children.push_back(child);
  return child;
}

Status FakeAccessibility::element_at_point(int32_t x, int32_t y, const Visitor& visit) {
  // Counted before the availability check, so failed queries show up in queries() as well.
  ++queries_;
  if (!available_) return err("accessibility unavailable");
  FakeNodePtr hit;
  {
    std::lock_guard lock(mutex_);
    hit = deepest_at(root_, x, y);
  }
  if (!hit) {
    // Nothing at the point is still a success; the visitor runs once with null.
    visit(nullptr);
    return {};
  }
  // The element lives on this stack frame, so a visitor must not keep its pointer after returning.
  FakeElement element(hit);
  visit(&element);
  return {};
}

Status FakeAccessibility::focused_element(const Visitor& visit) {
  ++queries_;
  if (!available_) return err("accessibility unavailable");
  FakeNodePtr node;
  {
    std::lock_guard lock(mutex_);
    node = focused_;
  }
  if (!node) {
    visit(nullptr);
    return {};
  }
  FakeElement element(node);
  visit(&element);
  return {};
}

void FakeAccessibility::set_root(FakeNodePtr root) {
  // A query that has already copied its node carries on with the old tree, kept alive by its
  // shared pointer.
  std::lock_guard lock(mutex_);
  root_ = std::move(root);
}

void FakeAccessibility::set_focused(FakeNodePtr node) {
  std::lock_guard lock(mutex_);
  focused_ = std::move(node);
}

}  // namespace tesmora::platform::testing
