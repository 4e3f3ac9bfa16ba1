// Element descriptions over programs we did not write, as a user meets
// them: their trees are shaped by their toolkits, not by us.

#include <gtest/gtest.h>

#include "images/decode.h"
#include "images/png_encode.h"
#include "linux/live_recording.h"
#include "linux/x11_fixtures.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/atspi_helper.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_window_info.h"
#include "recorder/element_description.h"
#include "recorder/input_hook.h"
#include "recorder/recording_control.h"
#include "support/recorder_harness.h"

namespace tesmora::platform::linux_backend::test {
namespace {

// The focused element's rectangle, once it is of the given type.
std::optional<ElementRect> focused_of_type(Accessibility& a11y, ControlType type) {
  std::optional<ElementRect> rect;
  (void)a11y.focused_element([&](AutomationElement* e) {
    if (!e || e->control_type().value_or(ControlType::Other) != type) return;
    if (auto r = e->bounding_rectangle(); r.ok() && r->right > r->left) rect = *r;
  });
  return rect;
}

std::optional<ElementRect> focused_field(Accessibility& a11y) { return focused_of_type(a11y, ControlType::Edit); }

std::string click_text(Accessibility& a11y, const ElementRect& r) {
  const auto mid = [](int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); };
  return recorder::click_instruction_at_point(a11y, "click", mid(r.left, r.right), mid(r.top, r.bottom))
      .value_or("(failed)");
}

// zenity --forms lays labels and unnamed entries out in a grid whose
// accessible children come in reverse order: the label of a field is the
// one in front of it on screen.
TEST(RealPrograms, ZenityFormFieldsAreNamedByTheLabelInFrontOfThem) {
  Program zenity({"zenity", "--forms", "--title=Expense", "--text=New expense", "--add-entry=Amount",
                  "--add-entry=Purpose", "--add-entry=Currency"});
  ASSERT_TRUE(zenity.started());
  auto a11y = make_atspi_accessibility();
  XTestDriver x;
  std::optional<ElementRect> amount;
  ASSERT_TRUE(
      wait_until([&] { return focus_window_of_process(zenity.pid()) && (amount = focused_field(*a11y)).has_value(); }));
  x.move((amount->left + amount->right) / 2, (amount->top + amount->bottom) / 2);
  std::vector<std::string> seen;
  std::optional<ElementRect> field = amount;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      const ElementRect before = *field;
      x.key(XK_Tab);
      ASSERT_TRUE(wait_until([&] {
        field = focused_field(*a11y);
        return field && field->top != before.top;
      }));
    }
    seen.push_back(click_text(*a11y, *field));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"Click on: \"Amount\"", "Click on: \"Purpose\"", "Click on: \"Currency\""}));
}

std::string click_text_at(Accessibility& a11y, int x, int y) {
  return recorder::click_instruction_at_point(a11y, "click", x, y).value_or("(failed)");
}

// mousepad's text view is the page of a notebook, and the page lies outside
// the extents of its tab, its parent in the tree: the hit test must still
// reach the text view. Its menu bar holds menu items.
TEST(RealPrograms, MousepadTextViewInsideItsNotebookAndItsMenu) {
  Program mousepad({"mousepad", "--disable-server"});
  ASSERT_TRUE(mousepad.started());
  auto a11y = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(mousepad.pid())).has_value(); }));
  const int cx = window->cx(), cy = window->cy();
  std::string text;
  EXPECT_TRUE(wait_until([&] { return (text = click_text_at(*a11y, cx, cy)) == "Click on the text field"; })) << text;
  // The first entry of the menu bar, at the window's top left.
  EXPECT_EQ(click_text_at(*a11y, window->x + 15, window->y + 12), "Click on: \"File\"");
}

