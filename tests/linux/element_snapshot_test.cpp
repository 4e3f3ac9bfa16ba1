// Elements written down for the helper process and read back: the step
// texts made from the copy are those made from the element itself.

#include <gtest/gtest.h>

#include "platform/linux/element_snapshot.h"
#include "platform/testing/fake_accessibility.h"
#include "recorder/element_description.h"

namespace tesmora::platform::linux_backend::test {
namespace {

using platform::testing::add_child;
using platform::testing::fake_node;
using platform::testing::FakeAccessibility;

// The click texts at the point through the fake tree and through a copy of
// its element.
std::pair<std::string, std::string> both_texts(const testing::FakeNodePtr& root, int x, int y) {
  FakeAccessibility tree;
  tree.set_root(root);
  std::string direct = recorder::click_instruction_at_point(tree, "click", x, y).value_or("(failed)");
  std::string copied;
  (void)tree.element_at_point(x, y, [&](AutomationElement* e) {
    // A failure here leaves only the lambda; copied then stays empty and the caller's comparison
    // fails as well.
    ASSERT_NE(e, nullptr);
    // The snapshot is taken and used inside the callback, while the element is there to be read.
    // The text is then made from the copy alone.
    auto copy = element_from_snapshot(snapshot_of(*e));
    copied = recorder::click_instruction(*copy, "click");
  });
  return {direct, copied};
}

TEST(ElementSnapshot, StepTextsOfTheCopyAreThoseOfTheElement) {
  struct Row {
    const char* what;
    // A function, so that each tree is built only when its row runs.
    std::function<testing::FakeNodePtr()> tree;
    std::string expected;
  };
  auto window = [] {
    auto w = fake_node(ControlType::Window, "Form");
    w->rect = ElementRect{0, 0, 500, 500};
    return w;
  };
  const std::vector<Row> rows = {
      {"own name",
       [&] {
         // The button spans the point (80, 20) that the loop below asks for, and so becomes the
         // element found.
         auto w = window();
         auto b = add_child(w, fake_node(ControlType::Button, "Save"));
         b->rect = ElementRect{10, 10, 100, 40};
         return w;
       },
       "Click on: \"Save\""},
      {"text three levels down",
       [&] {
         auto w = window();
         auto b = add_child(w, fake_node(ControlType::Button));
         b->rect = ElementRect{10, 10, 100, 40};
         auto g = add_child(b, fake_node(ControlType::Group));
         auto p = add_child(g, fake_node(ControlType::Pane));
         // Group, pane and text lie one, two and three levels below the button. The copy therefore
         // has to carry descendants down to the third level, or this text would be lost.
         add_child(p, fake_node(ControlType::Text, "Deep"));
         return w;
       },
       "Click on: \"Deep\""},
      {"the label in front",
       [&] {
         // The window has no name here, so the expected text can come only from the label.
         auto w = fake_node(ControlType::Window, "");
         w->rect = ElementRect{0, 0, 500, 500};
         auto label = add_child(w, fake_node(ControlType::Text, "Email"));
         // The label ends left of x = 80 and the edit field starts at 70, so the point hits the
         // field and the label has to be found beside it. The copy must therefore keep what lies
         // around the element as well.
         label->rect = ElementRect{10, 10, 60, 30};
         auto edit = add_child(w, fake_node(ControlType::Edit));
         edit->rect = ElementRect{70, 10, 300, 30};
         return w;
       },
       "Click on: \"Email\""},
      {"a failing name and only a kind",
       [&] {
         auto w = fake_node(ControlType::Window, "");
         w->rect = ElementRect{0, 0, 500, 500};
         auto e = add_child(w, fake_node(ControlType::Edit));
         // A name that cannot be read, as opposed to an empty one. Both ways must get past it and
         // fall back to the kind of the element.
         e->name = std::nullopt;
         e->rect = ElementRect{70, 10, 300, 30};
         return w;
       },
       "Click on the text field"},
  };
  for (const auto& row : rows) {
    auto [direct, copied] = both_texts(row.tree(), 80, 20);
    EXPECT_EQ(direct, row.expected) << row.what;
    // Compared with the direct text and not with the expected one, so a failure here always means
    // that copy and element differ.
    EXPECT_EQ(copied, direct) << row.what;
  }
}

TEST(ElementSnapshot, ANullSnapshotIsNoElementAndTheCopyStaysBounded) {
  EXPECT_EQ(element_from_snapshot(nullptr), nullptr);
  // A wide, deep tree: the copy keeps at most its budget of descendants.
  auto root = fake_node(ControlType::Pane);
  root->rect = ElementRect{0, 0, 10, 10};
  // Each of the 300 children has a child and a grandchild, which makes 900 descendants in all,
  // more than the copy may keep.
  for (int i = 0; i < 300; ++i) {
    auto child = add_child(root, fake_node(ControlType::Pane));
    add_child(add_child(child, fake_node(ControlType::Pane)), fake_node(ControlType::Pane));
  }
  FakeAccessibility tree;
  tree.set_root(root);
  SnapshotJson snapshot;
  (void)tree.element_at_point(5, 5, [&](AutomationElement* e) { snapshot = snapshot_of(*e); });
  int nodes = 0;
  // Counts descendants only; the root itself is not included. It reads "children" from a const
  // node, so that key has to be present in each node, the lowest ones included.
  std::function<void(const SnapshotJson&)> count = [&](const SnapshotJson& n) {
    for (const auto& c : n["children"]) {
      ++nodes;
      count(c);
    }
  };
  count(snapshot);
  // Equal and not merely at most: while the tree has more to give, the budget must be used up in
  // full.
  EXPECT_EQ(nodes, kSnapshotMaxNodes);
}

}  // namespace
}  // namespace tesmora::platform::linux_backend::test
