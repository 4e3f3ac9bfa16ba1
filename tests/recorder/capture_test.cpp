// The capture tasks and step persistence: what a handed-over action stores.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "db/settings.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "recorder/capture_task.h"
#include "recorder/click_capture_task.h"
#include "recorder/recording_control.h"
#include "support/recorder_harness.h"
#include "util/id.h"

namespace tesmora::recorder::test {
namespace {

using namespace std::chrono_literals;
using platform::ControlType;
using platform::MonitorInfo;
using platform::testing::FakeScreen;

const std::string kCaptureGuide = "7d1c2b3a-4e5f-4a6b-9c7d-8e9f0a1b2c3d";
const MonitorInfo kLeft{"left", 0, 0, 1920, 1080, 1.0};
// The origin has a negative y, so a point must have the monitor's origin subtracted, not just its
// x reduced, to become a position in the image.
const MonitorInfo kRight{"right", 1920, -200, 1280, 1024, 1.0};

// Replaces the list held in the state but not what the fake screen would list, so a test can make
// the two disagree. The lock is released on return.
void set_displays(RecorderHarness& h, std::vector<MonitorInfo> monitors) {
  auto guard = lock_state(h.state->displays);
  **guard = std::move(monitors);
}

std::size_t displays_size(RecorderHarness& h) {
  auto guard = lock_state(h.state->displays);
  return (**guard).size();
}

HarnessOptions two_monitors() {
  HarnessOptions options;
  options.monitors = {kLeft, kRight};
  return options;
}

// A harness with one guide already recording. The guide has to exist before start() is given its
// id.
struct Recorded {
  explicit Recorded(HarnessOptions options = {}) : h(std::move(options)) {
    h.add_guide(kCaptureGuide);
    h.start(kCaptureGuide);
  }
  // Waits until the capture is finished, so that a test can read the stored step right after the
  // call.
  void submit(Point p, std::string kind, std::optional<std::string> text = std::nullopt) {
    submit_capture(*h.app, h.recorder, p, std::move(kind), std::move(text));
    h.wait_for_captures();
  }
  // Uses EXPECT because an ASSERT cannot return from a function with a result. The empty Step
  // avoids calling front() on an empty list, and the test goes on to report its other mismatches.
  db::Step only_step() {
    auto steps = h.steps(kCaptureGuide);
    EXPECT_EQ(steps.size(), 1u);
    return steps.empty() ? db::Step{} : steps.front();
  }
  RecorderHarness h;
};

TEST(Capture, StepRowOnTheSecondMonitor) {
  Recorded r(two_monitors());
  r.submit({2000, -150}, "right_click");
  db::Step step = r.only_step();
  EXPECT_EQ(step.action_type, "right_click");
  EXPECT_EQ(step.instruction_raw, "Right click here:");
  EXPECT_EQ(step.order_index, 1);
  // Relative to the right monitor: 2000 - 1920 = 80 and -150 - (-200) = 50.
  EXPECT_EQ(step.click_x, 80);
  EXPECT_EQ(step.click_y, 50);
  EXPECT_EQ(step.window_title, "Untitled - Editor");
  EXPECT_EQ(step.process_name, "editor");
  EXPECT_FALSE(step.is_masked);
  EXPECT_EQ(step.instruction_edited, std::nullopt);
  EXPECT_EQ(step.description, std::nullopt);
  EXPECT_EQ(step.viewport_zoom, std::nullopt);

  // projects/<guide>/images/<uuid>.png, relative to the storage folder.
  const std::string prefix = "projects/" + kCaptureGuide + "/images/";
  ASSERT_TRUE(step.image_path.starts_with(prefix)) << step.image_path;
  const std::string file_name = step.image_path.substr(prefix.size());
  // A UUID in text form has 36 characters, so the rest of the name must be exactly the extension.
  EXPECT_TRUE(is_canonical_uuid(file_name.substr(0, 36)) && file_name.substr(36) == ".png") << file_name;
  const auto file = r.h.storage() / step.image_path;
  auto image = images::read_png_file(file);
  ASSERT_TRUE(image.ok()) << image.error();
  // The fake screen gives each monitor its own red value, so the first byte of the image tells
  // which monitor was captured.
  EXPECT_EQ(image->pixels[0], FakeScreen::red_of(1));
  EXPECT_EQ(r.h.lines.out(), (std::vector<std::string>{"Successfully saved image to " + file.string()}));
  // Exactly one event, with a null payload: the step itself is not sent along.
  EXPECT_EQ(r.h.shell.events("step_captured"), (std::vector<platform::Json>{nullptr}));
}

TEST(Capture, MonitorChoice) {
  struct Row {
    const char* what;
    std::vector<MonitorInfo> stored;  // the state's list
    std::vector<MonitorInfo> screen;  // what a fresh listing answers
    Point point;
    uint8_t red;  // which monitor was captured
    Point stored_point;
    std::size_t stored_after;
    int listings;
  };
  // In the second row, 3000 - 1920 = 1080 and 500 - (-200) = 700. In the third, x = -50 lies left
  // of the first monitor and is raised to 0. Both rows start with one stored monitor and end with
  // two, because the fresh listing replaces the stored list.
  const Row rows[] = {
      {"a known monitor is used without listing",
       {kLeft, kRight},
       {kLeft, kRight},
       {10, 20},
       FakeScreen::red_of(0),
       {10, 20},
       2,
       0},
      {"a monitor attached later is found by a fresh listing",
       {kLeft},
       {kLeft, kRight},
       {3000, 500},
       FakeScreen::red_of(1),
       {1080, 700},
       2,
       1},
      {"outside every monitor: the first fresh one, clamped to 0",
       {kLeft},
       {kLeft, kRight},
       {-50, 30},
       FakeScreen::red_of(0),
       {0, 30},
       2,
       1},
  };
  for (const auto& row : rows) {
    HarnessOptions options;
    options.monitors = row.screen;
    Recorded r(options);
    // Has to come after the harness is built and before the action, so that the capture meets an
    // outdated list while the screen already answers with the full one.
    set_displays(r.h, row.stored);
    r.submit(row.point, "double_click");
    db::Step step = r.only_step();
    EXPECT_EQ(step.click_x, row.stored_point.x) << row.what;
    EXPECT_EQ(step.click_y, row.stored_point.y) << row.what;
    auto image = images::read_png_file(r.h.storage() / step.image_path);
    ASSERT_TRUE(image.ok()) << row.what;
    EXPECT_EQ(image->pixels[0], row.red) << row.what;
    EXPECT_EQ(displays_size(r.h), row.stored_after) << row.what;
    EXPECT_EQ(r.h.screen->listings(), row.listings) << row.what;
  }
}

TEST(Capture, WithoutScreenshot) {
  struct Row {
    const char* what;
    std::function<void(RecorderHarness&)> arrange;
  };
  const std::vector<Row> rows = {
      {"the capture fails", [](RecorderHarness& h) { h.screen->fail_capture(true); }},
      {"no monitor can be listed",
       [](RecorderHarness& h) {
         // The stored list must be emptied as well. The point would otherwise lie on a known
         // monitor, which is used without a listing, and the failure would not be reached.
         set_displays(h, {});
         h.screen->fail_listing(true);
       }},
      {"the listing is empty",
       [](RecorderHarness& h) {
         set_displays(h, {});
         h.screen->set_monitors({});
       }},
  };
  for (const auto& row : rows) {
    Recorded r;
    row.arrange(r.h);
    r.submit({10, 10}, "right_click");
    db::Step step = r.only_step();
    // The action is still stored when there is no image. "NONE" stands in for the path, the window
    // fields become "System", and the click point is left out because there is no image to place
    // it on.
    EXPECT_EQ(step.image_path, "NONE") << row.what;
    EXPECT_EQ(step.window_title, "System") << row.what;
    EXPECT_EQ(step.process_name, "System") << row.what;
    EXPECT_EQ(step.click_x, std::nullopt) << row.what;
    EXPECT_EQ(step.click_y, std::nullopt) << row.what;
    EXPECT_TRUE(r.h.images(kCaptureGuide).empty()) << row.what;
  }
}

TEST(Capture, UnknownForegroundWindow) {
  Recorded r;
  r.h.windows->set_foreground(std::nullopt);
  r.submit({10, 10}, "double_click");
  db::Step step = r.only_step();
  // "Unknown" means that the window could not be told although the screenshot worked. "System" is
  // what steps without a screenshot get.
  EXPECT_EQ(step.window_title, "Unknown");
  EXPECT_EQ(step.process_name, "Unknown");
  EXPECT_NE(step.image_path, "NONE");
}

TEST(Capture, KeyActionsAtTheFocusedField) {
  Recorded r(two_monitors());
  auto field = platform::testing::fake_node(ControlType::Edit, "Search");
  // The values are edges, not sizes: the centre is (2050, 20), which on the right monitor is 2050
  // - 1920 = 130 and 20 - (-200) = 220. The submitted point (5, 5) lies on the left monitor, so
  // using it would give another image.
  field->rect = platform::ElementRect{2000, 0, 2100, 40};
  r.h.a11y->set_focused(field);
  r.submit({5, 5}, "keypress", "Enter");
  db::Step step = r.only_step();
  EXPECT_EQ(step.instruction_raw, "Press: \"Enter\" in \"Search\"");
  // The centre of the field, relative to the monitor it lies on.
  EXPECT_EQ(step.click_x, 130);
  EXPECT_EQ(step.click_y, 220);
  auto image = images::read_png_file(r.h.storage() / step.image_path);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->pixels[0], FakeScreen::red_of(1));
}

TEST(Capture, InstructionFallbacksOfKeyActions) {
  struct Row {
    const char* kind;
    const char* text;
    bool available;
    const char* instruction;
  };
  // Without a field, shortcuts and key presses are written without quotes, but typed text keeps
  // them. The same sentence results whether accessibility is off or just has no focused element.
  const Row rows[] = {
      {"shortcut", "Ctrl + S", true, "Shortcut: Ctrl + S"},
      {"keypress", "Esc", false, "Press: Esc"},
      // No focused element (a terminal without accessibility): the text alone.
      {"typing", "hello", true, "Type: \"hello\""},
      {"typing", "hello", false, "Type: \"hello\""},
  };
  for (const auto& row : rows) {
    Recorded r;
    r.h.a11y->set_available(row.available);
    r.submit({10, 10}, row.kind, std::string(row.text));
    EXPECT_EQ(r.only_step().instruction_raw, row.instruction) << row.kind << " " << row.available;
  }
  // A focused element none of whose properties can be read.
  Recorded r;
  auto unreadable = platform::testing::fake_node(ControlType::Edit, "");
  // Having an element that tells nothing differs from having none: the step gets the generic
  // sentence, and the typed text does not appear in it.
  unreadable->name = std::nullopt;
  unreadable->control_type = std::nullopt;
  r.h.a11y->set_focused(unreadable);
  r.submit({10, 10}, "typing", std::string("hello"));
  EXPECT_EQ(r.only_step().instruction_raw, "Performed action");
}

TEST(Capture, TypingRunKeepsItsFieldAndHasNoScreenshot) {
  Recorded r;
  // The run brings its own field name and point. No focused element is set up here, so "Name" can
  // only come from the run.
  submit_typing(*r.h.app, r.h.recorder, {10, 10}, TypingRun{"Alice", std::string("Name"), Point{50, 60}});
  r.h.wait_for_captures();
  db::Step step = r.only_step();
  EXPECT_EQ(step.instruction_raw, "Type: \"Alice\" in \"Name\"");
  EXPECT_EQ(step.image_path, "NONE");
  EXPECT_EQ(step.window_title, "System");
  EXPECT_EQ(step.click_x, std::nullopt);
  // The step has no click point, but the run's point (50, 60), not the submitted (10, 10), is
  // remembered as the last accepted position. A later manual step picks its monitor from it.
  EXPECT_EQ(r.h.recorder->captured_click_x.load(), 50);
  EXPECT_EQ(r.h.recorder->captured_click_y.load(), 60);
}

TEST(Capture, ManualStepPoint) {
  Recorded r(two_monitors());
  // Before any accepted action: the monitor under the pointer, at its centre.
  r.h.recorder->pointer_x = 2500;
  r.h.recorder->pointer_y = 100;
  capture_manual_step(*r.h.app, *r.h.state);
  r.h.wait_for_captures();
  // After an accepted action: that action's monitor.
  r.submit({100, 100}, "right_click");
  capture_manual_step(*r.h.app, *r.h.state);
  r.h.wait_for_captures();
  auto steps = r.h.steps(kCaptureGuide);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].instruction_raw, "Manual Step");
  EXPECT_EQ(steps[0].click_x, 640);
  EXPECT_EQ(steps[0].click_y, 512);
  EXPECT_EQ(images::read_png_file(r.h.storage() / steps[0].image_path)->pixels[0], FakeScreen::red_of(1));
  EXPECT_EQ(steps[2].click_x, 960);
  EXPECT_EQ(steps[2].click_y, 540);
  EXPECT_EQ(images::read_png_file(r.h.storage() / steps[2].image_path)->pixels[0], FakeScreen::red_of(0));
}