// A window whose program has no accessible application (xmessage) covers an
// accessible one: only the window on top may be asked, so the click gets the
// fallback text, not a field of the form underneath.
TEST(RealPrograms, AWindowWithoutAccessibilityCoveringAForm) {
  Program zenity({"zenity", "--forms", "--title=Expense", "--add-entry=Amount", "--add-entry=Purpose"});
  ASSERT_TRUE(zenity.started());
  auto a11y = make_atspi_accessibility();
  std::optional<ElementRect> amount;
  ASSERT_TRUE(
      wait_until([&] { return focus_window_of_process(zenity.pid()) && (amount = focused_field(*a11y)).has_value(); }));
  ASSERT_EQ(click_text(*a11y, *amount), "Click on: \"Amount\"");
  const int x = amount->left + 5, y = (amount->top + amount->bottom) / 2;
  Program xmessage({"xmessage", "-geometry",
                    "400x200+" + std::to_string(std::max(0, x - 100)) + "+" + std::to_string(std::max(0, y - 100)),
                    "covering the form"});
  ASSERT_TRUE(xmessage.started());
  std::string text;
  EXPECT_TRUE(wait_until([&] { return (text = click_text_at(*a11y, x, y)) == "Click here:"; })) << text;
}

// The program reads the tree through its helper process: the same texts
// as in process, and a helper that cannot be started is a failure the
// callers fall back from.
TEST(RealPrograms, TheHelperProcessAnswersAsTheTreeInProcess) {
  Program zenity({"zenity", "--forms", "--title=Expense", "--add-entry=Amount", "--add-entry=Purpose"});
  ASSERT_TRUE(zenity.started());
  auto in_process = make_atspi_accessibility();
  auto helper = make_atspi_helper_accessibility(ATSPI_HELPER_PATH);
  std::optional<ElementRect> amount, through_helper;
  ASSERT_TRUE(wait_until(
      [&] { return focus_window_of_process(zenity.pid()) && (amount = focused_field(*in_process)).has_value(); }));
  ASSERT_TRUE(wait_until([&] { return (through_helper = focused_field(*helper)).has_value(); }));
  EXPECT_EQ(through_helper->top, amount->top);
  EXPECT_EQ(click_text(*helper, *amount), "Click on: \"Amount\"");
  EXPECT_EQ(click_text(*helper, *amount), click_text(*in_process, *amount));

  auto missing = make_atspi_helper_accessibility("/nonexistent/tesmora-atspi-helper");
  EXPECT_FALSE(missing->element_at_point(1, 1, [](AutomationElement*) {}).ok());
  EXPECT_EQ(
      recorder::click_instruction_or_fallback(recorder::click_instruction_at_point(*missing, "click", 1, 1), "click"),
      "Click here:");
}

// A point of the window where the element is of the given type, found by
// probing a grid of points (the toolkit decides the layout).
std::optional<std::pair<int, int>> point_of_type(Accessibility& a11y, const Rect& window, ControlType type) {
  for (int y = window.y + 5; y < window.y + window.height; y += 10)
    for (int x = window.x + 5; x < window.x + window.width; x += 20) {
      bool hit = false;
      (void)a11y.element_at_point(
          x, y, [&](AutomationElement* e) { hit = e && e->control_type().value_or(ControlType::Other) == type; });
      if (hit) return std::make_pair(x, y);
    }
  return std::nullopt;
}

// Clicking a drop-down opens its list under the pointer before the element
// is asked for: the step names the drop-down the button went down on.
TEST(RealPrograms, ClickOnADropDownNamesTheDropDownNotItsOpenList) {
  Program zenity({"zenity", "--forms", "--title=Expense", "--add-combo=Currency", "--combo-values=EUR|USD|GBP"});
  ASSERT_TRUE(zenity.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  std::optional<Rect> window;
  std::optional<std::pair<int, int>> combo;
  ASSERT_TRUE(wait_until([&] {
    return (window = window_of_process(zenity.pid())) &&
           (combo = point_of_type(rec.a11y(), *window, ControlType::ComboBox));
  }));
  rec.x.click(combo->first, combo->second);
  ASSERT_TRUE(rec.stored(1));
  auto steps = rec.stop();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps[0], (std::pair<std::string, std::string>{"click", "Click on: \"Currency\""}));
}

