// AT-SPI against the GTK sample window: the element under a point, the
// focused element, names from labels, roles and the password state.

#include <gtest/gtest.h>

#include "linux/x11_fixtures.h"
#include "platform/linux/atspi_accessibility.h"
#include "recorder/element_description.h"

namespace tesmora::platform::linux_backend::test {
namespace {

// Values copied out of an element during the callback, so that the tests never keep the
// AutomationElement pointer after it has returned.
struct Seen {
  std::string name;
  ControlType type = ControlType::Other;
  bool password = false;
  ElementRect rect;
};

// Empty when the callback is given no element, which a caller may wait out. A failed status is
// different: it marks the test as failed at once, even inside a wait. A name that cannot be read
// becomes "?", which keeps it apart from an empty name.
std::optional<Seen> seen_at(Accessibility& a11y, int x, int y) {
  std::optional<Seen> seen;
  auto status = a11y.element_at_point(x, y, [&](AutomationElement* e) {
    if (!e) return;
    seen = Seen{e->name().value_or("?"), e->control_type().value_or(ControlType::Other),
                e->is_password().value_or(false), e->bounding_rectangle().value_or(ElementRect{})};
  });
  EXPECT_TRUE(status.ok()) << status.error();
  return seen;
}

// The status is dropped on purpose because this is polled: an error, no focus and an unreadable
// name all give "", and the caller tries again.
std::string focused_name(Accessibility& a11y) {
  std::string name;
  (void)a11y.focused_element([&](AutomationElement* e) {
    if (e) name = e->name().value_or("");
  });
  return name;
}

TEST(Atspi, ElementsOfTheSampleForm) {
  SampleForm form;
  ASSERT_TRUE(form.ready());
  auto a11y = make_atspi_accessibility();
  // The form registers with the accessibility bus shortly after it shows.
  std::optional<Seen> save;
  ASSERT_TRUE(wait_until([&] {
    // The rectangle is asked for anew on each try, and its centre keeps the point clear of the
    // edges.
    save = seen_at(*a11y, form.rect("save").cx(), form.rect("save").cy());
    return save && save->name == "Save";
  }));
  EXPECT_EQ(save->type, ControlType::Button);
  EXPECT_EQ(save->rect.left, form.rect("save").x);
  // The element reports its edges while the form reports origin and size, so the bottom is y plus
  // height.
  EXPECT_EQ(save->rect.bottom, form.rect("save").y + form.rect("save").height);

  // No wait is needed from here on, as finding "Save" has shown that the form is on the bus.
  auto name = seen_at(*a11y, form.rect("name").cx(), form.rect("name").cy());
  ASSERT_TRUE(name);
  EXPECT_EQ(name->name, "Name");
  EXPECT_EQ(name->type, ControlType::Edit);
  EXPECT_FALSE(name->password);
  auto password = seen_at(*a11y, form.rect("password").cx(), form.rect("password").cy());
  ASSERT_TRUE(password);
  // The label is still given for a password field; only the flag sets it apart from a plain one.
  EXPECT_EQ(password->name, "Password");
  EXPECT_TRUE(password->password);

  // The instruction texts built on them.
  auto save_text = recorder::click_instruction_at_point(*a11y, "click", form.rect("save").cx(), form.rect("save").cy());
  EXPECT_EQ(save_text.value_or(""), "Click on: \"Save\"");
  // "Name" is a placeholder word: the field is named by its kind instead.
  auto name_text = recorder::click_instruction_at_point(*a11y, "click", form.rect("name").cx(), form.rect("name").cy());
  EXPECT_EQ(name_text.value_or(""), "Click on the text field");

  XTestDriver input;
  // A real click through the X server moves the focus. It takes effect some time after the call
  // returns, hence the wait on the next line.
  input.click(form.rect("password").cx(), form.rect("password").cy());
  ASSERT_TRUE(wait_until([&] { return focused_name(*a11y) == "Password"; }));
  auto focused = recorder::focused_element_description(*a11y);
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->description, "Password");
  EXPECT_TRUE(focused->is_password);
  // The point given for a focused element is the centre of its rectangle.
  EXPECT_EQ(focused->point, (recorder::Point{form.rect("password").cx(), form.rect("password").cy()}));
}

TEST(Atspi, NothingUnderTheBareRoot) {
  auto a11y = make_atspi_accessibility();
  auto text = recorder::click_instruction_at_point(*a11y, "right_click", 1900, 1060);
  // With no element there is no text to use, so the fallback sentence is chosen by the kind of
  // action, here a right click.
  EXPECT_EQ(recorder::click_instruction_or_fallback(text, "right_click"), "Right click here:");
}

}  // namespace
}  // namespace tesmora::platform::linux_backend::test