TEST(Capture, OwnWindowsAreLeftOut) {
  struct Row {
    const char* what;
    std::string kind;
    std::vector<platform::OwnWindow> own;
    platform::ForegroundWindow foreground;
    bool stored;
  };
  // Position and size: x runs from 100 to 340 and y from 100 to 160, so the point (150, 120) used
  // for each row lies inside.
  const platform::OwnWindow widget{true, 100, 100, 240, 60};
  const platform::OwnWindow hidden{false, 100, 100, 240, 60};
  const platform::ForegroundWindow editor{"Untitled - Editor", "/usr/bin/editor"};
  // Mouse actions are dropped when the point lies in a visible window of ours. Keys are judged by
  // the foreground window instead: the application's name within the title, or within the
  // executable path in another letter case, is enough. The key row with the widget under the point
  // is therefore stored, and a manual step passes although both conditions hold.
  const std::vector<Row> rows = {
      {"a right click on the widget", "right_click", {widget}, editor, false},
      {"a right click on a hidden window of ours", "right_click", {hidden}, editor, true},
      {"a double click next to the widget",
       "double_click",
       {platform::OwnWindow{true, 200, 200, 10, 10}},
       editor,
       true},
      {"a key while the main window has the focus", "keypress", {}, {"Tesmora", "/usr/bin/x"}, false},
      {"a key in the recorder", "keypress", {}, {"My Tesmora Recorder", "/usr/bin/x"}, false},
      {"a key in our executable", "shortcut", {}, {"Editor", "/opt/TESMORA/app"}, false},
      {"a key elsewhere", "keypress", {widget}, editor, true},
      {"a manual step is never filtered", "manual", {widget}, {"Tesmora", "/opt/tesmora/tesmora"}, true},
  };
  for (const auto& row : rows) {
    Recorded r;
    r.h.windows->set_own_windows(row.own);
    r.h.windows->set_foreground(row.foreground);
    r.submit({150, 120}, row.kind, std::string("Enter"));
    EXPECT_EQ(r.h.steps(kCaptureGuide).size(), row.stored ? 1u : 0u) << row.what;
  }
}

