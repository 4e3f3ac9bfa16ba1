/*
 * Turns an element into JSON and JSON back into an element. Writing walks the element through its
 * own accessors and puts relatives under "parent", "previous" and "children"; reading wraps a JSON
 * node in a class that answers the same accessors by looking up the same keys. The two halves
 * agree only through these key names and value types, so a change on one side needs the same
 * change on the other. Elements reached from a restored one share a single JSON copy and point
 * into it.
 */
#include "platform/linux/element_snapshot.h"

#include <memory>
#include <utility>

namespace tesmora::platform::linux_backend {
namespace {

// The properties of one element; a property that fails is left out.
SnapshotJson properties_of(AutomationElement& e) {
  SnapshotJson out = SnapshotJson::object();
  if (auto v = e.name()) out["name"] = *v;
  if (auto v = e.help_text()) out["help"] = *v;
  if (auto v = e.control_type()) out["type"] = static_cast<int32_t>(*v);
  if (auto v = e.automation_id()) out["id"] = *v;
  if (auto v = e.bounding_rectangle()) out["rect"] = {v->left, v->top, v->right, v->bottom};
  if (auto v = e.is_password()) out["password"] = *v;
  return out;
}

// The budget is shared by reference across the whole recursion, which goes depth first: if the
// first child has 200 childless children, a budget of 128 pays for that child and 127 of them, and
// the first child's siblings are left out. At depth 0 the list is empty.
SnapshotJson children_of(AutomationElement& e, int depth, int& budget) {
  SnapshotJson list = SnapshotJson::array();
  if (depth <= 0) return list;
  auto child = e.first_child();
  // A failed step and a null element both end the list; the nodes gathered so far are kept.
  while (child && *child && budget > 0) {
    --budget;
    SnapshotJson node = properties_of(**child);
    node["children"] = children_of(**child, depth - 1, budget);
    list.push_back(std::move(node));
    child = (*child)->next_sibling();
  }
  return list;
}

// A node of a written-down tree: `siblings` holds the node itself at
// `index`, so next_sibling can move along it.
class SnapshotElement final : public AutomationElement {
 public:
  // Both pointers must point into the tree that `root` owns; sharing it keeps them valid after the
  // element they came from is gone. `siblings` is null for a node outside a list.
  SnapshotElement(std::shared_ptr<const SnapshotJson> root, const SnapshotJson* node, const SnapshotJson* siblings,
                  std::size_t index)
      : root_(std::move(root)), node_(node), siblings_(siblings), index_(index) {}

  Result<std::string> name() override { return text("name"); }
  Result<std::string> help_text() override { return text("help"); }
  Result<ControlType> control_type() override {
    auto it = node_->find("type");
    // The type is checked first because get() would throw on a mismatch.
    if (it == node_->end() || !it->is_number_integer()) return err("no control type");
    return static_cast<ControlType>(it->get<int32_t>());
  }
  Result<std::string> automation_id() override { return text("id"); }
  Result<ElementRect> bounding_rectangle() override {
    auto it = node_->find("rect");
    if (it == node_->end() || !it->is_array() || it->size() != 4) return err("no extents");
    for (const auto& v : *it)
      if (!v.is_number_integer()) return err("no extents");
    return ElementRect{(*it)[0].get<int32_t>(), (*it)[1].get<int32_t>(), (*it)[2].get<int32_t>(),
                       (*it)[3].get<int32_t>()};
  }
  Result<bool> is_password() override {
    auto it = node_->find("password");
    if (it == node_->end() || !it->is_boolean()) return err("no state");
    return it->get<bool>();
  }
  Result<Ptr> parent() override { return related("parent"); }
  Result<Ptr> previous_sibling() override { return related("previous"); }
  Result<Ptr> first_child() override {
    auto it = node_->find("children");
    if (it == node_->end() || !it->is_array() || it->empty()) return Ptr{};
    return Ptr(std::make_unique<SnapshotElement>(root_, &(*it)[0], &*it, 0));
  }
  Result<Ptr> next_sibling() override {
    if (!siblings_ || index_ + 1 >= siblings_->size()) return Ptr{};
    return Ptr(std::make_unique<SnapshotElement>(root_, &(*siblings_)[index_ + 1], siblings_, index_ + 1));
  }

 private:
  Result<std::string> text(const char* key) {
    auto it = node_->find(key);
    if (it == node_->end() || !it->is_string()) return err(std::string("no ") + key);
    return it->get<std::string>();
  }
  // Only the top node is written with these keys, so a restored child gives null for its parent
  // and previous sibling.
  Result<Ptr> related(const char* key) {
    auto it = node_->find(key);
    if (it == node_->end() || !it->is_object()) return Ptr{};
    return Ptr(std::make_unique<SnapshotElement>(root_, &*it, nullptr, 0));
  }

  std::shared_ptr<const SnapshotJson> root_;
  const SnapshotJson* node_;
  const SnapshotJson* siblings_;
  std::size_t index_;
};

}  // namespace

SnapshotJson snapshot_of(AutomationElement& element) {
  SnapshotJson out = properties_of(element);
  if (auto parent = element.parent(); parent && *parent) out["parent"] = properties_of(**parent);
  if (auto previous = element.previous_sibling(); previous && *previous) out["previous"] = properties_of(**previous);
  // The top element, its parent and its previous sibling are not counted.
  int budget = kSnapshotMaxNodes;
  out["children"] = children_of(element, kSnapshotDepth, budget);
  return out;
}

AutomationElement::Ptr element_from_snapshot(const SnapshotJson& snapshot) {
  if (!snapshot.is_object()) return nullptr;
  auto root = std::make_shared<const SnapshotJson>(snapshot);
  return std::make_unique<SnapshotElement>(root, root.get(), nullptr, 0);
}

}  // namespace tesmora::platform::linux_backend
