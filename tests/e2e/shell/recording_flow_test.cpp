// A recording in the program's real windows: the start hides the main window
// and brings up the recorder widget in the bottom right corner; pause,
// manual capture and stop work from the widget; closing the main window
// during the recording asks first, and Cancel keeps it going.

#include <gtest/gtest.h>

#include <string>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
namespace {

constexpr const char* kMainTitle = "Tesmora";
constexpr const char* kWidgetTitle = "Tesmora Recorder";

std::string other_handle(WebDriverSession& driver, const std::string& handle) {
  for (const auto& candidate : driver.window_handles()) {
    if (candidate != handle) return candidate;
  }
  return "";
}

size_t stored_steps(PageDriver& page, const std::string& guide) {
  auto steps = page.call("get_steps", {{"projectId", guide}, {"libraryId", "local"}});
  return steps.resolved ? steps.value.size() : 0;
}

Json recording_status(PageDriver& page) { return page.call("get_recording_status").value; }

TEST(RecordingFlow, TheWidgetRunsTheRecordingWhileTheMainWindowIsHidden) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  X11Desktop desktop(page.session().display());
  const std::string main_handle = page.driver().window_handle();
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows(kMainTitle).size() == 1; }));
  const unsigned long main_window = desktop.shown_windows(kMainTitle).front().id;

  ASSERT_TRUE(ui.click("button('New Guide')")) << ui.failure();
  ASSERT_TRUE(ui.type("field('Title', dialog('Create New Guide'))", std::string("Printer set-up") + kEnter))
      << ui.failure();
  ASSERT_NE(ui.element("named('h1', 'Printer set-up')"), "");
  auto guides = page.call("get_projects", {{"libraryId", "local"}});
  ASSERT_TRUE(guides.resolved && guides.value.size() == 1) << guides.error_message;
  const std::string guide = guides.value[0]["id"];

  ASSERT_TRUE(ui.click("button('Start Capture')")) << ui.failure();
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows(kWidgetTitle).size() == 1; }));
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows(kMainTitle).empty(); }));
  const unsigned long widget_window = desktop.shown_windows(kWidgetTitle).front().id;
  // 240 x 60, ending 40 px inside the right and bottom edges of the 1920 x 1080 screen.
  EXPECT_TRUE(eventually([&] {
    return desktop.geometry(widget_window) == Geometry{1640, 980, 240, 60};
  })) << desktop.geometry(widget_window).value_or(Geometry{});

  ASSERT_TRUE(eventually([&] { return page.driver().window_handles().size() == 2; }));
  const std::string widget_handle = other_handle(page.driver(), main_handle);
  page.driver().switch_to_window(widget_handle);
  PageUi widget(page.driver());
  ASSERT_TRUE(widget.wait_for("showsText('Recording')"));
  // The status reads whole in WebKit with the page's font, not cut to "RECORDI…".
  EXPECT_TRUE(
      widget.wait_for("document.fonts.status === 'loaded' && [...document.querySelectorAll('[data-state] span')]"
                      ".every((s) => s.scrollWidth <= s.clientWidth)"));
  for (const char* name : {"Manual Capture", "Pause", "Stop"})
    EXPECT_NE(widget.element(std::string("button(") + js(name) + ")"), "") << name;

  ASSERT_TRUE(widget.click("button('Pause')")) << widget.failure();
  ASSERT_TRUE(widget.wait_for("showsText('Paused')"));
  EXPECT_NE(widget.element("button('Resume')"), "");
  EXPECT_EQ(recording_status(page).value("is_paused", false), true);
  ASSERT_TRUE(widget.click("button('Resume')")) << widget.failure();
  ASSERT_TRUE(widget.wait_for("showsText('Recording')"));
  EXPECT_EQ(recording_status(page).value("is_paused", true), false);

  // A manual capture stores a step and flashes the widget's border.
  widget.value(R"((() => {
    const bar = document.querySelector('[data-flash]');
    window.__flashes = [];
    new MutationObserver((changes) => changes.forEach((c) => window.__flashes.push(c.oldValue)))
      .observe(bar, { attributes: true, attributeOldValue: true, attributeFilter: ['data-flash'] });
    return true;
  })())");
  ASSERT_TRUE(widget.click("button('Manual Capture')")) << widget.failure();
  ASSERT_TRUE(eventually([&] { return stored_steps(page, guide) == 1; }));
  // It went from off to on and back to off.
  EXPECT_TRUE(widget.wait_for(
      "window.__flashes.join() === 'off,on' && document.querySelector('[data-flash]').dataset.flash === 'off'"))
      << widget.value("window.__flashes").dump();

  // Closing the hidden main window is refused; the page asks, Cancel keeps recording.
  desktop.request_close(main_window);
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows(kMainTitle).size() == 1; }));
  page.driver().switch_to_window(main_handle);
  ASSERT_NE(ui.element("dialog('Stop recording and quit?')"), "");
  ASSERT_TRUE(ui.click("button('Cancel', dialog('Stop recording and quit?'))")) << ui.failure();
  ASSERT_TRUE(ui.wait_for("!dialog('Stop recording and quit?')"));
  EXPECT_EQ(recording_status(page).value("is_active", false), true);
  EXPECT_EQ(desktop.shown_windows(kWidgetTitle).size(), 1u);
  EXPECT_EQ(desktop.shown_windows(kMainTitle).size(), 1u);

  // Stop in the widget ends the recording; the step is in the main window's list.
  page.driver().switch_to_window(widget_handle);
  ASSERT_TRUE(widget.click_closing_window("button('Stop')")) << widget.failure();
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows(kWidgetTitle).empty(); }));
  ASSERT_TRUE(eventually([&] { return page.driver().window_handles().size() == 1; }));
  page.driver().switch_to_window(main_handle);
  EXPECT_EQ(desktop.shown_windows(kMainTitle).size(), 1u);
  EXPECT_EQ(recording_status(page).value("is_active", true), false);
  EXPECT_TRUE(ui.wait_for("document.querySelectorAll('main article').length === 1"));
  EXPECT_EQ(ui.value("[...named('section', 'Steps').querySelectorAll('li')].length"), 1);
}

}  // namespace
}  // namespace tesmora::e2e