TEST(Capture, ClickTask) {
  Recorded r;
  auto button = platform::testing::fake_node(ControlType::Button, "Save");
  button->rect = platform::ElementRect{0, 0, 100, 100};
  r.h.a11y->set_root(button);
  // The task takes one off this counter when it ends. Calling it directly means adding one by hand
  // first, or the counter would go below zero.
  r.h.recorder->pending_captures += 1;
  // The task runs on this thread, so its result is ready when it returns. The request carries the
  // point, the order number 7, the click generation 3 and the guide it belongs to.
  run_click_capture_task(*r.h.app, ClickRequest{r.h.recorder, {40, 50}, 7, 3, GuideTarget{kCaptureGuide, "local"}});
  db::Step step = r.only_step();
  EXPECT_EQ(step.action_type, "click");
  EXPECT_EQ(step.instruction_raw, "Click on: \"Save\"");
  EXPECT_EQ(step.order_index, 7);
  EXPECT_EQ(step.click_x, 40);
  EXPECT_EQ(step.click_y, 50);
  EXPECT_EQ(r.h.recorder->pending_captures.load(), 0u);

  // Superseded by the second press of a double click: dropped, but its point
  // is the one a manual step will use.
  r.h.recorder->superseded_click_generation = 4;
  r.h.recorder->pending_captures += 1;
  run_click_capture_task(*r.h.app, ClickRequest{r.h.recorder, {60, 70}, 8, 4, GuideTarget{kCaptureGuide, "local"}});
  EXPECT_EQ(r.h.steps(kCaptureGuide).size(), 1u);
  EXPECT_EQ(r.h.recorder->captured_click_x.load(), 60);
  EXPECT_EQ(r.h.recorder->pending_captures.load(), 0u);

  // Without accessibility the click is still described.
  r.h.a11y->set_available(false);
  r.h.recorder->pending_captures += 1;
  // Generation 5 is not the superseded 4, so this click is stored again.
  run_click_capture_task(*r.h.app, ClickRequest{r.h.recorder, {1, 1}, 9, 5, GuideTarget{kCaptureGuide, "local"}});
  EXPECT_EQ(r.h.steps(kCaptureGuide).back().instruction_raw, "Click here:");
}

