// A recording on the real X server: clicks and typing injected with XTest
// into the GTK sample window become steps through the Linux backends.

#include <gtest/gtest.h>

#include "images/decode.h"
#include "images/png_encode.h"
#include "linux/live_recording.h"
#include "linux/x11_fixtures.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_window_info.h"
#include "recorder/element_description.h"
#include "recorder/input_hook.h"
#include "recorder/recording_control.h"
#include "support/recorder_harness.h"

namespace tesmora::platform::linux_backend::test {
namespace {

const std::string kGuide = "5b4a3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";

std::string focused_name(Accessibility& a11y) {
  std::string name;
  (void)a11y.focused_element([&](AutomationElement* e) {
    if (e) name = e->name().value_or("");
  });
  return name;
}

TEST(RecordingOnX11, ClicksAndTypingIntoTheSampleForm) {
  SampleForm form;
  ASSERT_TRUE(form.ready());
  auto a11y = make_atspi_accessibility();
  auto screen = make_x11_screen();
  recorder::test::HarnessOptions options;
  options.monitors = screen->list_monitors().value();
  auto input = std::make_shared<ObservedInput>();
  options.services = [&](Services& s) {
    s.input = input;
    s.screen = screen;
    s.accessibility = a11y;
    s.window_info = make_x11_window_info();
  };
  recorder::test::RecorderHarness h(options);
  h.add_guide(kGuide);
  h.start(kGuide);
  ASSERT_TRUE(recorder::spawn_input_hook_thread(*h.app, h.recorder).ok());
  // The hook thread ends before the core it calls.
  struct StopFirst {
    ObservedInput& input;
    ~StopFirst() { input.stop_and_wait(); }
  } stop_first{*input};

  XTestDriver x;
  // The hook listens once it sees the pointer move; the form once the
  // accessibility bus knows it.
  ASSERT_TRUE(wait_until([&] {
    x.move(7, 9);
    x.move(8, 8);
    return h.recorder->pointer_x.load() == 8 && h.recorder->pointer_y.load() == 8;
  }));
  ASSERT_TRUE(wait_until([&] {
    return recorder::click_instruction_at_point(*a11y, "click", form.rect("save").cx(), form.rect("save").cy())
               .value_or("") == "Click on: \"Save\"";
  }));
  // A typing run asks for its field when its first key is handled; a
  // person never types and clicks as fast as XTest, so the script waits
  // until the hook has the run before it clicks on.
  auto typed = [&](const std::string& text) {
    return wait_until([&] { return recorder::test::get(h.recorder->typing_buffer) == text; });
  };
  auto steps_stored = [&](std::size_t n) {
    return wait_until([&] { return h.recorder->pending_captures.load() == 0 && h.steps(kGuide).size() >= n; });
  };

  x.click(form.rect("save").cx(), form.rect("save").cy());
  ASSERT_TRUE(steps_stored(1));
  x.click(form.rect("name").cx(), form.rect("name").cy());
  ASSERT_TRUE(wait_until([&] { return focused_name(*a11y) == "Name"; }));
  x.type("alice");
  ASSERT_TRUE(typed("alice"));
  x.click(form.rect("password").cx(), form.rect("password").cy());
  ASSERT_TRUE(wait_until([&] { return focused_name(*a11y) == "Password"; }));
  x.type("s3cret");
  ASSERT_TRUE(typed("s3cret"));
  x.click(form.rect("save").cx(), form.rect("save").cy());
  ASSERT_TRUE(steps_stored(6));
  ASSERT_TRUE(recorder::stop_recording(*h.app, *h.state).ok());

  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& s : h.steps(kGuide)) got.emplace_back(*s.action_type, *s.instruction_raw);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"click", "Click on: \"Save\""},
                     // "Name" is a placeholder word, so the field is named by its kind.
                     {"click", "Click on the text field"},
                     {"typing", "Type: \"alice\" in the text field"},
                     {"click", "Click on: \"Password\""},
                     {"typing", "Type: \"\u2022\u2022\u2022\u2022\u2022\u2022\" in \"Password\""},
                     {"click", "Click on: \"Save\""},
                 }));
  for (const auto& s : h.steps(kGuide)) EXPECT_EQ(s.instruction_raw->find("s3cret"), std::string::npos);

  // The first step's screenshot shows the form where it is on the screen.
  const auto first = h.steps(kGuide).front();
  EXPECT_EQ(first.window_title, "Sample Form");
  EXPECT_EQ(first.process_name, "sample_form");
  EXPECT_EQ(first.click_x, form.rect("save").cx());
  EXPECT_EQ(first.click_y, form.rect("save").cy());
  auto image = images::read_png_file(h.storage() / first.image_path);
  ASSERT_TRUE(image.ok()) << image.error();
  const Rect& window = form.rect("window");
  const uint8_t* background =
      image->pixel(static_cast<uint32_t>(window.x + 10), static_cast<uint32_t>(window.y + window.height - 10));
  EXPECT_EQ((std::array<uint8_t, 3>{background[0], background[1], background[2]}),
            (std::array<uint8_t, 3>{0x33, 0x66, 0xcc}));
  const uint8_t* outside = image->pixel(static_cast<uint32_t>(window.x + window.width + 50), 5);
  EXPECT_NE((std::array<uint8_t, 3>{outside[0], outside[1], outside[2]}), (std::array<uint8_t, 3>{0x33, 0x66, 0xcc}));
}

}  // namespace
}  // namespace tesmora::platform::linux_backend::test
