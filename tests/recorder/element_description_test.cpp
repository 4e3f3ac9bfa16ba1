/*
 * Checks how a UI element is put into words for a recorded step: which texts are refused as
 * meaningless, which source supplies the phrase, and how the phrase ends up in click, press and
 * type instructions. The tests build small trees of fake nodes, give a FakeAccessibility the root
 * or the focused element, and call the functions under test on it. An instruction quotes the
 * phrase if there is one and otherwise names the kind of control. An available service that finds
 * no element is kept apart from a service that cannot answer, because callers get a different
 * result for each.
 */
#include <gtest/gtest.h>

#include "platform/testing/fake_accessibility.h"
#include "recorder/element_description.h"

namespace tesmora::recorder {
namespace {

using platform::ControlType;
using platform::ElementRect;
using platform::testing::add_child;
using platform::testing::fake_node;
using platform::testing::FakeAccessibility;
using platform::testing::FakeNodePtr;

TEST(PlaceholderText, Table) {
  struct Row {
    const char* text;
    bool placeholder;
  };
  // Words match whole and without regard to case: "GEWIJZIGD" is refused, while "Names" passes
  // although "name" does not. Digits of other scripts and number letters count as digits. "é" and
  // "İ" are one character but two bytes in UTF-8, and they pass where the one-byte "x" is refused.
  const Row rows[] = {
      {"12345", true},     {"id_4711", true}, {"Title", true},  {"naam", true},      {"x", true},
      {"VIEW_main", true}, {"Ctrl_ok", true}, {"guid_1", true}, {"GEWIJZIGD", true}, {"view_1000", true},
      {"12-34_5", true},   {"٣٤", true},      {"Ⅻ", true},      {"", true},          {"é", false},
      {"Save", false},     {"Names", false},  {"OK", false},    {"a1", false},       {"İ", false},
  };
  for (const auto& row : rows) EXPECT_EQ(is_placeholder_text(row.text), row.placeholder) << row.text;
}

TEST(UsableText, TrimsAndRefusesPlaceholders) {
  EXPECT_EQ(usable_text("  Save \n"), "Save");
  // The no-break space has to be trimmed like a blank, or a text that shows nothing would be left
  // over as a usable one.
  EXPECT_EQ(usable_text(" \u00a0 "), std::nullopt);
  // Trimming comes before the placeholder check: the padded text matches "name" only once the
  // blanks are gone.
  EXPECT_EQ(usable_text(" name "), std::nullopt);
}

// Builds a tree and keeps every node of it alive for the test.
struct Tree {
  std::vector<FakeNodePtr> nodes;
  // A null parent makes the new node a root. The node is returned so that calls can be nested, the
  // inner one giving the parent. A builder hands back just the element to describe, so the vector
  // has to hold the nodes around it after the builder has ended.
  FakeNodePtr add(const FakeNodePtr& parent, ControlType type, std::string name) {
    auto n = fake_node(type, std::move(name));
    if (parent) add_child(parent, n);
    nodes.push_back(n);
    return n;
  }
};

TEST(ElementPhrase, RulesInOrder) {
  struct Row {
    const char* what;
    std::function<FakeNodePtr(Tree&)> build;  // answers the element to describe
    std::string phrase;
  };
  // Each row leaves the sources of higher rank without a usable text, so that the one it names
  // must supply the phrase. An empty phrase means that no source was usable, which still counts as
  // a successful description.
  const std::vector<Row> rows = {
      {"own name",
       [](Tree& t) { return t.add(t.add(nullptr, ControlType::Window, "Editor"), ControlType::Button, "OK"); }, "OK"},
      {"help text when the name is a placeholder",
       [](Tree& t) {
         // The digits are refused as a name, and the help text then wins over the parent's name
         // "Editor".
         auto n = t.add(t.add(nullptr, ControlType::Window, "Editor"), ControlType::Button, "12345");
         n->help_text = "Saves the file";
         return n;
       },
       "Saves the file"},
      {"button described by its child text",
       [](Tree& t) {
         // "Save" sits two levels down, below an image without a name, and still comes before the
         // window's name.
         auto b = t.add(t.add(nullptr, ControlType::Window, "Editor"), ControlType::Button, "");
         t.add(t.add(b, ControlType::Image, ""), ControlType::Text, "Save");
         return b;
       },
       "Save"},
      {"descendants searched three levels deep, not four",
       [](Tree& t) {
         auto b = t.add(nullptr, ControlType::Pane, "");
         // The groups are levels one to three below the pane, which puts the text "Deep" on level
         // four, just out of reach.
         auto l3 = t.add(t.add(t.add(b, ControlType::Group, ""), ControlType::Group, ""), ControlType::Group, "");
         t.add(l3, ControlType::Text, "Deep");
         return b;
       },
       ""},
      {"a parent's name",
       [](Tree& t) { return t.add(t.add(nullptr, ControlType::Group, "Options"), ControlType::CheckBox, ""); },
       "Options"},
      {"never a tool strip's name",
       [](Tree& t) { return t.add(t.add(nullptr, ControlType::ToolBar, "Ribbon Tabs"), ControlType::CheckBox, ""); },
       ""},
      {"never a menu strip's name",
       [](Tree& t) { return t.add(t.add(nullptr, ControlType::Pane, "MenuStrip"), ControlType::MenuItem, ""); }, ""},
      {"the label in front of a field",
       [](Tree& t) {
         // The order of the add calls is the order of the siblings: the label must be added before
         // the field to stand in front of it. The pane has no name that could be used first.
         auto p = t.add(nullptr, ControlType::Pane, "");
         t.add(p, ControlType::Text, "Email");
         return t.add(p, ControlType::Edit, "");
       },
       "Email"},
      {"no label from a sibling that is not text",
       [](Tree& t) {
         auto p = t.add(nullptr, ControlType::Pane, "");
         t.add(p, ControlType::Button, "Email");
         return t.add(p, ControlType::Edit, "");
       },
       ""},
      {"automation id",
       [](Tree& t) {
         auto n = t.add(nullptr, ControlType::Edit, "");
         n->automation_id = "btnSubmit";
         return n;
       },
       "btnSubmit"},
      {"no automation id with a brace",
       [](Tree& t) {
         auto n = t.add(nullptr, ControlType::Edit, "");
         n->automation_id = "{A1B2}";
         return n;
       },
       ""},
      {"no automation id of 32 bytes",
       [](Tree& t) {
         // This pins down that 32 bytes are too many; the nine bytes of "btnSubmit" above are
         // accepted.
         auto n = t.add(nullptr, ControlType::Edit, "");
         n->automation_id = std::string(32, 'a');
         return n;
       },
       ""},
      {"failing properties are skipped",
       [](Tree& t) {
         auto n = t.add(t.add(nullptr, ControlType::Window, "Editor"), ControlType::Edit, "");
         // An empty optional makes the read of that property fail, which differs from an empty
         // text. None of the three failures may end the search, so it still reaches the parent's
         // name.
         n->name.reset();
         n->help_text.reset();
         n->control_type.reset();
         return n;
       },
       "Editor"},
  };
  for (const auto& row : rows) {
    // Declared before the service, the tree outlives it, and a new pair for each row keeps nodes
    // from leaking into the next.
    Tree tree;
    FakeAccessibility a11y;
    a11y.set_focused(row.build(tree));
    auto described = focused_element_description(a11y);
    ASSERT_TRUE(described) << row.what;
    EXPECT_EQ(described->description, row.phrase) << row.what;
  }
}

TEST(ClickInstruction, TextsByKindAndElement) {
  struct Row {
    ControlType type;
    std::string name;
    std::string kind;
    std::string text;
  };
  // With a name, the text is the verb and the quoted name; without one, the control type is
  // spelled out. A kind that is not a click, such as "keypress", gets the neutral verb "Action
  // on".
  const Row rows[] = {
      {ControlType::Button, "OK", "click", "Click on: \"OK\""},
      {ControlType::Button, "OK", "double_click", "Double click on: \"OK\""},
      {ControlType::ListItem, "", "right_click", "Right click on the list item"},
      {ControlType::Edit, "", "click", "Click on the text field"},
      {ControlType::Other, "", "click", "Click on the element"},
      {ControlType::Hyperlink, "", "keypress", "Action on the link"},
      {ControlType::TitleBar, "", "click", "Click on the title bar"},
  };
  for (const auto& row : rows) {
    auto root = fake_node(ControlType::Pane, "");
    root->rect = ElementRect{0, 0, 100, 100};
    auto element = add_child(root, fake_node(row.type, row.name));
    // The point (15, 15) lies inside both rectangles, so the lookup has to prefer the child to the
    // pane around it.
    element->rect = ElementRect{10, 10, 20, 20};
    FakeAccessibility a11y;
    a11y.set_root(root);
    auto text = click_instruction_at_point(a11y, row.kind, 15, 15);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, row.text);
  }
}

TEST(ClickInstruction, FallbacksWhenNothingCanBeLearned) {
  struct Row {
    const char* kind;
    const char* fallback;
  };
  const Row rows[] = {{"click", "Click here:"},
                      {"right_click", "Right click here:"},
                      {"double_click", "Double click here:"},
                      {"typing", "Performed action"},
                      {"keypress", "Performed action"}};
  // There are two ways to the same words. An unavailable service gives a failed outcome, which
  // click_instruction_or_fallback turns into the text; a service that finds nothing gives a
  // success that already holds it.
  for (const auto& row : rows) {
    FakeAccessibility unavailable;
    unavailable.set_available(false);
    auto outcome = click_instruction_at_point(unavailable, row.kind, 5, 5);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(click_instruction_or_fallback(outcome, row.kind), row.fallback);
    // The service answers but finds no element there.
    FakeAccessibility empty;
    EXPECT_EQ(*click_instruction_at_point(empty, row.kind, 5, 5), row.fallback);
  }
}

TEST(FocusedElement, CentreDescriptionAndFailures) {
  FakeAccessibility a11y;
  auto field = fake_node(ControlType::Edit, "Search");
  // The values are left, top, right and bottom. The centre is (10 + 31) / 2 = 20.5 and (20 + 41) /
  // 2 = 30.5, and the halves are dropped to give (20, 30).
  field->rect = ElementRect{10, 20, 31, 41};
  a11y.set_focused(field);
  auto described = focused_element_description(a11y);
  ASSERT_TRUE(described);
  EXPECT_EQ(described->description, "Search");
  EXPECT_EQ(described->point, (Point{20, 30}));

  // The service shares this node, so the next call sees the change. Losing the rectangle costs the
  // point but not the description.
  field->rect.reset();
  EXPECT_EQ(focused_element_description(a11y)->point, std::nullopt);

  // Without a focused element there is still a result, with an empty description; no result at all
  // is kept for a service that is unavailable.
  a11y.set_focused(nullptr);
  described = focused_element_description(a11y);
  ASSERT_TRUE(described);
  EXPECT_EQ(described->description, "");
  a11y.set_available(false);
  EXPECT_FALSE(focused_element_description(a11y));
}

TEST(FocusedPressInstruction, Forms) {
  FakeAccessibility a11y;
  EXPECT_EQ(focused_press_instruction(a11y, std::string("Enter"), "keypress"), "Performed action");
  auto field = fake_node(ControlType::Edit, "");
  a11y.set_focused(field);
  // Without a key text the word "key" takes its place, so the sentence stays whole.
  EXPECT_EQ(focused_press_instruction(a11y, std::nullopt, "keypress"), "Press: \"key\" in the text field");
  field->name = "Search";
  EXPECT_EQ(focused_press_instruction(a11y, std::string("Enter"), "keypress"), "Press: \"Enter\" in \"Search\"");
  a11y.set_available(false);
  // Here the caller gets no text at all and has to choose its own, unlike the case without focus,
  // which yields "Performed action".
  EXPECT_EQ(focused_press_instruction(a11y, std::string("Enter"), "keypress"), std::nullopt);
}

TEST(TypeInstruction, OnlyTheLeadingPressBecomesType) {
  // The pressed text itself begins with "Press: ", so replacing each occurrence would change what
  // the user entered.
  EXPECT_EQ(press_to_type_instruction("Press: \"Press: now\" in the text field"),
            "Type: \"Press: now\" in the text field");
  EXPECT_EQ(press_to_type_instruction("Performed action"), "Performed action");

  FakeAccessibility a11y;
  auto field = fake_node(ControlType::Edit, "");
  a11y.set_focused(field);
  EXPECT_EQ(focused_type_instruction(a11y, "hello"), "Type: \"hello\" in the text field");
  field->password = true;
  field->name = "Password";
  // A password is masked with one bullet per character, not per byte: the input has six characters
  // but seven bytes in UTF-8, as "é" takes two.
  EXPECT_EQ(focused_type_instruction(a11y, "s3cr\u00e9t"),
            "Type: \"\u2022\u2022\u2022\u2022\u2022\u2022\" in \"Password\"");
}

}  // namespace
}  // namespace tesmora::recorder