TEST(Capture, WaitsForTheGuide) {
  struct Row {
    const char* what;
    std::optional<std::chrono::milliseconds> select_after;
    bool stored;
  };
  // Both requests go out without a target, which makes the task wait for a selection. If none
  // comes it gives up and stores nothing, but still lowers the counter.
  const Row rows[] = {{"selected within the wait", 300ms, true}, {"never selected", std::nullopt, false}};
  for (const auto& row : rows) {
    for (std::string kind : {"click", "keypress"}) {
      Recorded r;
      r.h.select(std::nullopt);
      r.h.recorder->next_order_index = -1;
      std::thread selector;
      if (row.select_after) {
        // The delay is copied, while the harness is captured by reference. The harness must
        // therefore outlive this thread, which the join below ensures.
        selector = std::thread([&, after = *row.select_after] {
          std::this_thread::sleep_for(after);
          r.h.select(kCaptureGuide);
        });
      }
      r.h.recorder->pending_captures += 1;
      if (kind == "click")
        run_click_capture_task(*r.h.app, ClickRequest{r.h.recorder, {1, 1}, std::nullopt, 1, std::nullopt});
      else
        run_capture_task(*r.h.app, CaptureRequest{r.h.recorder, kind, {1, 1}, std::nullopt, "Enter"});
      // Joined before the ASSERT, which may leave the test early: destroying a thread that is
      // still joinable ends the program.
      if (selector.joinable()) selector.join();
      EXPECT_EQ(r.h.recorder->pending_captures.load(), 0u) << row.what;
      auto steps = r.h.steps(kCaptureGuide);
      ASSERT_EQ(steps.size(), row.stored ? 1u : 0u) << row.what << " " << kind;
      // The counter never left -1: the order is 0.
      if (row.stored) {
        EXPECT_EQ(steps[0].order_index, 0) << kind;
      }
    }
  }
}