// A form filled in as a person would, keys included: the steps name the
// fields by their labels on screen, Shift+Tab is the key Tab, and text typed
// after a switch to a second layout is that layout's.
TEST(RealPrograms, FillingInAFormWithTabsAndASecondLayout) {
  ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
  Program zenity({"zenity", "--forms", "--title=Expense", "--add-entry=Amount", "--add-entry=Purpose"});
  ASSERT_TRUE(zenity.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  std::optional<ElementRect> amount;
  ASSERT_TRUE(wait_until([&] {
    return focus_window_of_process(zenity.pid()) && (amount = focused_of_type(rec.a11y(), ControlType::Edit));
  }));
  auto typed_into = [&](ControlType type, int top) {
    return wait_until([&] {
      auto f = focused_of_type(rec.a11y(), type);
      return f && f->top == top;
    });
  };
  rec.x.click((amount->left + amount->right) / 2, (amount->top + amount->bottom) / 2);
  ASSERT_TRUE(rec.stored(1));
  rec.x.type("42");
  ASSERT_TRUE(rec.typed("42"));
  rec.x.key(XK_Tab);
  ASSERT_TRUE(rec.stored(3));
  std::optional<ElementRect> purpose;
  ASSERT_TRUE(wait_until([&] {
    purpose = focused_of_type(rec.a11y(), ControlType::Edit);
    return purpose && purpose->top != amount->top;
  }));
  X11Connection x11;
  XkbLockGroup(x11.get(), XkbUseCoreKbd, 1);
  XSync(x11.get(), False);
  // The switch reaches the hook on a connection of its own; a person does
  // not type within the same millisecond.
  ASSERT_TRUE(wait_until([&] {
    XkbStateRec state{};
    return XkbGetState(x11.get(), XkbUseCoreKbd, &state) == Success && state.locked_group == 1;
  }));
  rec.x.type("q");
  ASSERT_TRUE(rec.typed("\u0439"));
  rec.x.key(XK_Tab, /*shift=*/true);
  ASSERT_TRUE(rec.stored(5));
  ASSERT_TRUE(typed_into(ControlType::Edit, amount->top));
  XkbLockGroup(x11.get(), XkbUseCoreKbd, 0);
  XSync(x11.get(), False);
  auto steps = rec.stop();
  EXPECT_EQ(std::system("setxkbmap -layout us"), 0);
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0], (std::pair<std::string, std::string>{"click", "Click on: \"Amount\""}));
  EXPECT_EQ(steps[1], (std::pair<std::string, std::string>{"typing", "Type: \"42\" in \"Amount\""}));
  EXPECT_EQ(steps[2].first, "keypress");
  EXPECT_EQ(steps[2].second.rfind("Press: \"Tab\"", 0), 0u) << steps[2].second;
  EXPECT_EQ(steps[3], (std::pair<std::string, std::string>{"typing", "Type: \"\u0439\" in \"Purpose\""}));
  EXPECT_EQ(steps[4].first, "keypress");
  EXPECT_EQ(steps[4].second.rfind("Press: \"Tab\"", 0), 0u) << steps[4].second;
}

// A check box of our own sample form, through the real services.
TEST(RealPrograms, ACheckBoxIsNamedByItsLabel) {
  SampleForm form;
  ASSERT_TRUE(form.ready());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  const Rect& box = form.rect("remember");
  ASSERT_TRUE(wait_until([&] { return click_text_at(rec.a11y(), box.cx(), box.cy()) == "Click on: \"Remember me\""; }));
  rec.x.click(box.cx(), box.cy());
  ASSERT_TRUE(rec.stored(1));
  auto steps = rec.stop();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], (std::pair<std::string, std::string>{"click", "Click on: \"Remember me\""}));
}

}  // namespace
}  // namespace tesmora::platform::linux_backend::test
