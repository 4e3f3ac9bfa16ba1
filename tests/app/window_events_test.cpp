/*
 * Feeds window events to the program and compares what it then asks of the shell. The harness
 * gives these requests as a list in order, so comparing the whole list also shows that nothing
 * else was asked. Whether a close goes ahead is told by the event itself: the handler sets
 * close_prevented on it, so each event is a named variable that can be read after the call.
 */
#include "app/window_events.h"

#include <gtest/gtest.h>

#include "support/core_harness.h"

namespace tesmora::app {
namespace {

using test::Json;
using Kind = platform::WindowEventKind;

platform::WindowEvent event_of(Kind kind, bool focused = false) {
  platform::WindowEvent e;
  e.kind = kind;
  e.focused = focused;
  return e;
}

// The window configurations in these tests set the label alone, so the label is what tells the
// widget from the main window.
std::shared_ptr<platform::Window> open_widget(test::CoreHarness& core) {
  platform::WindowConfig widget;
  widget.label = "widget";
  return core.shell.create_window(widget).value();
}

core::Json request(const std::string& window, const std::string& what) {
  return {{"window", window}, {"request", what}};
}
// Exit concerns the program and not one window, so the request has no "window" key.
const core::Json kExit = {{"request", "exit"}, {"code", 0}};

// start() has not run, so the main window is created by hand and the close has to work without a
// registered state.
TEST(WindowEvents, ClosingMainBeforeStartUpEndsTheProgram) {
  test::CoreHarness core;
  platform::WindowConfig main;
  main.label = "main";
  auto window = core.shell.create_window(main).value();
  auto close = event_of(Kind::CloseRequested);
  on_window_event(*core.app, *window, close);
  EXPECT_FALSE(close.close_prevented);
  EXPECT_EQ(core.shell_requests(), std::vector<core::Json>{kExit});
}

TEST(WindowEvents, ClosingMainEndsTheProgramUnlessARecordingRuns) {
  struct Case {
    bool active;
    bool paused;
  };
  // Only is_active holds the close back. A recorder that is paused but not active still lets the
  // program end, and an active one prevents the close whether paused or not.
  for (const auto& c : std::vector<Case>{{false, false}, {false, true}, {true, false}, {true, true}}) {
    test::CoreHarness core;
    ASSERT_TRUE(core.start().ok());
    core.state()->recorder->is_active = c.active;
    core.state()->recorder->is_paused = c.paused;
    auto main = core.shell.window("main");
    auto close = event_of(Kind::CloseRequested);
    on_window_event(*core.app, *main, close);
    if (!c.active) {
      EXPECT_FALSE(close.close_prevented);
      EXPECT_EQ(core.shell_requests(), std::vector<core::Json>{kExit});
      continue;
    }
    EXPECT_TRUE(close.close_prevented) << "paused " << c.paused;
    // Order counts here: the main window is brought forward before the event that asks for
    // confirmation goes out.
    EXPECT_EQ(core.shell_requests(),
              (std::vector<core::Json>{request("main", "show"),
                                       request("main", "unminimize"),
                                       request("main", "set_focus"),
                                       {{"event", "recording_close_confirm_needed"}, {"payload", nullptr}}}));
    EXPECT_FALSE(core.shell.exit_code());
  }
}

TEST(WindowEvents, ClosingTheWidgetStopsTheRecordingInstead) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  auto widget = open_widget(core);
  auto state = core.state();
  // Activity and both ids are set by hand, so that the test can see the stop clear all three.
  state->recorder->is_active = true;
  **lock_state(state->recording_project_id) = "p-1";
  **lock_state(state->recording_library_id) = "local";

  auto close = event_of(Kind::CloseRequested);
  on_window_event(*core.app, *widget, close);
  EXPECT_TRUE(close.close_prevented);
  EXPECT_FALSE(state->recorder->is_active);
  EXPECT_EQ(**lock_state(state->recording_project_id), std::nullopt);
  EXPECT_EQ(**lock_state(state->recording_library_id), std::nullopt);
  // The event describes the state after the stop, so project_id is already null although "p-1" was
  // set.
  const core::Json status = {{"is_active", false}, {"is_paused", false}, {"project_id", nullptr}};
  // The close itself is prevented; the widget goes through the destroy request, which comes last,
  // after the main window has been shown and focused.
  EXPECT_EQ(core.shell_requests(),
            (std::vector<core::Json>{{{"event", "recording_status_changed"}, {"payload", status}},
                                     request("main", "show"),
                                     request("main", "set_focus"),
                                     request("widget", "destroy")}));
  EXPECT_EQ(core.shell.window("widget"), nullptr);
  EXPECT_FALSE(core.shell.exit_code());
}

TEST(WindowEvents, OnlyTheMainWindowsFocusIsRecorded) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  auto main = core.shell.window("main");
  auto widget = open_widget(core);
  auto since = [&] { return **lock_state(core.state()->main_unfocused_since); };

  // The clock stands at 2000 before either window loses focus, so a time wrongly taken from the
  // widget would show as 2000 instead of nullopt.
  core.clock->set(from_unix_seconds(2000));
  auto widget_blur = event_of(Kind::Focus, false);
  on_window_event(*core.app, *widget, widget_blur);
  EXPECT_EQ(since(), std::nullopt);

  auto blur = event_of(Kind::Focus, false);
  on_window_event(*core.app, *main, blur);
  EXPECT_EQ(since(), 2000);

  core.clock->set(from_unix_seconds(2100));
  auto focus = event_of(Kind::Focus, true);
  on_window_event(*core.app, *main, focus);
  // Regaining focus clears the time; the 2100 on the clock is not stored.
  EXPECT_EQ(since(), std::nullopt);

  auto other = event_of(Kind::Other);
  on_window_event(*core.app, *main, other);
  EXPECT_TRUE(core.shell_requests().empty());
}

// Unlike a close during a recording, a second start sends no "show" request.
TEST(WindowEvents, ASecondStartBringsMainForwardWithoutShowingIt) {
  test::CoreHarness core;
  on_second_instance(*core.app, {"--x"}, "/");  // no main window: nothing
  EXPECT_TRUE(core.shell_requests().empty());
  ASSERT_TRUE(core.start().ok());
  on_second_instance(*core.app, {"--x"}, "/");
  EXPECT_EQ(core.shell_requests(),
            (std::vector<core::Json>{request("main", "unminimize"), request("main", "set_focus")}));
}

}  // namespace
}  // namespace tesmora::app