TEST(Capture, ANewerSelectionDoesNotMoveAHandedOverAction) {
  Recorded r;
  const std::string other = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
  r.h.add_guide(other);
  // Keeps the click in its wait, so that the selection can change while the task is under way.
  r.h.ticker->hold();
  r.h.recorder->pending_captures += 1;
  std::thread click([&] {
    run_click_capture_task(*r.h.app, ClickRequest{r.h.recorder, {1, 1}, 1, 1, copy_selection(*r.h.state)});
  });
  // The selection is copied as an argument before the task starts to wait. Once one waiter is
  // reported, the copy is done and changing the selection cannot affect it. Selecting earlier
  // could hand the other guide to the click.
  r.h.ticker->wait_for_waiting(1);
  r.h.select(other);
  r.h.ticker->release();
  click.join();
  EXPECT_EQ(r.h.steps(kCaptureGuide).size(), 1u);
  EXPECT_TRUE(r.h.steps(other).empty());
}

TEST(Capture, RefusedInsertLeavesNoScreenshot) {
  Recorded r;
  // The lock belongs to another machine than the harness's "machine-a" and expires far in the
  // future, so it is in force when the step is inserted. The refusal must leave neither a row nor
  // an image file, and must send no event.
  r.h.exec("UPDATE projects SET lock_machine_id = 'machine-b', lock_expires_at = '2099-01-01T00:00:00+00:00'");
  r.submit({10, 10}, "right_click");
  EXPECT_TRUE(r.h.steps(kCaptureGuide).empty());
  EXPECT_TRUE(r.h.images(kCaptureGuide).empty());
  EXPECT_TRUE(r.h.lines.err_has("Capture error: Project is locked by another user."));
  EXPECT_TRUE(r.h.shell.events("step_captured").empty());
}

TEST(Capture, UnknownLibraryStoresNothing) {
  Recorded r;
  r.h.recorder->pending_captures += 1;
  // The library id in the target has no pool. The task reports this as an error line and still
  // lowers the counter.
  run_capture_task(*r.h.app,
                   CaptureRequest{r.h.recorder, "keypress", {1, 1}, 1, "Enter", GuideTarget{kCaptureGuide, "team-x"}});
  EXPECT_TRUE(r.h.lines.err_has("Capture error: Library pool not found for ID: team-x"));
  EXPECT_EQ(r.h.recorder->pending_captures.load(), 0u);
}

TEST(Capture, AuthorOfTheChange) {
  struct Row {
    std::optional<std::string> display_name;
    std::string author;
  };
  // Without a setting the host name is the author. An empty setting counts as a name and is stored
  // as it is, so there is no fallback for it.
  const Row rows[] = {{std::nullopt, "test-host"}, {std::string("Ada"), "Ada"}, {std::string(""), ""}};
  for (const auto& row : rows) {
    Recorded r;
    if (row.display_name) {
      ASSERT_TRUE(
          db::write_setting(r.h.state->pools.local_pool(), "collaboration_display_name", *row.display_name).ok());
    }
    r.submit({10, 10}, "keypress", "Enter");
    EXPECT_EQ(r.h.scalar("SELECT last_author FROM projects"), row.author);
    EXPECT_EQ(r.h.scalar("SELECT last_machine_id FROM projects"), "machine-a");
    EXPECT_EQ(r.h.scalar("SELECT collaboration_version FROM projects"), "1");
  }
}

TEST(Capture, NoStateStoresNothing) {
  platform::testing::HeadlessShell shell;
  // The app is built without state or platform services. The task must cope with that and still
  // bring the counter back to 0.
  core::App app(shell, platform::Services{}, 2);
  auto shared = std::make_shared<RecorderShared>();
  submit_capture(app, shared, {1, 1}, "manual", std::nullopt);
  // There is no harness to wait with, so the counter is polled. The limit on the tries turns a
  // lost decrement into a failed check instead of an endless test.
  for (int i = 0; i < 2000 && shared->pending_captures.load() != 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(shared->pending_captures.load(), 0u);
}

}  // namespace
}  // namespace tesmora::recorder::test
